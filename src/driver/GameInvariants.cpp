/*
 * Gathers error-level log lines through a listener between checks, then tests them, the loaded
 * profile and the stored preferences in one pass. Check reports just the first rule found broken,
 * so the order of the tests decides which one is named, with logged errors ahead of the rest. The
 * object must outlive the levels it watches, since its error count carries over from one Check to
 * the next.
 */
#include "driver/GameInvariants.h"

#include "app/Catalog.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "core/MetaData.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

namespace driver {

namespace {

using Keys = MetaData::Strings::Keys;

constexpr int kMostBalloons = 3;

std::string Key(std::string_view k) { return std::string(k); }

// A shelf's owned flags: only '0' and '1', and the selected index owned.
std::string CheckShelf(const engine::PrefsStore& store, std::string_view ownedKey, std::string_view selectedKey) {
  // A shelf never written passes. One written but empty fails below, as no index fits in it.
  if (!store.HasKey(Key(ownedKey))) return {};
  const std::string owned = store.GetString(Key(ownedKey));
  if (owned.find_first_not_of("01") != std::string::npos)
    return Key(ownedKey) + " holds \"" + owned + "\", not only 0 and 1";
  // A missing selection reads as 0, so the first item must then be owned. With "101", index 1
  // fails on its '0' and index 3 fails on the range, which is tested before the string is indexed.
  const int selected = store.GetInt(Key(selectedKey), 0);
  if (selected < 0 || selected >= static_cast<int>(owned.size()) || owned[static_cast<std::size_t>(selected)] != '1')
    return Key(selectedKey) + " " + std::to_string(selected) + " is not owned in " + Key(ownedKey) + " \"" + owned +
           "\"";
  return {};
}

std::string CheckSelected(MinePlayer& player, const char* what,
                          const std::optional<VandrelCore::VirtualItem>& selected) {
  if (selected && !player.IsOwned(selected->ItemID))
    return std::string("the selected ") + what + " " + selected->ItemID + " is not owned";
  return {};
}

}  // namespace

GameInvariants::GameInvariants() {
  logToken_ = engine::Log::Listeners().Add([this](const engine::LogLine& line) {
    if (line.level != engine::LogLevel::Error) return;
    // The count goes up for each error, but only the first one's text is kept.
    if (errors_++ > 0) return;
    // A line already on standard error is not printed there a second time with the failure.
    firstError_ = line.onStderr ? std::string(" printed above") : ": " + line.text;
  });
}

// The listener holds `this`, so it must go before the object does.
GameInvariants::~GameInvariants() { engine::Log::Listeners().Remove(logToken_); }

std::string GameInvariants::Check(const LevelFacts& facts) {
  std::string broken;
  // An empty reason leaves `broken` empty, so the helpers' results can be passed in unchecked.
  const auto fail = [&](std::string why) {
    if (broken.empty()) broken = std::move(why);
  };
  if (errors_ > 0)
    fail(std::to_string(errors_) + " error line" + (errors_ == 1 ? "" : "s") + " in the log, the first" + firstError_);
  // Cleared before the early return below, so an error is reported by one Check only.
  errors_ = 0;
  firstError_.clear();

  MinePlayer* player = GameManager::Player.get();
  if (!player) {
    fail("no profile is loaded");
    return broken;
  }
  if (player->Gold < 0) fail("gold is negative: " + std::to_string(player->Gold));
  for (const auto& item : player->Items)
    if (!Catalog::FindById(item.ItemID)) fail("the owned item " + item.ItemID + " is not in the catalog");
  fail(CheckSelected(*player, "character", player->CurrantPlayer));
  fail(CheckSelected(*player, "ball", player->CurrantShield));

  const engine::PrefsStore& store = engine::PrefsStore::Current();
  if (store.HasKey(Key(Keys::CountBalloon))) {
    const int balloons = store.GetInt(Key(Keys::CountBalloon), 0);
    if (balloons < 0 || balloons > kMostBalloons)
      fail("CountBalloon is " + std::to_string(balloons) + ", outside 0.." + std::to_string(kMostBalloons));
  }
  fail(CheckShelf(store, Keys::OwnedSkins, Keys::CurrentSkin));
  fail(CheckShelf(store, Keys::OwnedBalls, Keys::CurrentBall));

  const int expected = facts.levelBefore + (facts.advanced ? 1 : 0);
  // A missing key reads as -1, which no counter starting from 0 or more can match. From level 4, a
  // win expects 5 and a loss 4.
  const int now = store.GetInt(Key(Keys::CurrentLevel), -1);
  if (now != expected)
    fail("CurrentLevel went from " + std::to_string(facts.levelBefore) + " to " + std::to_string(now) +
         (facts.advanced ? " on a win or skip" : " on a loss") + "; expected " + std::to_string(expected));
  return broken;
}

}  // namespace driver
