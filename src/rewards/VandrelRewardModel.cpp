/*
 * Turns the reward list's JSON into checked entries and reports the first fault by file and field.
 * Load finds the asset and keeps the last parsed result, LoadFile reads and parses a file, and
 * FromJson checks it: first each entry on its own in Entry, then the chests those entries form
 * together. The small readers share a Where, which carries the path to the field and throws.
 * ItemsMissingFrom is a separate check of a finished list against a catalog.
 */
#include "rewards/VandrelRewardModel.h"

#include <fmt/format.h>

#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "system/Resources.h"

namespace {

using nlohmann::ordered_json;

// One place for "<file>: <field>: message".
struct Where {
  // Only a reference: the file name must outlive every Where built from it, which holds while they
  // stay inside one FromJson call.
  const std::string& origin;
  std::string path;
  [[noreturn]] void Fail(std::string_view message) const {
    throw RewardModelError(path.empty() ? fmt::format("{}: {}", origin, message)
                                        : fmt::format("{}: {}: {}", origin, path, message));
  }
  // Paths grow step by step: At("reward"), Index(3) and At("VI") give reward[3].VI.
  Where At(std::string_view field) const {
    return {origin, path.empty() ? std::string(field) : path + "." + std::string(field)};
  }
  Where Index(std::size_t i) const { return {origin, fmt::format("{}[{}]", path, i)}; }
};

// Refusing unknown names catches a misspelt optional field, which would otherwise quietly take its
// default.
void ExpectFields(const ordered_json& json, const Where& where, std::initializer_list<std::string_view> known) {
  if (!json.is_object()) where.Fail("must be an object");
  for (const auto& [key, value] : json.items()) {
    bool found = false;
    for (std::string_view k : known) found = found || k == key;
    if (!found) where.At(key).Fail("unknown field");
  }
}

const ordered_json& Required(const ordered_json& json, const Where& where, std::string_view key) {
  auto it = json.find(key);
  if (it == json.end()) where.At(key).Fail("missing");
  return *it;
}

int Int(const ordered_json& json, const Where& where, std::string_view key, std::optional<int> fallback = {}) {
  // The fallback stands in only for an absent key; a present value of the wrong kind is still
  // refused.
  if (fallback && !json.contains(key)) return *fallback;
  const ordered_json& v = Required(json, where, key);
  if (!v.is_number_integer()) where.At(key).Fail("must be a whole number");
  // Read wide first, so 3000000000 is reported as out of range instead of being cut down to an
  // int.
  const auto n = v.get<long long>();
  if (n < INT32_MIN || n > INT32_MAX) where.At(key).Fail("out of range");
  return static_cast<int>(n);
}

bool Bool(const ordered_json& json, const Where& where, std::string_view key) {
  const ordered_json& v = Required(json, where, key);
  if (!v.is_boolean()) where.At(key).Fail("must be true or false");
  return v.get<bool>();
}

template <class E>
E Enum(const ordered_json& json, const Where& where, std::string_view key, std::string_view what) {
  const ordered_json& v = Required(json, where, key);
  if (!v.is_string()) where.At(key).Fail(fmt::format("must be the name of {}", what));
  const auto value = MetaData::FromName<E>(v.get<std::string>());
  if (!value) where.At(key).Fail(fmt::format("\"{}\" is not {}", v.get<std::string>(), what));
  return *value;
}

BalloonReward Entry(const ordered_json& json, const Where& where) {
  ExpectFields(json, where, {"Id", "Category", "VI", "VC", "isBest", "Amount", "Value"});
  BalloonReward r;
  r.Id = Int(json, where, "Id");
  r.Category = Enum<MetaData::Category>(json, where, "Category", "a category (VirtualCurrency or VirtualItem)");
  if (r.Category == MetaData::Category::None) where.At("Category").Fail("must be VirtualCurrency or VirtualItem");
  r.VI = json.contains("VI") ? Enum<MetaData::TypeItem>(json, where, "VI", "an item type") : MetaData::TypeItem::none;
  r.VC = json.contains("VC") ? Enum<MetaData::VirtualCurrency>(json, where, "VC", "a currency")
                             : MetaData::VirtualCurrency::Gold;
  r.isBest = json.contains("isBest") && Bool(json, where, "isBest");
  r.Amount = Int(json, where, "Amount", 0);
  // Value is required for items too, because together with Id it identifies the entry's opened
  // key. Only amount entries need it above 0.
  r.Value = Int(json, where, "Value");
  if (r.IsItem() && r.VI == MetaData::TypeItem::none) where.At("VI").Fail("an item entry must name its item");
  if (!r.IsItem() && r.Value <= 0) where.At("Value").Fail("an amount entry must pay more than 0 gold");
  if (r.isBest && !r.IsItem())
    where.At("isBest").Fail("the headline prize must be an item (its picture tops the chest)");
  return r;
}

}  // namespace

VandrelRewardModel VandrelRewardModel::FromJson(const ordered_json& json, const std::string& origin, int slotCount) {
  const Where top{origin, {}};
  ExpectFields(json, top, {"countLevel", "isRandomReward", "reward"});
  VandrelRewardModel model;
  model.countLevel = Int(json, top, "countLevel");
  if (model.countLevel < 1) top.At("countLevel").Fail("must be at least 1");
  model.isRandomReward = Bool(json, top, "isRandomReward");
  const ordered_json& list = Required(json, top, "reward");
  const Where listWhere = top.At("reward");
  if (!list.is_array() || list.empty()) listWhere.Fail("must be a non-empty list of entries");

  struct Chest {
    int entries = 0, headlines = 0;
    std::size_t first = 0;
  };
  std::map<int, Chest> chests;
  std::map<std::pair<int, int>, std::size_t> keys;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Where at = listWhere.Index(i);
    BalloonReward r = Entry(list[i], at);
    // emplace leaves the first holder in place and returns it, so the message can name both:
    // entries 0 and 4 with Id 2 and Value 50 fail at reward[4].Value and point to reward[0].
    if (auto [it, fresh] = keys.emplace(std::pair{r.Id, r.Value}, i); !fresh)
      at.At("Value").Fail(fmt::format("Id {} with Value {} is already reward[{}]: the two would share one opened key",
                                      r.Id, r.Value, it->second));
    Chest& chest = chests[r.Id];
    // The chest's first entry is remembered as the place to report faults that concern the chest
    // as a whole.
    if (chest.entries++ == 0) chest.first = i;
    chest.headlines += r.isBest ? 1 : 0;
    model.reward.push_back(std::make_shared<BalloonReward>(r));
  }
  // Checked after the loop, since a chest's entries may be scattered through the list and its
  // counts are final only now.
  for (const auto& [id, chest] : chests) {
    const Where at = listWhere.Index(chest.first).At("Id");
    if (slotCount > 0 && chest.entries != slotCount)
      at.Fail(fmt::format("chest {} has {} entries; the chest screen has {} slots", id, chest.entries, slotCount));
    if (chest.headlines != 1)
      at.Fail(fmt::format("chest {} has {} headline entries (isBest); it needs exactly one", id, chest.headlines));
  }
  // The chest falls back to chest 1 once every chest is open.
  if (!chests.contains(1)) listWhere.Fail("no chest with Id 1 (shown once every chest is open)");
  return model;
}

VandrelRewardModel VandrelRewardModel::LoadFile(const std::string& file, int slotCount) {
  const auto text = engine::Resources::ReadFile(file);
  if (!text) throw RewardModelError(file + ": cannot be read");
  // Parse errors and other exceptions become RewardModelError as well, the one type
  // ReadRewardModel catches; a fault found by FromJson passes through unchanged.
  try {
    return FromJson(engine::Resources::ParseJson(*text, file), file, slotCount);
  } catch (const RewardModelError&) {
    throw;
  } catch (const std::exception& e) {
    throw RewardModelError(e.what());
  }
}

std::optional<VandrelRewardModel> VandrelRewardModel::Load(int slotCount) {
  const auto file = engine::Resources::Locate(AssetName);
  if (!file) return std::nullopt;
  // The menu, the store and every level load the chest list when their scene starts. Parsed once
  // for as long as the file stays as it was; each caller gets entries of its own, since screens
  // mark them opened.
  struct Parsed {
    std::string file;
    int slotCount = 0;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    VandrelRewardModel model;
  };
  static std::optional<Parsed> parsed;
  // With error codes a failed query does not throw; the file is then parsed afresh and the cache
  // left alone.
  std::error_code sizeError, timeError;
  // Size and time are taken before the file is read. Should it be rewritten in between, the cache
  // carries the old stamp and the next call parses again.
  const std::uintmax_t size = std::filesystem::file_size(*file, sizeError);
  const auto written = std::filesystem::last_write_time(*file, timeError);
  const bool known = !sizeError && !timeError;
  // slotCount is part of the match because the outcome of the chest check depends on it.
  if (!known || !parsed || parsed->file != file->string() || parsed->slotCount != slotCount || parsed->size != size ||
      parsed->written != written) {
    VandrelRewardModel model = LoadFile(file->string(), slotCount);
    if (!known) return model;
    parsed = Parsed{file->string(), slotCount, size, written, std::move(model)};
  }
  // Copying the model copies only pointers. The loop replaces each with a fresh entry, or an
  // isOpen set by one screen would show up in the cache and in later loads.
  VandrelRewardModel copy = parsed->model;
  for (auto& entry : copy.reward) entry = std::make_shared<BalloonReward>(*entry);
  return copy;
}

std::vector<std::string> VandrelRewardModel::ItemsMissingFrom(const VandrelCore::VandrelIAPManagerRun& catalog,
                                                              const std::string& origin) const {
  std::set<std::string> sold;
  for (const auto& item : catalog.VI) sold.insert(item.ItemID);
  std::vector<std::string> missing;
  // FromJson appends in file order, so for a list it built i is also the entry's position in the
  // JSON.
  for (std::size_t i = 0; i < reward.size(); ++i) {
    if (!reward[i]->IsItem()) continue;
    const std::string id(MetaData::ToName(reward[i]->VI).value_or(""));
    if (!sold.contains(id))
      missing.push_back(fmt::format("{}: reward[{}].VI: \"{}\" is not in the catalog", origin, i, id));
  }
  return missing;
}
