/*
 * Turns a typed promo code into a reward: the text is digested, the digest is looked up in the
 * table held by the shared settings, and the matching id is checked against two records of earlier
 * redemptions before anything is paid. Paying, filling the reward panel and extending the stored
 * list of redeemed ids then happen under one store batch. The authoring functions at the end build
 * the matching tables of ids, codes and digests and write them to disk. The digest joins the two
 * halves, so both must compute it alike.
 */
#include "menu/PromoCodeUI.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/DecimalText.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/MinePlayer.h"
#include "core/ImageContainer.h"
#include "persistence/ScurityCore.h"
#include "system/DataDir.h"
#include "engine/GameObject.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

namespace {

using Json = nlohmann::ordered_json;

// Null until the settings component exists, so callers test the result. It points into the live
// object and is fetched afresh for each click.
InitializeDataScript::Setting* Settings() {
  return InitializeDataScript::instance ? &InitializeDataScript::instance->SettingGame : nullptr;
}

// The redeemed list "_5_12": split at every "_", any part equal to the id.
bool InRedeemedList(std::string_view redeemed, std::string_view id) {
  if (redeemed.empty()) return false;
  for (std::size_t start = 0;;) {
    const std::size_t end = redeemed.find('_', start);
    // Whole parts are compared, so in "_5_12" the parts are "", "5" and "12": id "12" is found,
    // while id "1" is not.
    if (redeemed.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == id) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

// One of the three tables: every code with the members asked for, in the record's field order.
std::string TableJson(const VandrelCore::PWPromo& table, bool pass, bool hash) {
  // Starting from an explicit array makes an empty table come out as [] rather than null.
  Json list = Json::array();
  for (const auto& pw : table.pwPromoList) {
    Json entry{{"Id", pw.Id}};
    if (pass) entry["Pass"] = pw.Pass;
    if (hash) entry["Hash"] = pw.Hash;
    list.push_back(std::move(entry));
  }
  return Json{{"pwPromoList", std::move(list)}}.dump();
}

void WritePrivate(const std::filesystem::path& file, const std::string& text) {
  std::string error;
  // The private file has to exist before any text goes in, so that plain codes are not first
  // written under wider permissions.
  if (!engine::DataDir::EnsurePrivateFile(file, error))
    throw std::runtime_error(file.string() + ": cannot write (" + error + ")");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test flushes the buffer, so a write that fails only at that point still
  // reaches the throw.
  out.close();
  if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

}  // namespace

void PromoCodeUI::Awake() {
  if (engine::Button* b = takePromoButton.Get()) b->onClick.Add<&PromoCodeUI::TakePromoOnClick>(this);
  if (engine::Button* b = closeButton.Get()) b->onClick.Add<&PromoCodeUI::CloseOnClick>(this);
}

void PromoCodeUI::Start() { Message(kInsertMessage, engine::Color::White()); }

// The bindings hold `this`; a button that outlives the window must not keep calling it. A button
// already gone yields null and is skipped.
void PromoCodeUI::OnDestroy() {
  if (engine::Button* b = takePromoButton.Get()) b->onClick.RemoveAllOf(this);
  if (engine::Button* b = closeButton.Get()) b->onClick.RemoveAllOf(this);
}

void PromoCodeUI::Message(const char* text, engine::Color colour) {
  if (engine::Text* line = contantText.Get()) {
    line->text = text;
    line->color = colour;
  }
}

void PromoCodeUI::InvalidPromoCode() { Message(kInvalidMessage, kRed); }

void PromoCodeUI::WeGetPromoCode() { Message(kRedeemedMessage, kRed); }

void PromoCodeUI::CloseOnClick() { gameObject().SetActive(false); }

void PromoCodeUI::TakePromoOnClick() {
  // The text exactly as typed: a code in capitals or with a space is another code.
  const std::string typed = inputText ? inputText->text() : std::string();
  // Only digests are compared, so the lookup does not need the plain codes on this side.
  const std::string h = GameManager::Scurity().GetHash(typed);
  InitializeDataScript::Setting* setting = Settings();
  const VandrelCore::PW* found = nullptr;
  if (setting)
    for (const auto& pw : setting->promoPass.pwPromoList)
      if (pw.Hash == h) {
        found = &pw;
        break;
      }
  // Missing settings end here too, with the same message as an unknown code.
  if (!found) {
    InvalidPromoCode();
    return;
  }
  const int id = found->Id;
  // Both redemption records keep ids as decimal text, so the id is converted once and compared as
  // a string.
  const std::string idText = DecimalText(id);
  for (const auto& player : setting->PromoPlayer.PlayerList)
    if (player.PromoCode == idText) {
      WeGetPromoCode();
      return;
    }
  // The profile's own list catches a code redeemed here even when the list in the settings does
  // not name it yet.
  if (GameManager::Player && InRedeemedList(GameManager::Player->promoCodeValue, idText)) {
    WeGetPromoCode();
    return;
  }
  SetPromoCode(id);
}

void PromoCodeUI::SetPromoCode(int Id) {
  InitializeDataScript::Setting* setting = Settings();
  EconomyScript* economy = EconomyScript::Instance;
  if (!setting || !economy || !GameManager::Player) {
    // Nothing can be paid or remembered: better no reward than a code used up for nothing.
    engine::Log::Error("promo code " + DecimalText(Id) + " not redeemed: the economy or the profile is missing");
    return;
  }
  Message(kInsertMessage, engine::Color::White());
  PromoCodeRewardScript* panel = promoReward.Get();
  // Slots filled by an earlier redemption would otherwise stay visible beside the new reward.
  if (panel)
    for (const auto& slot : panel->listPromoItems)
      if (ItemPromoScript* s = slot.Get()) s->gameObject().SetActive(false);
  // Display only: it is called after an entry has been paid, so a missing panel or slot costs the
  // picture and not the reward.
  const auto show = [&](std::size_t i, const std::string& sprite, const std::string& value) {
    if (!panel || i >= panel->listPromoItems.size()) {
      engine::Log::Warning("promo reward entry " + std::to_string(i) + " paid but has no slot to show it");
      return;
    }
    ItemPromoScript* s = panel->listPromoItems[i].Get();
    if (!s) return;
    s->gameObject().SetActive(true);
    if (engine::Image* icon = s->Icon.Get()) icon->sprite = sprite;
    if (engine::Text* text = s->ValueText.Get()) text->text = value;
  };
  const ::ImageContainer* pictures = GameManager::instance ? GameManager::instance->ImageContainer : nullptr;

  // The reward, the redeemed list and its stored copy go to the store in one transaction: a
  // redemption is paid and remembered together, or not at all.
  {
    // Lives until the closing brace of this block, so the payments and the list update below must
    // stay inside it.
    engine::PrefsStore::Batch batch(engine::PrefsStore::Current());
    std::size_t i = 0;
    for (const VandrelCore::Promo& entry : setting->promoCode.listPromo) {
      if (entry.category != MetaData::Category::VirtualCurrency) {
        // An entry with no name, or with the explicit `none` item, is logged and skipped; the rest
        // of the campaign is still paid.
        const auto name = MetaData::ToName(entry.vi);
        if (!name || entry.vi == MetaData::TypeItem::none) {
          engine::Log::Warning("promo reward entry " + std::to_string(i) + " names no item; nothing paid");
        } else {
          const std::string item(*name);
          economy->GivePlayerItem(item, true);
          // A ball is shown by its own picture; the character list would show a stranger.
          const bool skin = item.find("skin") != std::string::npos;
          // Without a picture container the item's name itself serves as the sprite name.
          show(i, pictures ? (skin ? pictures->RetrunSkinSprite(item) : pictures->RetrunShieldSprite(item)) : item,
               "1");
        }
      } else if (entry.vc == MetaData::VirtualCurrency::Gold) {
        // A negative amount would turn the gift into a charge. Zero passes and is shown as "0".
        if (entry.value < 0) {
          engine::Log::Warning("promo reward entry " + std::to_string(i) + " asks to take gold; nothing paid");
        } else {
          economy->GiveGold(entry.value, true);
          show(i, pictures ? pictures->Gold : std::string("Gold"), DecimalText(entry.value));
        }
      }
      // Advances for entries that paid nothing as well, so slots follow campaign positions: if
      // entry 0 names no item and entry 1 is gold, slot 0 stays hidden and the gold appears in
      // slot 1.
      ++i;
    }
    if (panel) panel->gameObject().SetActive(true);
    MinePlayer& player = *GameManager::Player;
    // Appending keeps the form InRedeemedList splits: "_5" followed by id 12 becomes "_5_12". The
    // profile in memory changes first, and the full list is then saved from it.
    player.promoCodeValue += "_" + DecimalText(Id);
    if (GameManager::instance) GameManager::instance->ConnectWithSubServer(setting->URLPromoSend, DecimalText(Id), 0);
    UpdatePromoCode(player.promoCodeValue);
  }
}

// `hash` is the whole redeemed list, not a digest, and replaces the stored value. Both branches
// use the same key; the direct write serves when there is no game manager.
void PromoCodeUI::UpdatePromoCode(const std::string& hash) {
  if (GameManager::instance)
    GameManager::instance->UpdateSaveandLoad(std::string(MetaData::Strings::ScurityKeys::PromoCode), hash);
  else
    GameManager::Scurity().Writing(std::string(MetaData::Strings::ScurityKeys::PromoCode), hash);
}

std::string PromoCodeUI::RandomString(int size, bool lowerCase) {
  std::string out;
  // Each letter is an offset from the first of its case: with `lowerCase` set, a draw of 2 gives
  // 'c'. A size of zero or less gives an empty string.
  for (int i = 0; i < size; ++i) out += static_cast<char>((lowerCase ? 'a' : 'A') + _random.Range(0, 26));
  return out;  // already in the case asked for
}

// Ids run from 0 to count - 1 in the order `nextCode` delivers, and it is called once per id.
// TakePromoOnClick matches on the digest stored here, so it must be taken from the code exactly as
// handed out.
VandrelCore::PWPromo PromoCodeUI::MakeCodeTable(int count, const std::function<std::string()>& nextCode) {
  VandrelCore::PWPromo table;
  const ScurityCore digest;
  for (int id = 0; id < count; ++id) {
    VandrelCore::PW pw;
    pw.Id = id;
    pw.Pass = nextCode();
    pw.Hash = digest.GetHash(pw.Pass);
    table.pwPromoList.push_back(std::move(pw));
  }
  return table;
}

std::string PromoCodeUI::WriteCodeTables(const VandrelCore::PWPromo& table, const std::filesystem::path& folder) {
  const std::filesystem::path resources = folder / "Resources";
  std::error_code ec;
  // A folder that already exists is no error, so the tables can be written again in place.
  std::filesystem::create_directories(resources, ec);
  if (ec) throw std::runtime_error(resources.string() + ": cannot make the folder (" + ec.message() + ")");
  // Built once, so the text returned to the caller is the same as the content of PromoHash.json.
  const std::string digests = TableJson(table, false, true);
  WritePrivate(resources / "Promo.json", TableJson(table, true, true));
  WritePrivate(resources / "PromoKeys.json", TableJson(table, true, false));
  WritePrivate(resources / "PromoHash.json", digests);
  return digests;
}

std::string PromoCodeUI::SealCampaign(VandrelCore::PromoCode& campaign) {
  // Changes the caller's campaign, so it expects the plain key: a second call would digest the
  // digest. Replacing the key before serializing keeps the plain one out of the returned JSON,
  // which CreateJson logs.
  campaign.promoCodeKey = ScurityCore().GetHash(campaign.promoCodeKey);
  return VandrelCore::ToJsonText(campaign);
}

void PromoCodeUI::Create100Json() {
  // Codes are eight lowercase letters, and TakePromoOnClick accepts them only in that case.
  const VandrelCore::PWPromo table = MakeCodeTable(100, [this] { return RandomString(8, true); });
  const std::filesystem::path folder = toolFolder.empty() ? engine::DataDir::Resolve() : toolFolder;
  const std::string digests = WriteCodeTables(table, folder);
  // The plain codes are as good as gold: they stay in their private files and out of the log.
  engine::Log::Info("promo codes: 100 codes written to " + (folder / "Resources").string() +
                    " (Promo.json and PromoKeys.json hold the plain codes and are not logged)");
  engine::Log::Info(digests);
}

void PromoCodeUI::CreateJson() { engine::Log::Info(SealCampaign(promoCode)); }
