// From the start of the program to the main menu and back: the splash and loading screen, the
// menu's first run, a level played from the menu and the way back, the settings, the shop and
// the rate-us prompt, all through the real scenes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "driver/HeadlessDriver.h"
#include "InProcessGame.h"
#include "RunBendshot.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "level/GameManger.h"
#include "level/LevelHolder.h"
#include "menu/MainMenuManger.h"
#include "engine/Button.h"
#include "system/PrefsStore.h"
#include "support/TempDir.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::FramesIn;
using testing_support::StepSeconds;
using testing_support::StepUntil;

using testing_support::TempDir;

namespace {

using MenuRun = scenario::ScriptRun;

// `data` names the folder under `tmp` that holds the saved settings. Calls with the same name act
// as one player starting the game again and see what the earlier run stored; a new name gives a
// first start.
MenuRun Bendshot(const TempDir& tmp, const std::string& data, const std::string& script,
                 std::vector<std::string> extra = {}) {
  return scenario::RunScript(tmp.Path(), script, std::move(extra), data);
}

using scenario::Count;

using scenario::ExpectInOrder;

// The game in this process, for checks on its objects.
struct Game : scenario::InProcessGame {
  // The seed is a parameter because the shop test draws at random and fixes its own; the other
  // tests keep 1.
  explicit Game(std::uint64_t seed = 1) : InProcessGame(seed) {}
  // Gives up after 20 s worth of frames and returns false. The name alone is not enough: at least
  // one frame must have run as well.
  bool UntilScene(const std::string& name) {
    return StepUntil(
        world(), [&] { return world().activeSceneName() == name && world().time().frameCount > 0; }, FramesIn(20));
  }
  // Find sees just what is shown, so a hidden button fails here, while FindAny also reaches hidden
  // objects. The named object must carry a Button. A failed ASSERT leaves this helper, not the
  // calling test, which goes on. The frame at the end lets the press take effect before the caller
  // looks.
  void Press(const std::string& name) {
    engine::GameObject* o = world().Find(name);
    ASSERT_NE(o, nullptr) << name << " is not shown";
    ASSERT_TRUE(o->GetComponent<engine::Button>()->Press()) << name;
    world().Frame();
  }
  // Two frames down and then up on the same spot is a tap, not a drag. The 3 s after it let the
  // shot land and the next stage come up, so taps can follow each other directly.
  void Tap() {
    world().input().QueueTouchDown({540, 960});
    StepSeconds(world(), 2.0 / 60);
    world().input().QueueTouchUp();
    StepSeconds(world(), 3);
  }
};

}  // namespace

// Two runs over one folder: the first must write the defaults and tell of the first start, the
// second must find them and do neither.
TEST(StartToMenu, AFreshStartShowsTheLoadingStepsThenTheMenuOnceWithTheFirstRunDefaults) {
  TempDir tmp;
  const MenuRun first = Bendshot(tmp, "data", "", {"--seconds", "5"});
  ASSERT_EQ(first.code, 0) << first.err;
  ExpectInOrder(first.trace,
                {R"("kind":"scene","name":"Entry")", R"("text":"Loading bar at 0.1")", R"("text":"Loading bar at 0.2")",
                 R"("text":"Loading bar at 0.3")", R"("text":"Loading bar at 1.0")", R"("kind":"scene","name":"Main")",
                 R"("kind":"ui","name":"InitializeCanvas","shown":false)", R"("name":"V2_StartGame")",
                 R"("name":"V2_FirstOpenGame")", R"("name":"V2_MainScene")"});
  EXPECT_EQ(Count(first.trace, R"("kind":"scene","name":"Main")"), 1u);
  // The key is left open after "Level", so this counts the writes of every key with that prefix:
  // Level0 to Level999 make 1000.
  EXPECT_EQ(Count(first.trace, R"("op":"set_string","key":"Level)"), 1000u);
  // The closing brace pins the whole value; without it a value such as 05 or 0.5 would match too.
  EXPECT_EQ(Count(first.trace, R"("key":"CurrentLevel","value":0})"), 1u);
  auto store = engine::PrefsStore::Open(tmp / "data");
  EXPECT_EQ(store->GetInt("CurrentLevel", -1), 0);
  EXPECT_EQ(store->GetInt("FirstTime"), 1);
  EXPECT_TRUE(store->HasKey("Level999"));
  // Lets go of the store before the second run opens the same folder.
  store.reset();

  const MenuRun second = Bendshot(tmp, "data", "", {"--seconds", "5"});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(Count(second.trace, R"("kind":"scene","name":"Main")"), 1u);
  EXPECT_EQ(Count(second.trace, "V2_FirstOpenGame"), 0u);
  EXPECT_EQ(Count(second.trace, R"("key":"FirstTime")"), 0u) << "no defaults written again";
  EXPECT_EQ(Count(second.trace, R"("key":"Level)"), 0u);
  EXPECT_EQ(Count(second.trace, R"("name":"V2_MainScene")"), 2u) << "one per analytics service";
}

TEST(StartToMenu, TheMenuShowsTheProfilesGoldAndTheFirstLevel) {
  Game g;
  ASSERT_TRUE(g.UntilScene("Main"));
  StepSeconds(g.world(), 0.1);
  ASSERT_NE(MainMenuManger::instance, nullptr);
  EXPECT_EQ(GameManager::Player->Gold, 1500);
  EXPECT_EQ(g.world().Find("MoneyText")->GetComponent<engine::Text>()->text, "1500");
  // The text is the stored level plus one: a stored 0 reads "Level 1", and after one win a stored
  // 1 reads "Level 2".
  EXPECT_EQ(g.world().Find("CurrentLevelText")->GetComponent<engine::Text>()->text, "Level 1");
  EXPECT_FALSE(g.world().FindAny("InitializeCanvas")->activeSelf()) << "the loading screen must not cover the menu";
}

TEST(StartToMenu, PlayFromTheMenuWinsOnItsBoardsAndTheWinPanelLeadsBack) {
  Game g;
  ASSERT_TRUE(g.UntilScene("Main"));
  StepSeconds(g.world(), 0.2);
  // The pointers are kept for their addresses alone: equal ones after the scene change prove that
  // the boards were carried over and not built again.
  std::vector<engine::GameObject*> boards;
  for (const auto& b : LevelHolder::instance->StagesList) boards.push_back(b.Get());
  ASSERT_EQ(boards.size(), 4u) << "the tutorial's four stages";

  g.Press("ButtonStartTheGame");
  ASSERT_TRUE(g.UntilScene("InGame"));
  StepSeconds(g.world(), 1);
  ASSERT_NE(GameManger::instance, nullptr);
  std::vector<engine::GameObject*> played;
  for (const auto& b : LevelHolder::instance->StagesList) played.push_back(b.Get());
  EXPECT_EQ(played, boards) << "the level plays the very boards the menu showed";
  EXPECT_EQ(GameManger::instance->levelLength, 4);

  for (int stage = 0; stage < 4; ++stage) g.Tap();
  ASSERT_TRUE(GameManger::instance->GameEnd);
  ASSERT_TRUE(GameManger::instance->isPlayerWin);
  // The offers come first: decline the key, then the surprise box leads to the win panel.
  if (StepUntil(
          g.world(), [&] { return g.world().Find("CollectMissedButtonCancle") != nullptr; }, FramesIn(3)))
    g.Press("CollectMissedButtonCancle");
  // The surprise box needs no press; it runs out by itself, so waiting is enough.
  ASSERT_TRUE(StepUntil(
      g.world(), [&] { return g.world().Find("WinPanel") != nullptr; }, FramesIn(5)));
  g.Press("ButtonGoMainMenu");
  ASSERT_TRUE(g.UntilScene("Main"));
  StepSeconds(g.world(), 0.1);
  EXPECT_EQ(g.world().Find("CurrentLevelText")->GetComponent<engine::Text>()->text, "Level 2");
  EXPECT_EQ(engine::PrefsStore::Current().GetInt("ComeFromGame"), 1);
  EXPECT_FALSE(g.world().Find("HandShow")) << "the hint is for before the first level";
}

TEST(StartToMenu, TheSettingsSwitchesFlipTheSettingAndTheMusic) {
  TempDir tmp;
  // Each switch is pressed twice and so ends as it began, 1 to 0 to 1. The waits after the music
  // presses give the music frames to stop or start, since its trace line must come before the next
  // write of the setting.
  const MenuRun r = Bendshot(tmp, "data",
                             "until scene Main 10\nuntil event V2_MainScene 2\npress ButtonOpenSettings\n"
                             "press SoundButtonImage\npress SoundButtonImage\npress MusicButtonImage\nwait 0.1\n"
                             "press MusicButtonImage\nwait 0.1\npress ButtonBackToMain\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ExpectInOrder(r.trace, {R"("kind":"ui","name":"SettingsPanel","shown":true)", R"("key":"SoundsEffect","value":0})",
                          R"("key":"SoundsEffect","value":1})", R"("key":"Music","value":0})",
                          R"("kind":"sound","music":"stopped")", R"("key":"Music","value":1})",
                          R"("kind":"sound","music":"started")", R"("kind":"ui","name":"SettingsPanel","shown":false)",
                          R"("kind":"ui","name":"StartPanel","shown":true)"});
}

TEST(StartToMenu, ThreeShopDrawsSpendTheStartingGoldAndTheFourthIsRefused) {
  Game g(42);
  ASSERT_TRUE(g.UntilScene("Main"));
  StepSeconds(g.world(), 0.1);
  g.Press("ButtonOpenShop");
  MainMenuManger& menu = *MainMenuManger::instance;
  for (int draw = 1; draw <= 3; ++draw) {
    g.Press("ButtonBuySkin");
    // Read right after the press, while the draw may still be running: the skin must be stored by
    // then, not when the show ends.
    const int winner = menu.lastDraw().back();
    EXPECT_EQ(engine::PrefsStore::Current().GetString("OwnedSkins")[static_cast<std::size_t>(winner)], '1');
    // The next draw is pressed once this one has finished, within 10 s.
    StepUntil(
        g.world(), [&] { return !menu.drawRunning(); }, FramesIn(10));
  }
  const std::string owned = engine::PrefsStore::Current().GetString("OwnedSkins");
  // One character per skin, '1' for owned. Four is the skin owned from the start plus three draws,
  // so no draw may land on a skin already owned.
  EXPECT_EQ(std::count(owned.begin(), owned.end(), '1'), 4);
  EXPECT_EQ(GameManager::Player->Gold, 0);
  g.Press("ButtonBuySkin");
  EXPECT_EQ(engine::PrefsStore::Current().GetString("OwnedSkins"), owned);
  EXPECT_FALSE(menu.drawRunning());
  EXPECT_EQ(g.world().Find("MoneyText")->GetComponent<engine::Text>()->text, "0");
}

TEST(StartToMenu, TheRateUsPromptOpensOnceWhenTheLevelTextReadsLevelFive) {
  TempDir tmp;
  // Gets the first start out of the way. It writes CurrentLevel 0 among the defaults, which would
  // otherwise get in the way of the level set by the next script.
  ASSERT_EQ(Bendshot(tmp, "data", "", {"--seconds", "3"}).code, 0);
  const MenuRun due = Bendshot(tmp, "data", "pref int CurrentLevel 4\nuntil scene Main 10\nwait 0.2\n");
  ASSERT_EQ(due.code, 0) << due.err;
  ExpectInOrder(due.trace, {R"("kind":"scene","name":"Main")", R"("kind":"ui","name":"RateUsPanel","shown":true)",
                            R"("key":"RateUsShowed","value":1})"});
  // CurrentLevel is still 4 in this folder, so the level text alone would call for the prompt
  // again; the stored RateUsShowed must keep it shut.
  const MenuRun later = Bendshot(tmp, "data", "until scene Main 10\nwait 0.2\n");
  ASSERT_EQ(later.code, 0) << later.err;
  EXPECT_EQ(Count(later.trace, R"("name":"RateUsPanel","shown":true)"), 0u);
}

TEST(StartToMenu, UntilEventWaitsForAnAnalyticsEventAndFailsWhenNoneComes) {
  TempDir tmp;
  // The pref line works as a marker: its write can appear in the trace after the event only if the
  // wait ended and the script went on.
  const MenuRun ok = Bendshot(tmp, "data", "until event V2_MainScene 10\npref int Reached 1\n");
  ASSERT_EQ(ok.code, 0) << ok.err;
  ExpectInOrder(ok.trace, {R"("name":"V2_MainScene")", R"("key":"Reached")"});
  // Seen events are used up by a successful wait: the same event is waited for anew.
  const MenuRun again = Bendshot(tmp, "data2", "until event V2_MainScene 10\nuntil event V2_MainScene 1\n");
  // The second wait runs out after 1 s, which ends the run with the script's own exit code and a
  // message naming the unmet condition.
  EXPECT_EQ(again.code, driver::kExitScriptFailed);
  EXPECT_NE(again.err.find("condition not met"), std::string::npos) << again.err;
}
