/*
 * Builds the JSON texts sent to the game and reads reward lists back from stored JSON or from a
 * short option text. The ordered JSON type keeps members in insertion order, so the order of the
 * assignments is the order on the wire. Answers are assembled as a tree and leave through Dump,
 * which replaces invalid UTF-8 instead of throwing. Both parsers report bad input as
 * std::invalid_argument.
 */
#include "promo/PromoAnswers.h"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "system/Resources.h"

namespace promo {
namespace {

using Json = nlohmann::ordered_json;

// Enum values travel as plain numbers. ParseRewardListJson looks up the same four member names, so
// a renamed member here makes lists already stored unreadable.
Json RewardJson(const PromoReward& reward) {
  Json entry = Json::object();
  entry["category"] = static_cast<int32_t>(reward.category);
  entry["vc"] = static_cast<int32_t>(reward.vc);
  entry["vi"] = static_cast<int32_t>(reward.vi);
  entry["value"] = reward.value;
  return entry;
}

Json RewardsJson(const std::vector<PromoReward>& rewards) {
  Json list = Json::array();
  for (const PromoReward& reward : rewards) list.push_back(RewardJson(reward));
  return list;
}

// Stored text is ours, but a damaged row must not take the service down with it.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string PlayerListAnswer(const std::vector<Redemption>& redemptions) {
  // Starting from an explicit array makes an empty input print as [] where a default Json would
  // print null.
  Json list = Json::array();
  for (const Redemption& r : redemptions) {
    Json entry = Json::object();
    entry["Player"] = r.player;
    entry["PromoCode"] = std::to_string(r.codeId);
    list.push_back(std::move(entry));
  }
  Json answer = Json::object();
  answer["PlayerList"] = std::move(list);
  return Dump(answer);
}

std::string CodeTableAnswer(const std::vector<CodeDigest>& codes, const Campaign* campaign) {
  Json list = Json::array();
  for (const CodeDigest& code : codes) {
    Json entry = Json::object();
    entry["Id"] = code.id;
    entry["Pass"] = "";
    entry["Hash"] = code.digest;
    list.push_back(std::move(entry));
  }
  Json pass = Json::object();
  pass["pwPromoList"] = std::move(list);
  Json reward = Json::object();
  // A null campaign is a normal case: each member is still written, so the answer keeps its shape.
  reward["promoCodeKey"] = campaign ? campaign->keyDigest : "";
  reward["dateTime"] = campaign ? campaign->dateTime : "";
  reward["listPromo"] = campaign ? RewardsJson(campaign->rewards) : Json::array();
  Json answer = Json::object();
  answer["promoPass"] = std::move(pass);
  answer["promoCode"] = std::move(reward);
  return Dump(answer);
}

std::string RewardListJson(const std::vector<PromoReward>& rewards) { return Dump(RewardsJson(rewards)); }

std::vector<PromoReward> ParseRewardListJson(std::string_view text) {
  Json json;
  // The parser's runtime_error is turned into invalid_argument, so callers handle one exception
  // type for broken JSON and for a wrong structure alike.
  try {
    json = engine::Resources::ParseJson(text, "reward list");
  } catch (const std::runtime_error& e) {
    throw std::invalid_argument(e.what());
  }
  if (!json.is_array()) throw std::invalid_argument("reward list is not a JSON array");
  std::vector<PromoReward> rewards;
  for (const Json& entry : json) {
    // The checks must come before the lookup, because operator[] on a const object requires the
    // key to exist. A quoted "5" or a 5.0 is refused, and one bad entry rejects the whole list.
    const auto field = [&](const char* name) -> int32_t {
      if (!entry.is_object() || !entry.contains(name) || !entry[name].is_number_integer())
        throw std::invalid_argument(std::string("reward entry lacks the integer ") + name);
      return entry[name].get<int32_t>();
    };
    PromoReward reward;
    reward.category = static_cast<MetaData::Category>(field("category"));
    reward.vc = static_cast<MetaData::VirtualCurrency>(field("vc"));
    reward.vi = static_cast<MetaData::TypeItem>(field("vi"));
    reward.value = field("value");
    rewards.push_back(reward);
  }
  return rewards;
}

PromoReward ParseRewardOption(std::string_view option) {
  // Only the first colon splits: "gold:500" gives "gold" and "500". Without a colon the whole text
  // is the kind and the rest is empty, which the gold branch refuses.
  const std::size_t colon = option.find(':');
  const std::string_view kind = option.substr(0, colon);
  const std::string_view what = colon == std::string_view::npos ? std::string_view() : option.substr(colon + 1);
  PromoReward reward;
  if (kind == "gold") {
    int32_t amount = 0;
    // from_chars stops at the first character it can't use, so "500x" is caught by comparing end
    // with the end of the text. An overflowing number sets ec, while "0" and "-5" parse but fail
    // the sign test.
    const auto [end, ec] = std::from_chars(what.data(), what.data() + what.size(), amount);
    if (what.empty() || ec != std::errc() || end != what.data() + what.size() || amount <= 0)
      throw std::invalid_argument("reward \"" + std::string(option) +
                                  "\": gold needs a positive whole amount, gold:500");
    reward.category = MetaData::Category::VirtualCurrency;
    reward.vc = MetaData::VirtualCurrency::Gold;
    reward.value = amount;
    return reward;
  }
  if (kind == "item") {
    const auto type = MetaData::FromName<MetaData::TypeItem>(what);
    if (!type || *type == MetaData::TypeItem::none)
      throw std::invalid_argument("reward \"" + std::string(option) +
                                  "\": item needs a skin or ball name, item:skin3 or item:ball7");
    // An item is granted once however it is counted; the slot shows "1".
    reward.category = MetaData::Category::VirtualItem;
    reward.vi = *type;
    reward.value = 1;
    return reward;
  }
  throw std::invalid_argument("reward \"" + std::string(option) + "\" is neither gold:N nor item:NAME");
}

}  // namespace promo
