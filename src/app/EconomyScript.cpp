/*
 * Changes gold, items and blueprint pieces in the profile and the secure store together. Gold
 * starts from the stored balance; the result goes to the profile, then to the store, and
 * EconomyChanged follows. Items and pieces are looked up in the catalog, added to the profile's
 * list, and that whole list is written again. A change needs a loaded profile, since Profile()
 * throws without one.
 */
#include "app/EconomyScript.h"

#include <climits>

#include <fmt/format.h>

#include "app/Catalog.h"
#include "app/DecimalText.h"
#include "app/MinePlayer.h"
#include "core/CipherSettings.h"
#include "persistence/ScurityCore.h"
#include "system/Log.h"
#include "engine/Math.h"
#include "system/PrefsStore.h"

namespace {

using Keys = MetaData::Strings::ScurityKeys;

ScurityCore& Store() { return GameManager::Scurity(); }

MinePlayer& Profile() {
  if (!GameManager::Player) throw std::runtime_error("no player profile loaded");
  return *GameManager::Player;
}

// The stored balance, not the profile's copy, is where every payment starts.
int StoredGold() { return ParseDecimal(Store().Reading(std::string(Keys::Gold))); }

void SaveItems(const MinePlayer& p) {
  VandrelCore::ItemPlayerList list;
  list.list = p.Items;
  Store().Writing(std::string(Keys::ItemPlayer), VandrelCore::ToJsonText(list));
}

void SaveBlueprints(const MinePlayer& p) {
  VandrelCore::ItemBlueprintList list;
  list.list = p.blueprint;
  Store().Writing(std::string(Keys::ItemBlueprint), VandrelCore::ToJsonText(list));
}

}  // namespace

EconomyScript* EconomyScript::Instance = nullptr;
std::string EconomyScript::PinDES, EconomyScript::InitializerPinDES, EconomyScript::PinDES3,
    EconomyScript::InitializerPinDES3, EconomyScript::hash;

void EconomyScript::LoadSettings() {
  const CipherSettings& s = CipherSettings::Get();
  PinDES = s.PinDES;
  InitializerPinDES = s.InitializerPinDES;
  PinDES3 = s.PinDES3;
  InitializerPinDES3 = s.InitializerPinDES3;
  hash = s.CatalogHash;
}

void EconomyScript::Awake() {
  Instance = this;
  if (hash.empty()) LoadSettings();
}

void EconomyScript::OnDestroy() {
  // A newer component may have taken over Instance in its Awake; destroying the older one must not
  // clear it.
  if (Instance == this) Instance = nullptr;
}

std::optional<int> EconomyScript::CheckedAmount(long long amount, std::string_view origin) {
  // The parameter is wider than int so that a larger number arrives whole: 2147483648 is refused
  // here instead of being wrapped to a negative int first.
  if (amount >= 0 && amount <= INT_MAX) return static_cast<int>(amount);
  engine::Log::Warning(fmt::format("{}: a gold amount of {} is refused (it must be 0 to {})", origin, amount, INT_MAX));
  return std::nullopt;
}

std::optional<int> EconomyScript::CheckedAmount(std::string_view text, std::string_view origin) {
  try {
    // The int from ParseDecimal selects the long long overload. "-5" therefore parses and is
    // refused there by its range, while "12x" throws and ends in the catch below; either way one
    // warning is logged.
    return CheckedAmount(ParseDecimal(text), origin);
  } catch (const std::exception& e) {
    engine::Log::Warning(fmt::format("{}: a gold amount that is not a whole number is refused ({})", origin, e.what()));
    return std::nullopt;
  }
}

void EconomyScript::GiveGold(int Amount, bool) {
  if (!CheckedAmount(Amount, "GiveGold")) return;
  const bool stored = Store().Checking(std::string(Keys::Gold), true);
  // A missing key counts as 0, so the first gift creates the balance. A stored text that does not
  // parse throws here, before the profile or the store has been touched.
  const int balance = stored ? StoredGold() : 0;
  MinePlayer& p = Profile();
  p.Gold = engine::SaturatingAdd(balance, Amount);
  Store().Writing(std::string(Keys::Gold), DecimalText(p.Gold));
  EconomyChanged.Invoke();
}

// Every refusal returns before anything is written. With 50 stored, taking 50 leaves 0 and returns
// true, while taking 60 returns false and the 50 stays.
bool EconomyScript::TakeGold(int Amount, bool, bool) {
  if (!CheckedAmount(Amount, "TakeGold")) return false;
  if (!Store().Checking(std::string(Keys::Gold), true)) return false;
  const int balance = StoredGold();
  // In 64 bits: a (damaged) balance near the smallest int must not wrap round to a fortune.
  if (static_cast<long long>(balance) - Amount < 0) return false;
  MinePlayer& p = Profile();
  p.Gold = balance - Amount;
  Store().Writing(std::string(Keys::Gold), DecimalText(p.Gold));
  EconomyChanged.Invoke();
  return true;
}

void EconomyScript::GivePlayerItem(const std::string& item, bool SaveToServer) {
  const VandrelCore::VirtualItem* entry = Catalog::FindById(item);
  MinePlayer& p = Profile();
  if (!entry || p.IsOwned(item)) return;
  p.Items.push_back(*entry);
  SaveItems(p);
  // The item is saved by now in either case; the flag decides only whether shortItem is rebuilt
  // and EconomyChanged raised. SetPlayerItem passes false because it has set shortItem itself.
  if (!SaveToServer) return;
  GivePlayerListItem(false);
  EconomyChanged.Invoke();
}

void EconomyScript::GivePlayerListItem(bool) {
  VandrelCore::PlayerItem fresh;
  for (const auto& i : Profile().Items) fresh.listOfItem.push_back(i.Type);
  shortItem = std::move(fresh);
}

void EconomyScript::SetPlayerItem(const std::string& shortItemJson) {
  // Parsing comes before the clearing, so text that is refused with an exception leaves the owned
  // items as they were. The types are then granted again by name, which drops repeats and names
  // the catalog does not have.
  VandrelCore::PlayerItem parsed = VandrelCore::FromJsonText<VandrelCore::PlayerItem>(shortItemJson);
  shortItem = parsed;
  Profile().Items.clear();
  for (MetaData::TypeItem type : parsed.listOfItem) {
    const auto name = MetaData::ToName(type);
    if (name) GivePlayerItem(std::string(*name), false);
  }
}

void EconomyScript::GivePlayerBlueprint(const std::string& item) {
  const VandrelCore::VirtualItem* entry = Catalog::FindById(item);
  MinePlayer& p = Profile();
  if (!entry || p.IsOwned(item)) return;
  const VandrelCore::Blueprint* missing = nullptr;
  // Pieces are granted in catalog order, one a call: with pieces A, B and C and only A held, this
  // finds B.
  for (const auto& piece : entry->Blueprint)
    if (!p.IsOwnedBlueprint(piece.BlueprintId)) {
      missing = &piece;
      break;
    }
  if (!missing) return;
  // The last piece and the item it completes are saved together: a quit between the two would
  // leave every piece held and the item never granted.
  engine::PrefsStore::Batch batch(engine::PrefsStore::Current());
  p.blueprint.push_back(*missing);
  SaveBlueprints(p);
  // The address comparison works because missing points into this same vector. As the first piece
  // not held, it can be the last one only when all the others are held, so the item is complete.
  // GivePlayerItem raises EconomyChanged itself when passed true, hence the else.
  if (missing == &entry->Blueprint.back())
    GivePlayerItem(entry->ItemID, true);
  else
    EconomyChanged.Invoke();
}
