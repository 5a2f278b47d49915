/*
 * Drives the analytics helper inside a real World and checks what it sends, logs and counts. The
 * fixture makes its own ServiceKits current before it creates the helper, and its listeners
 * flatten what the two analytics services and the publisher kit emit into strings, which the tests
 * compare in order. A test either calls the helper directly or loads scenes and steps frames, then
 * reads DurationInGameAds, the captured log or the files in the temp folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/Log.h"
#include "kits/ServiceKits.h"
#include "support/TempDir.h"
#include "engine/World.h"
#include "services/VandrelAnalyticsHelper.h"
#include "support/Frames.h"

using testing_support::StepSeconds;

using namespace engine;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// A file that cannot be opened gives 0, since getline fails at once; a last line without a newline
// still counts.
std::size_t LineCount(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Level and whole text must both match; a longer line that merely contains the text is not a hit.
bool Logged(LogLevel level, const std::string& text) {
  for (const LogLine& line : Log::Captured())
    if (line.level == level && line.text == text) return true;
  return false;
}

// A world with a fixed 60 Hz clock, the kits writing into a fresh folder, and the helper on an
// object that survives scene loads (started, so it hears them).
class AnalyticsHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetCapture(true);
    Log::ClearCapture();
    // Has to come before MakeHelper, because creating the helper already initialises the first
    // service of the current kits.
    ServiceKits::SetCurrent(&kits);
    // Both services push into the same vector, so its order also shows which one was reached
    // first.
    for (auto* service : {&kits.appAnalytics().Events(), &kits.eventAnalytics().Events()})
      service->Add([this](const AnalyticsEvent& e) {
        // std::to_string prints a double with six decimals, so the number 1 reads "1.000000" while
        // the text "1" stays "1"; the expected strings thus tell which service was given a number.
        const std::string value = std::holds_alternative<double>(e.value) ? std::to_string(std::get<double>(e.value))
                                                                          : std::get<std::string>(e.value);
        std::string params;
        for (const auto& [k, v] : e.parameters) params += " " + k + "=" + v;
        events.push_back(e.service + " " + e.name + " " + value + params);
      });
    kits.publisherKit().Calls().Add([this](const PublisherKitCall& c) { kitCalls.push_back(c.TraceFields().dump()); });
    world.RegisterScene("InGame", [](World&) {});
    world.RegisterScene("Main", [](World&) {});
    helper = MakeHelper();
    world.Frame();
  }
  // The kits are a member and outlive TearDown only briefly, so the static current pointer is
  // cleared while they still exist.
  void TearDown() override {
    ServiceKits::SetCurrent(nullptr);
    Log::ClearCapture();
  }

  VandrelAnalyticsHelper* MakeHelper() {
    GameObject* object = world.CreateObject("Analytics");
    world.DontDestroyOnLoad(object);
    return object->AddComponent<VandrelAnalyticsHelper>();
  }

  // The folder stands before the kits because they are built from its path. Destruction runs in
  // reverse: the world goes before the kits, and the kits before the folder.
  testing_support::TempDir dir;
  ServiceKits kits{dir.Path()};
  World world;
  VandrelAnalyticsHelper* helper = nullptr;
  std::vector<std::string> events;
  std::vector<std::string> kitCalls;
};

}  // namespace

TEST_F(AnalyticsHelperTest, CreationInitialisesTheFirstServiceAndMarksTheAppActive) {
  EXPECT_EQ(VandrelAnalyticsHelper::instance, helper);
  EXPECT_TRUE(kits.appAnalytics().IsInitialised());
  EXPECT_TRUE(kits.appAnalytics().IsActive());

  // A second helper finds the service initialised, still marks the app active, and takes over.
  VandrelAnalyticsHelper* second = MakeHelper();
  EXPECT_EQ(VandrelAnalyticsHelper::instance, second);
  EXPECT_FALSE(
      Logged(LogLevel::Warning, "analytics-1: the app cannot be marked active before the service is initialised"));

  // Destroying the newer helper leaves the instance null; it does not fall back to the first
  // helper, which is still in the world.
  world.Destroy(&second->gameObject());
  world.Frame();
  EXPECT_EQ(VandrelAnalyticsHelper::instance, nullptr);
}

TEST_F(AnalyticsHelperTest, EventsFanOutToBothServicesAndAdvertisementsAddTheGenericEvent) {
  struct Case {
    std::string key;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"V2_AdReward",
       {"analytics-1 V2_AdReward 1.000000 V2_AdReward=1", "analytics-2 V2_AdReward 1 V2_AdReward=1",
        "analytics-1 V2_Ad 1.000000 V2_Ad=1", "analytics-2 V2_Ad 1 V2_Ad=1"}},
      {"V2_AdInterstitial",
       {"analytics-1 V2_AdInterstitial 1.000000 V2_AdInterstitial=1",
        "analytics-2 V2_AdInterstitial 1 V2_AdInterstitial=1", "analytics-1 V2_Ad 1.000000 V2_Ad=1",
        "analytics-2 V2_Ad 1 V2_Ad=1"}},
      {"V2_AdRewardSkin",
       {"analytics-1 V2_AdRewardSkin 1.000000 V2_AdRewardSkin=1", "analytics-2 V2_AdRewardSkin 1 V2_AdRewardSkin=1",
        "analytics-1 V2_Ad 1.000000 V2_Ad=1", "analytics-2 V2_Ad 1 V2_Ad=1"}},
      {"V2_Win_3", {"analytics-1 V2_Win_3 1.000000 V2_Win_3=1", "analytics-2 V2_Win_3 1 V2_Win_3=1"}},
      // The generic event itself is not followed by another one.
      {"V2_Ad", {"analytics-1 V2_Ad 1.000000 V2_Ad=1", "analytics-2 V2_Ad 1 V2_Ad=1"}},
  };
  // The files are not emptied between cases as the events vector is, so the expected line count is
  // summed over the whole table.
  std::size_t lines = 0;
  for (const Case& c : cases) {
    events.clear();
    helper->ReportEvent(c.key, "1");
    EXPECT_THAT(events, ElementsAreArray(c.expected)) << c.key;
    // An event gives one string per service, so half the strings are the lines per file: 2 + 2 + 2
    // + 1 + 1 = 8, and 9 in the first file.
    lines += c.expected.size() / 2;
  }
  EXPECT_EQ(LineCount(dir / "analytics-1.jsonl"), lines + 1) << "plus the activation line";
  EXPECT_EQ(LineCount(dir / "analytics-2.jsonl"), lines);
}

TEST_F(AnalyticsHelperTest, ValueThatIsNotANumberIsStillSentAndWarned) {
  // The first service takes a number and gets 0, but its parameter keeps the original text, so
  // "abc" reaches both.
  helper->ReportEvent("V2_StartGame", "abc");
  EXPECT_THAT(events, ElementsAre("analytics-1 V2_StartGame 0.000000 V2_StartGame=abc",
                                  "analytics-2 V2_StartGame abc V2_StartGame=abc"));
  EXPECT_TRUE(Logged(LogLevel::Warning, "analytics event V2_StartGame: value \"abc\" is not a number; 0 is summed"));
}

TEST_F(AnalyticsHelperTest, LevelStartAndFinishGoToThePublisherKit) {
  helper->GameStart(0);
  helper->GameFinish(true, 0);
  helper->GameFinish(false, 7);
  EXPECT_THAT(kitCalls,
              ElementsAre(R"({"call":"GameStarted","level":0})", R"({"call":"GameFinished","win":true,"level":0})",
                          R"({"call":"GameFinished","win":false,"level":7})"));
  EXPECT_TRUE(events.empty());
}

TEST_F(AnalyticsHelperTest, PublisherKitSetInTheSceneIsTheOneUsed) {
  PublisherKit sceneKit;
  std::vector<std::string> heard;
  // This listener hears the scene's kit, while kitCalls hears the fixture's; the call must show up
  // here and leave the other empty.
  sceneKit.Calls().Add([&](const PublisherKitCall& c) { heard.push_back(c.call); });
  VandrelAnalyticsHelper* other = nullptr;
  world.Build([&] {
    other = world.CreateObject("Analytics2")->AddComponent<VandrelAnalyticsHelper>();
    other->publisherKit = &sceneKit;
  });
  other->GameStart(2);
  EXPECT_THAT(heard, ElementsAre("GameStarted"));
  EXPECT_TRUE(kitCalls.empty());
}

TEST_F(AnalyticsHelperTest, LevelSceneCountsOneASecondAndLoadingItAgainKeepsOneCounter) {
  world.LoadScene("InGame");
  EXPECT_EQ(helper->DurationInGameAds, 1) << "the first second counts at once";
  world.LoadScene("InGame");
  EXPECT_EQ(helper->DurationInGameAds, 2);
  // The two loads gave 1 + 1 and ten seconds add 10, so 12; a counter surviving from the first
  // load would add another 10.
  StepSeconds(world, 10);
  EXPECT_EQ(helper->DurationInGameAds, 12) << "two counters would give about 22";
}

// A level started from the command line: the helper is made and "InGame" loads before any frame.
TEST_F(AnalyticsHelperTest, ALevelLoadedBeforeTheFirstFrameIsCounted) {
  // A separate world is needed because the fixture's has already run a frame in SetUp.
  World fresh;
  fresh.RegisterScene("InGame", [](World&) {});
  GameObject* object = fresh.CreateObject("Analytics");
  fresh.DontDestroyOnLoad(object);
  auto* early = object->AddComponent<VandrelAnalyticsHelper>();
  fresh.LoadScene("InGame");
  EXPECT_EQ(early->DurationInGameAds, 1);
  for (int i = 0; i < 3 * 60; ++i) fresh.Frame();
  EXPECT_EQ(early->DurationInGameAds, 4);
}

TEST_F(AnalyticsHelperTest, CounterAddsUpOverLevelsAndStopsOutsideThem) {
  world.LoadScene("InGame");
  StepSeconds(world, 25);
  world.LoadScene("InGame");
  StepSeconds(world, 20);
  // The full sum is 1 + 25 + 1 + 20 = 47; the lower bound allows for one tick per level landing
  // just past the last stepped frame.
  EXPECT_GE(helper->DurationInGameAds, 45);
  EXPECT_LE(helper->DurationInGameAds, 47);

  world.LoadScene("Main");
  const int atMenu = helper->DurationInGameAds;
  StepSeconds(world, 10);
  EXPECT_EQ(helper->DurationInGameAds, atMenu) << "another scene cancels the counter";

  // Only the main-menu button resets it; a new level goes on from where the last one stopped.
  world.LoadScene("InGame");
  EXPECT_EQ(helper->DurationInGameAds, atMenu + 1);
  // The running counter is not restarted by this write, so no immediate second is added: three
  // seconds give 3, not 4.
  helper->DurationInGameAds = 0;
  StepSeconds(world, 3);
  EXPECT_EQ(helper->DurationInGameAds, 3);
}

TEST_F(AnalyticsHelperTest, CounterFollowsGameTimeNotRealTime) {
  world.LoadScene("InGame");
  // Ten stepped seconds at half speed are 5 of game time, plus the immediate one: 6. The scale is
  // static, so it is put back for later tests.
  Time::SetTimeScale(0.5f);
  StepSeconds(world, 10);
  Time::SetTimeScale(1);
  EXPECT_EQ(helper->DurationInGameAds, 6);
}

TEST_F(AnalyticsHelperTest, PauseOnlyLogsAndQuitSendsExit) {
  const auto pauses = [] {
    int n = 0;
    for (const LogLine& line : Log::Captured()) n += line.text == "IsPause";
    return n;
  };
  // The window pauses the world; coming back logs nothing, and a second pause logs again.
  world.SetApplicationPaused(true);
  world.SetApplicationPaused(true);
  EXPECT_EQ(pauses(), 1);
  world.SetApplicationPaused(false);
  EXPECT_EQ(pauses(), 1);
  world.SetApplicationPaused(true);
  EXPECT_EQ(pauses(), 2);
  EXPECT_TRUE(events.empty());

  helper->OnApplicationQuit();
  EXPECT_TRUE(Logged(LogLevel::Info, "IsQuit"));
  EXPECT_THAT(events, ElementsAre("analytics-1 V2_Exit 1.000000 V2_Exit=1", "analytics-2 V2_Exit 1 V2_Exit=1"));
}
