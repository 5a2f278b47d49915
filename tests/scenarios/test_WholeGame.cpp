// The whole game played by the bot from the command line, and the invariants it checks after
// every level.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "driver/GameInvariants.h"
#include "OfferRun.h"
#include "RunBendshot.h"
#include "driver/WholeGameRun.h"
#include "driver/HeadlessDriver.h"
#include "app/Catalog.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "menu/MainMenuManger.h"
#include "menu/Store2UIScript.h"
#include "engine/Image.h"
#include "support/LocalHttpServer.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "support/Frames.h"
#include "support/TempDir.h"
#include "engine/World.h"

using testing_support::StepSeconds;
using testing_support::TempDir;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool Has(const std::string& s, const std::string& piece) { return s.find(piece) != std::string::npos; }

scenario::RunResult Play(const TempDir& tmp, std::vector<std::string> extra) {
  std::vector<std::string> args{"--headless", "--autoplay", "--data-dir", (tmp / "data").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return scenario::RunBendshot(args);
}

}  // namespace

TEST(WholeGame, PlaysFromTheSplashThroughMenuLevelAndOffersOneLineALevel) {
  TempDir tmp;
  const scenario::RunResult r = Play(tmp, {"--levels", "4", "--seed", "4"});
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(lines[static_cast<std::size_t>(n)].rfind(std::string(3, ' ') + std::to_string(n + 1) + "  level", 0), 0u)
        << lines[static_cast<std::size_t>(n)];
    EXPECT_TRUE(Has(lines[static_cast<std::size_t>(n)], " s  gold ")) << lines[static_cast<std::size_t>(n)];
  }
  // The first level starts at the menu's PLAY, with the first-run gold spent in the shop.
  EXPECT_TRUE(Has(lines[0], "bought skin")) << lines[0];
  const auto summary = driver::ParseSummaryLine(lines.back());
  ASSERT_TRUE(summary) << lines.back();
  EXPECT_EQ(summary->levels, 4);
  EXPECT_EQ(summary->wins + summary->losses + summary->skips, 4);
  // The store agrees with the lines: one level on for every win and skip.
  auto store = engine::PrefsStore::Open(tmp / "data");
  EXPECT_EQ(store->GetInt("CurrentLevel"), summary->wins + summary->skips);
}

TEST(WholeGame, TheSameSeedMakesTheSameRunAndTheWatchRateSteersTheChoices) {
  TempDir a, b, c;
  const scenario::RunResult first = Play(a, {"--levels", "3", "--seed", "7", "--watch-rate", "0"});
  const scenario::RunResult again = Play(b, {"--levels", "3", "--seed", "7", "--watch-rate", "0"});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, again.out);
  EXPECT_FALSE(Has(first.out, " watched")) << first.out;
  EXPECT_TRUE(Has(first.out, "declined")) << first.out;
  const scenario::RunResult keen = Play(c, {"--levels", "3", "--seed", "7", "--watch-rate", "1"});
  ASSERT_EQ(keen.code, 0) << keen.err;
  EXPECT_TRUE(Has(keen.out, "key offer watched")) << keen.out;
}

// The menu asks the promo service for its tables on every visit; with the service down the game
// plays on (the requests fail with warnings) and every invariant holds, the no-error one too.
TEST(WholeGame, ThePromoServiceDownBreaksNothing) {
  std::string closed;
  {
    testing_support::LocalHttpServer server;
    closed = server.Url();
  }  // nobody at that port any more
  testing_support::ScopedEnv down("BENDSHOT_SERVER_URL", closed.c_str());
  TempDir tmp;
  engine::Log::ClearCapture();
  const scenario::RunResult r = Play(tmp, {"--levels", "2", "--seed", "3"});
  EXPECT_EQ(r.code, 0) << r.err << r.out;
  bool asked = false;
  for (const auto& line : engine::Log::Captured()) asked |= line.text == "Error Connection With SubServer";
  EXPECT_TRUE(asked) << "the menu did ask the service";
}

TEST(WholeGame, ARestartReopensTheStoreAndPlaysOn) {
  TempDir tmp;
  driver::WholeGameOptions o;
  o.seed = 2;
  o.dataDir = tmp / "data";
  o.levels = 3;
  o.restartEvery = 1;
  std::ostringstream lines, errors;
  o.lines = &lines;
  o.errors = &errors;
  driver::WholeGameSummary summary;
  EXPECT_EQ(driver::RunWholeGame(o, &summary), 0) << errors.str();
  EXPECT_EQ(summary.starts, 3);
  EXPECT_EQ(summary.levels, 3);
  EXPECT_TRUE(summary.failure.empty()) << summary.failure;
}

TEST(WholeGame, OptionsThatDoNotFitAreUsageErrors) {
  TempDir tmp;
  const std::vector<std::vector<std::string>> cases = {{"--levels", "3", "--level", "2"},
                                                       {"--watch-rate", "1.5"},
                                                       {"--levels", "0"},
                                                       {"--levels", "2", "--trace", "-"},
                                                       {"--levels", "2", "--seconds", "5"}};
  for (const auto& args : cases) {
    const scenario::RunResult r = Play(tmp, args);
    EXPECT_EQ(r.code, 2) << args[0] << " " << args[1] << ": " << r.out;
    EXPECT_FALSE(r.err.empty());
  }
  const scenario::RunResult noAutoplay = scenario::RunBendshot({"--headless", "--levels", "2"});
  EXPECT_EQ(noAutoplay.code, 2);
}

TEST(WholeGame, TheSummaryLineReadsBack) {
  driver::WholeGameSummary s;
  s.levels = 100;
  s.wins = 60;
  s.losses = 30;
  s.skips = 10;
  s.gold = 12345;
  s.items = 21;
  s.starts = 10;
  s.gameSeconds = 4321.5;
  const auto back = driver::ParseSummaryLine(driver::SummaryLine(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(driver::SummaryLine(*back), driver::SummaryLine(s));
  for (const char* bad : {"", "summary:", "summary: levels x", "level 1 win", "summary: levels 1 wins 1"})
    EXPECT_FALSE(driver::ParseSummaryLine(bad)) << bad;
}

// --- the store: what the bot buys and puts on there ---

namespace {

// A whole-game run in this process, stopped at its first menu so a test can set the scene.
struct StoreRun {
  TempDir tmp;
  std::unique_ptr<driver::WholeGameRun> run;

  explicit StoreRun(std::uint64_t seed) {
    driver::WholeGameOptions o;
    o.seed = seed;
    o.dataDir = tmp / "data";
    o.restartEvery = 0;
    run = std::make_unique<driver::WholeGameRun>(o);
    EXPECT_TRUE(ToTheMenu());
  }
  engine::World& world() { return run->game().world(); }
  bool ToTheMenu() {
    for (int i = 0; i < 60 * 30; ++i) {
      if (MainMenuManger::instance && MainMenuManger::instance->started()) return true;
      world().Frame();
    }
    return false;
  }
  void SetGold(int gold) { EconomyScript::Instance->GiveGold(gold - GameManager::Player->Gold, true); }
  // The level's got: entries that match `pattern`, the item of each in the order they came.
  static std::vector<std::string> Items(const driver::LevelRecord& r, const std::regex& pattern) {
    std::vector<std::string> out;
    std::smatch m;
    for (const auto& g : r.got)
      if (std::regex_match(g, m, pattern)) out.push_back(m[1]);
    return out;
  }
  // What the store shows of `item` when a player opens it: its card revealed and marked as the
  // one worn, and the profile agrees.
  void ExpectOwnedAndWornInTheStore(const std::string& item) {
    ASSERT_EQ(run->game().Press("ButtonOpenStore"), "");
    world().Frame();
    Store2UIScript* store = Store2UIScript::Current();
    ASSERT_TRUE(store);
    const BestRewardItemScript* found = nullptr;
    for (const auto* list : {&store->characterList, &store->shieldList, &store->giftList})
      for (const auto& card : *list)
        if (card && card->VI.ItemID == item) found = card.Get();
    ASSERT_TRUE(found) << "no store card holds " << item;
    EXPECT_TRUE(found->isOpen) << found->gameObject().name();
    ASSERT_TRUE(found->background);
    EXPECT_EQ(found->background->sprite, store->selectSprite) << found->gameObject().name() << " is not marked as worn";
    MinePlayer& player = *GameManager::Player;
    EXPECT_TRUE(player.IsOwned(item));
    EXPECT_TRUE(player.GetCurrantPlayer().ItemID == item || player.GetCurrantBall().ItemID == item)
        << "worn: " << player.GetCurrantPlayer().ItemID << " and " << player.GetCurrantBall().ItemID;
    EXPECT_EQ(run->game().Press("CloseButton"), "");
  }
};

}  // namespace

TEST(WholeGame, WithTheGoldForACardItBuysInTheStoreAndWearsWhatItWon) {
  StoreRun s(4);
  s.SetGold(5000);
  driver::LevelRecord r;
  ASSERT_EQ(s.run->PlayLevel(r), "");  // the invariants hold after the level
  const auto bought = StoreRun::Items(r, std::regex("bought (\\w+) in the store"));
  ASSERT_EQ(bought.size(), 1u) << driver::LevelLine(1, r);
  const std::string& item = bought[0];
  EXPECT_TRUE(Has(driver::LevelLine(1, r), "got: bought " + item + " in the store; put on " + item))
      << driver::LevelLine(1, r);
  EXPECT_TRUE(GameManager::Player->IsOwned(item));
  EXPECT_TRUE(Catalog::FindById(item));
  // One card, its price taken once; the rest of the gold may go to the menu shop.
  EXPECT_LE(GameManager::Player->Gold, 2500);
  s.ExpectOwnedAndWornInTheStore(item);
  // What it wears is saved: a new start of the game shows the same.
  ASSERT_EQ(s.run->Restart(), "");
  ASSERT_TRUE(s.ToTheMenu());
  s.ExpectOwnedAndWornInTheStore(item);
}

TEST(WholeGame, NowAndThenItPutsOnInTheStoreAGiftItOwns) {
  StoreRun s(2);
  s.SetGold(0);  // nothing to buy: a visit to the store is only to put something on
  EconomyScript::Instance->GivePlayerItem("skin7", true);  // a gift, as the unlock offer gives it
  std::vector<std::string> putOn;
  for (int level = 1; level <= 6 && putOn.empty(); ++level) {
    driver::LevelRecord r;
    ASSERT_EQ(s.run->PlayLevel(r), "") << "level " << level;
    EXPECT_TRUE(StoreRun::Items(r, std::regex("bought (\\w+) in the store")).empty()) << driver::LevelLine(level, r);
    putOn = StoreRun::Items(r, std::regex("put on (\\w+)"));
  }
  ASSERT_FALSE(putOn.empty()) << "the bot never put anything on in six menu visits";
  // The first-run character and ball are worn from the start: the gift is the only other item.
  EXPECT_EQ(putOn, std::vector<std::string>{"skin7"});
  s.ExpectOwnedAndWornInTheStore("skin7");
}

// --- the invariants, each broken on its own in a real level ---

struct Broken {
  const char* name;
  std::function<void(scenario::OfferRun&)> breakIt;
  bool advanced;        // the level counted as won or skipped
  const char* message;  // a piece of what the check says; empty: everything holds
  friend void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }
};

class Invariants : public testing::TestWithParam<Broken> {};

TEST_P(Invariants, NameWhatBroke) {
  const Broken& c = GetParam();
  scenario::OfferRun r(2);  // "CurrentLevel" is 2
  StepSeconds(r.world(), 0.1);
  driver::GameInvariants invariants;
  c.breakIt(r);
  const std::string found = invariants.Check({2, c.advanced});
  if (std::string(c.message).empty())
    EXPECT_EQ(found, "");
  else
    EXPECT_TRUE(Has(found, c.message)) << found;
  // What the message quotes from the log is said once: standard error already shows the line.
  if (Has(c.message, "printed above")) {
    EXPECT_FALSE(Has(found, "the chest lost a slot")) << found;
  }
}

INSTANTIATE_TEST_SUITE_P(
    AfterALevel, Invariants,
    testing::Values(
        Broken{"AllHold", [](scenario::OfferRun&) {}, false, ""},
        Broken{"AWinMovesTheLevelOn", [](scenario::OfferRun& r) { r.store().SetInt("CurrentLevel", 3); }, true, ""},
        Broken{"NegativeGold", [](scenario::OfferRun&) { GameManager::Player->Gold = -1; }, false,
               "gold is negative: -1"},
        Broken{"AnItemOutsideTheCatalog",
               [](scenario::OfferRun&) {
                 VandrelCore::VirtualItem stray;
                 stray.ItemID = "skin999";
                 GameManager::Player->Items.push_back(stray);
               },
               false, "the owned item skin999 is not in the catalog"},
        Broken{"ASelectedCharacterNotOwned",
               [](scenario::OfferRun&) { GameManager::Player->CurrantPlayer = *Catalog::FindById("skin7"); }, false,
               "the selected character skin7 is not owned"},
        Broken{"TooManyBalloons", [](scenario::OfferRun& r) { r.store().SetInt("CountBalloon", 4); }, false,
               "CountBalloon is 4, outside 0..3"},
        Broken{"NegativeBalloons", [](scenario::OfferRun& r) { r.store().SetInt("CountBalloon", -1); }, false,
               "CountBalloon is -1"},
        Broken{"AShelfFlagThatIsNotABit", [](scenario::OfferRun& r) { r.store().SetString("OwnedSkins", "1x0000000"); },
               false, "OwnedSkins holds \"1x0000000\""},
        Broken{"AShelfSelectionNotOwned", [](scenario::OfferRun& r) { r.store().SetInt("CurrentBall", 5); }, false,
               "CurrentBall 5 is not owned"},
        Broken{"AWinThatDidNotMoveTheLevel", [](scenario::OfferRun&) {}, true,
               "CurrentLevel went from 2 to 2 on a win or skip; expected 3"},
        Broken{"ALossThatMovedTheLevel", [](scenario::OfferRun& r) { r.store().SetInt("CurrentLevel", 3); }, false,
               "CurrentLevel went from 2 to 3 on a loss; expected 2"},
        Broken{"AnErrorLineOnlyInTheLog",
               [](scenario::OfferRun&) {
                 engine::Log::SetStderr(false);
                 engine::Log::Error("the chest lost a slot");
                 engine::Log::SetStderr(true);
               },
               false, "1 error line in the log, the first: the chest lost a slot"},
        // Standard error has the line already: the failure points at it instead of repeating it.
        Broken{"AnErrorLineOnStandardError", [](scenario::OfferRun&) { engine::Log::Error("the chest lost a slot"); },
               false, "1 error line in the log, the first printed above"}),
    [](const testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST(Invariants, AnErrorLineIsReportedOnce) {
  scenario::OfferRun r(2);
  driver::GameInvariants invariants;
  engine::Log::Error("once");
  EXPECT_TRUE(Has(invariants.Check({2, false}), "1 error line"));
  EXPECT_EQ(invariants.Check({2, false}), "");
}
