/*
 * Keeps the player's profile in memory and in the secure store side by side: an update writes a
 * key and the matching member, except for the play count, which lives in GameManager. Selections
 * go through two shared helpers, SelectOrDefault for loading and Select for choosing. The catalog
 * must be filled before a selection is loaded, since the default item comes from it.
 */
#include "app/MinePlayer.h"

#include <algorithm>
#include <climits>

#include "app/Catalog.h"
#include "app/DamagedValue.h"
#include "app/DecimalText.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "persistence/ScurityCore.h"

namespace {

using Keys = MetaData::Strings::ScurityKeys;

ScurityCore& Store() { return GameManager::Scurity(); }

void Write(std::string_view key, int value) { Store().Writing(std::string(key), DecimalText(value)); }

std::string TypeName(MetaData::TypeItem type) {
  const auto name = MetaData::ToName(type);
  return name ? std::string(*name) : std::string();
}

void Grant(const VandrelCore::VirtualItem& item) {
  if (EconomyScript::Instance) EconomyScript::Instance->GivePlayerItem(item.ItemID, true);
}

// The selection rule shared by the character and the ball.
VandrelCore::VirtualItem SelectOrDefault(std::string_view key, MetaData::TypeItem defaultType,
                                         std::optional<VandrelCore::VirtualItem>& selected) {
  // Looked up even when the stored selection is good, so a catalog without the default type throws
  // in either case.
  const VandrelCore::VirtualItem* fallback = Catalog::FindByType(defaultType);
  if (!fallback) throw std::runtime_error("the catalog has no " + TypeName(defaultType));
  const std::string k(key);
  if (Store().Checking(k, true)) {
    const std::string stored = Store().Reading(k);
    if (!stored.empty()) {
      // Selections are written as the type's name but looked up by item ID, so one is found again
      // only if the catalog uses the same text for both.
      if (const VandrelCore::VirtualItem* item = Catalog::FindById(stored)) {
        Grant(*item);
        selected = *item;
        return *item;
      }
      // The catalog lost the item: start-up must not stop for ever, so select the default, and
      // keep what was selected in case a later catalog brings the item back.
      KeepDamagedValue(k, ValueForm::Secure, "not in the catalog", fallback->ItemID);
    }
  }
  Grant(*fallback);
  selected = *fallback;
  Store().Writing(k, TypeName(fallback->Type));
  return *fallback;
}

// A type the catalog lacks changes nothing: the old selection stays in the store and in memory.
void Select(MetaData::TypeItem type, std::string_view key, std::optional<VandrelCore::VirtualItem>& selected) {
  const VandrelCore::VirtualItem* item = Catalog::FindByType(type);
  if (!item) return;
  Store().Writing(std::string(key), TypeName(item->Type));
  selected = *item;
}

}  // namespace

// With no selection in memory this loads one and caches it, so a plain query can grant an item and
// write to the store.
VandrelCore::VirtualItem MinePlayer::GetCurrantPlayer() {
  return CurrantPlayer ? *CurrantPlayer : GetCurrantPlayerOrDefault();
}
// The ball is held in CurrantShield and under the CurrentShield key.
VandrelCore::VirtualItem MinePlayer::GetCurrantBall() {
  return CurrantShield ? *CurrantShield : GetCurrantShieldOrDefault();
}

bool MinePlayer::IsOwned(const std::string& Id) const {
  return std::any_of(Items.begin(), Items.end(), [&](const auto& i) { return i.ItemID == Id; });
}

bool MinePlayer::IsOwnedBlueprint(const std::string& Id) const {
  return std::any_of(blueprint.begin(), blueprint.end(), [&](const auto& b) { return b.BlueprintId == Id; });
}

bool MinePlayer::IsSelected(const std::string& Id) const { return CurrantPlayer && CurrantPlayer->ItemID == Id; }

// Currency serves as the number of pieces needed: with Currency 5 and two of the listed pieces
// held, the result is 3. An unknown item gives -1.
int MinePlayer::GetRemainingBlueprint(const std::string& Id) const {
  const VandrelCore::VirtualItem* item = Catalog::FindById(Id);
  if (!item) return -1;
  int n = item->Currency;
  for (const auto& piece : item->Blueprint)
    if (IsOwnedBlueprint(piece.BlueprintId)) --n;
  return n;
}

VandrelCore::VirtualItem MinePlayer::GetCurrantPlayerOrDefault() {
  return SelectOrDefault(Keys::CurrentPlayer, MetaData::TypeItem::skin1, CurrantPlayer);
}

VandrelCore::VirtualItem MinePlayer::GetCurrantShieldOrDefault() {
  return SelectOrDefault(Keys::CurrentShield, MetaData::TypeItem::ball1, CurrantShield);
}

void MinePlayer::SetCurrantPlayer(MetaData::TypeItem type) { Select(type, Keys::CurrentPlayer, CurrantPlayer); }
void MinePlayer::SetCurrantShield(MetaData::TypeItem type) { Select(type, Keys::CurrentShield, CurrantShield); }

void MinePlayer::UpdateCurrentScore(int Value) {
  Write(Keys::CurrentScore, Value);
  CurrentScore = Value;
}

void MinePlayer::UpdateBestScoreWithoutLeague(int Value) {
  Write(Keys::BestScore, Value);
  BestScore = Value;
}

void MinePlayer::UpdateBestScore(int Value) {
  UpdateBestScoreWithoutLeague(Value);
  UpdateLeaderBoard(Value);
}

void MinePlayer::UpdateLeaderBoard(int Value) {
  Write(Keys::LegaResult, Value);
  LegaResult = Value;
}

void MinePlayer::UpdateLevel(int Value) {
  Level = Value;
  Write(Keys::Levels, Value);
}

// The argument is ignored: the count written is GameManager's CountPlayGame, so raise that counter
// before calling. Without a GameManager nothing is written.
void MinePlayer::UpdateCountPlay(int) {
  if (GameManager::instance) Write(Keys::CountPlayGame, GameManager::instance->CountPlayGame);
}

// A missing key is created with 0 here, while GetBestScore leaves both the store and its member
// untouched.
void MinePlayer::GetCurrentScore() {
  const std::string key(Keys::CurrentScore);
  if (!Store().Checking(key, true))
    UpdateCurrentScore(0);
  else
    CurrentScore = ParseStoredDecimal(key, INT_MIN);
}

void MinePlayer::GetBestScore() {
  const std::string key(Keys::BestScore);
  if (Store().Checking(key, true)) BestScore = ParseStoredDecimal(key, INT_MIN);
}

// Clears memory only: the stored scores stay and can be loaded again. Gold, items, level and the
// selections are kept.
void MinePlayer::RestData() {
  BestScore = CurrentScore = LegaResult = Point = 0;
  OneSign.clear();
  NamePlayer.clear();
  Contry.clear();
  Grops.clear();
  PicturePlayer.clear();
}
