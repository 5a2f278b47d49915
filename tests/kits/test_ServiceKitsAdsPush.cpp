// The simulated advertising and push kits, driven directly with a clock in seconds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kits/AdKit.h"
#include "system/Log.h"
#include "kits/PushKit.h"
#include "system/Settings.h"
#include "support/TempDir.h"

using namespace engine;
using testing::ElementsAre;

namespace {

// Every event of the kit as one line, in the order delivered.
class AdKitTest : public ::testing::Test {
 public:
  void SetUp() override {
    kit.OnSdkInitializedEvent().Add([this] { events.push_back("init"); });
    // Both ad formats share one set of handlers, told apart by the prefix "i" or "r". The name is
    // copied into each handler because the loop variable ends with its pass, while the event
    // groups belong to the kit.
    for (auto [events_, name] :
         {std::pair{&kit.Interstitial(), std::string("i")}, std::pair{&kit.Rewarded(), std::string("r")}}) {
      events_->OnAdLoadedEvent.Add([this, name](const std::string&) { events.push_back(name + ".loaded"); });
      events_->OnAdLoadFailedEvent.Add(
          [this, name](const std::string&, int code) { events.push_back(name + ".failed " + std::to_string(code)); });
      events_->OnAdDisplayFailedEvent.Add([this, name](const std::string&, int code) {
        events.push_back(name + ".displayFailed " + std::to_string(code));
      });
      events_->OnAdDisplayedEvent.Add([this, name](const std::string&) { events.push_back(name + ".displayed"); });
      events_->OnAdClickedEvent.Add([this, name](const std::string&) { events.push_back(name + ".clicked"); });
      events_->OnAdHiddenEvent.Add([this, name](const std::string&) { events.push_back(name + ".hidden"); });
      events_->OnAdReceivedRewardEvent.Add(
          [this, name](const std::string&, const AdReward&) { events.push_back(name + ".reward"); });
    }
  }
  // Initialisation is reported only by a pump, so Pump(0) is needed before the kit counts as
  // ready. Clearing afterwards keeps "init" out of the expected lists.
  void Initialised() {
    kit.SetSdkKey("key");
    kit.InitializeSdk();
    Pump(0);
    events.clear();
  }
  // Takes an absolute time in seconds, not a step. It is kept in now so that helpers and cases can
  // move on relative to the last pump.
  void Pump(double t) {
    now = t;
    kit.Pump(t);
  }
  // Loads `unit` as rewarded and pumps past the load delay.
  void LoadedRewarded(const std::string& unit = "r1") {
    kit.LoadRewardedAd(unit);
    // Landing exactly on the due time is enough for delivery. The clear below drops everything
    // this pump delivered, not just the rewarded load.
    Pump(now + kit.config().loadDelaySeconds);
    events.clear();
  }

  AdKit kit;
  double now = 0;
  std::vector<std::string> events;
};

}  // namespace

TEST_F(AdKitTest, NothingIsDeliveredInsideACallOnlyByThePump) {
  kit.InitializeSdk();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(kit.IsInitialized());
  Pump(0);
  EXPECT_THAT(events, ElementsAre("init"));
  kit.LoadInterstitial("i1");
  // Requested at time 0 with a delay of 1 s, the load is still waiting at 0.99 and is delivered at
  // exactly 1.0, so the limit is inclusive.
  Pump(0.99);
  EXPECT_THAT(events, ElementsAre("init")) << "a load takes its delay";
  Pump(1.0);
  EXPECT_THAT(events, ElementsAre("init", "i.loaded"));
  EXPECT_TRUE(kit.IsInterstitialReady("i1"));
  EXPECT_FALSE(kit.IsRewardedAdReady("i1")) << "a unit is of the format it was loaded as";
}

TEST_F(AdKitTest, AHandlerThatCallsTheKitWaitsForTheNextPump) {
  Initialised();
  int loads = 0;
  kit.Interstitial().OnAdLoadFailedEvent.Add([&](const std::string& unit, int) {
    ++loads;
    kit.LoadInterstitial(unit);
  });
  // With no delay and no fill, each reload is due at once and fails again. If a pump also served
  // requests made by its own handlers, it would never return.
  kit.SetConfig({.loadDelaySeconds = 0, .fillProbability = 0});
  kit.LoadInterstitial("i1");
  Pump(1);
  EXPECT_EQ(loads, 1) << "the reload inside the handler must not be delivered by the same pump";
  Pump(2);
  EXPECT_EQ(loads, 2);
}

TEST_F(AdKitTest, LoadsFillWithTheSetProbability) {
  struct Case {
    double probability;
    int expectedFills;  // of 200 loads
    int tolerance;
  };
  // At 0.5 the mean is 100 and the standard deviation about 7, so a tolerance of 30 leaves over
  // four deviations for chance. Probabilities 0 and 1 must be exact.
  for (const Case c : {Case{1, 200, 0}, Case{0, 0, 0}, Case{0.5, 100, 30}}) {
    AdKit k(AdKit::Config{.loadDelaySeconds = 1, .fillProbability = c.probability});
    int fills = 0;
    k.Rewarded().OnAdLoadedEvent.Add([&](const std::string&) { ++fills; });
    k.InitializeSdk();
    k.Pump(0);
    // Distinct unit names keep the count independent of how repeated loads of one unit are
    // treated.
    for (int i = 0; i < 200; ++i) k.LoadRewardedAd("unit" + std::to_string(i));
    k.Pump(1);
    EXPECT_NEAR(fills, c.expectedFills, c.tolerance) << c.probability;
  }
}

TEST_F(AdKitTest, ALoadBeforeInitialisationFails) {
  kit.LoadRewardedAd("r1");
  // The refusal is not reported inside the load call; like other results it arrives through the
  // pump, with its own error code.
  Pump(1);
  EXPECT_THAT(events, ElementsAre("r.failed " + std::to_string(kAdErrorNotInitialised)));
}

TEST_F(AdKitTest, ARewardedAdvertisementRewardsOnlyWhenWatchedToItsEnd) {
  Initialised();
  struct Case {
    const char* name;
    std::function<void(AdKitTest&)> act;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"runs its 5 s", [](AdKitTest& t) { t.Pump(t.now + 5); }, {"r.displayed", "r.reward", "r.hidden"}},
      {"closed at 4.9 s",
       [](AdKitTest& t) {
         // At 4.9 of 5 s the advertisement may be closed but has not earned its reward. Close only
         // queues the hidden event, so a second pump at the same time is needed to deliver it.
         t.Pump(t.now + 4.9);
         t.kit.Close();
         t.Pump(t.now);
       },
       {"r.displayed", "r.hidden"}},
      {"finished at once",
       [](AdKitTest& t) {
         // Finishing counts as watching to the end, so the reward comes, and it comes before the
         // hidden event.
         t.kit.Finish();
         t.Pump(t.now);
       },
       {"r.displayed", "r.reward", "r.hidden"}},
  };
  for (const Case& c : cases) {
    // Showing uses up the advertisement, so each case loads again. The helper also clears the
    // events of the case before.
    LoadedRewarded();
    kit.ShowRewardedAd("r1");
    Pump(now);
    c.act(*this);
    EXPECT_EQ(events, c.expected) << c.name;
    EXPECT_FALSE(kit.IsShowing()) << c.name;
    EXPECT_FALSE(kit.IsRewardedAdReady("r1")) << c.name << ": a shown advertisement must be loaded again";
  }
}

TEST_F(AdKitTest, AnInterstitialLastsThreeSecondsAndClosesFromTheFirstSecond) {
  Initialised();
  kit.LoadInterstitial("i1");
  Pump(1);
  kit.ShowInterstitial("i1");
  Pump(1.5);
  // Asserted because the next line dereferences the result.
  ASSERT_TRUE(kit.CurrentShowing());
  // The showing began at clock time 1, so at 1.5 half a second has passed and 3 - 0.5 = 2.5 s
  // remain.
  EXPECT_DOUBLE_EQ(kit.CurrentShowing()->Remaining(), 2.5);
  // Only 0.5 s in, closing is refused while a click is already accepted.
  EXPECT_FALSE(kit.Close());
  EXPECT_TRUE(kit.Click());
  Pump(2.0);
  EXPECT_TRUE(kit.IsShowing());
  // The start at 1 plus 3 s gives 4, where the advertisement hides by itself without a Close call.
  Pump(4.0);
  EXPECT_THAT(events, ElementsAre("i.loaded", "i.displayed", "i.clicked", "i.hidden"));
  EXPECT_FALSE(kit.Close()) << "nothing is showing";
}

TEST_F(AdKitTest, ShowingWhatIsNotReadyOrOverAnotherFailsToDisplay) {
  Initialised();
  kit.ShowRewardedAd("r1");
  EXPECT_FALSE(kit.IsShowing());
  Pump(now);
  EXPECT_THAT(events, ElementsAre("r.displayFailed " + std::to_string(kAdErrorNotReady)));
  LoadedRewarded("r2");
  kit.LoadInterstitial("i1");
  // This pump delivers "i.loaded" after the helper's clear, which is why it leads the expected
  // list.
  Pump(now + 1);
  kit.ShowRewardedAd("r2");
  kit.ShowInterstitial("i1");
  Pump(now);
  EXPECT_THAT(events,
              ElementsAre("i.loaded", "r.displayed", "i.displayFailed " + std::to_string(kAdErrorAlreadyShowing)));
  EXPECT_TRUE(kit.IsInterstitialReady("i1")) << "a refused show keeps its advertisement";
}

TEST_F(AdKitTest, BannersAreCreatedColouredShownAndHidden) {
  kit.ShowBanner("b1");  // never created: a warning, nothing shown
  EXPECT_TRUE(kit.Banners().empty());
  // Nothing here initialises or pumps the kit: banner calls take effect at once, unlike loads and
  // shows.
  kit.CreateBanner("b1", BannerPosition::BottomCenter);
  kit.SetBannerBackgroundColor("b1", Color::White());
  // Creating and colouring a banner leave it hidden; only ShowBanner makes it visible.
  EXPECT_FALSE(kit.Banners().at(0).visible);
  kit.ShowBanner("b1");
  EXPECT_TRUE(kit.Banners().at(0).visible);
  kit.HideBanner("b1");
  EXPECT_FALSE(kit.Banners().at(0).visible);
}

TEST_F(AdKitTest, AThrowingHandlerIsLoggedAndTheOtherEventsStillCome) {
  Log::SetCapture(true);
  Log::ClearCapture();
  Initialised();
  // Added after the fixture's own handler, which still records "i.loaded". The point is that
  // "r.loaded", due in the same pump, is not lost to the exception.
  kit.Interstitial().OnAdLoadedEvent.Add([](const std::string&) { throw std::runtime_error("boom"); });
  kit.LoadInterstitial("i1");
  kit.LoadRewardedAd("r1");
  Pump(1);
  EXPECT_THAT(events, ElementsAre("i.loaded", "r.loaded"));
  bool logged = false;
  for (const LogLine& l : Log::Captured())
    logged |= l.level == LogLevel::Error && l.text.find("boom") != std::string::npos;
  EXPECT_TRUE(logged);
  Log::ClearCapture();
}

TEST(AdKitConfig, ReadsTheDesignerSettingsAndKeepsDefaultsForBadOnes) {
  // The settings hold numbers as text under a "value" key, so the reader has to convert them as
  // well as check their range.
  const auto parse = [](const char* delay, const char* fill) {
    const nlohmann::json j = {{"ad_load_delay_seconds", {{"value", delay}}},
                              {"ad_fill_probability", {{"value", fill}}}};
    return AdKit::ConfigFromSettings(Settings::Parse(j.dump(), "test"));
  };
  EXPECT_DOUBLE_EQ(parse("2.5", "0.25").loadDelaySeconds, 2.5);
  EXPECT_DOUBLE_EQ(parse("2.5", "0.25").fillProbability, 0.25);
  // "soon" is not a number, so the delay falls back to its default of 1 s.
  EXPECT_DOUBLE_EQ(parse("soon", "1.5").loadDelaySeconds, 1);
  // A probability below 0 is replaced by the default 1, not clamped to 0.
  EXPECT_DOUBLE_EQ(parse("-1", "-0.1").fillProbability, 1);
  EXPECT_DOUBLE_EQ(AdKit::ConfigFromSettings(Settings()).loadDelaySeconds, 1);
}

namespace {

// Keeps the kit's public notices apart from the answers passed to the game's own callback, since
// the two can arrive at different pumps.
struct PushRun {
  std::vector<std::string> notices;
  std::vector<bool> answers;
};

// One start of the game: the registration as the game makes it, then the kit pumped once.
PushRun StartPush(PushKit& kit) {
  PushRun run;
  kit.Notices().Add([&](const PushNotice& n) {
    run.notices.push_back(n.what + (n.allowed ? (*n.allowed ? " true" : " false") : ""));
  });
  kit.StartInit("0d30c6a1-7fba-44fd-bc78-4ed971d4bd57");
  // Set before EndInit, which is where an automatic prompt would be raised. With that off, the
  // "asked" notice comes from the explicit prompt request below.
  kit.Settings({.autoPrompt = false, .inAppLaunchUrl = false});
  kit.EndInit();
  kit.PromptForPushNotificationsWithUserResponse([&](bool a) { run.answers.push_back(a); });
  kit.Pump();
  return run;
}

}  // namespace

TEST(PushKit, AsksOncePerInstallationAndRemembersTheAnswerInTheDataFolder) {
  // Both answers are tried because a remembered refusal must stay distinct from no answer at all.
  for (const bool allowed : {true, false}) {
    testing_support::TempDir dir;
    {
      // The inner scope destroys this kit before the next one opens the same folder, as a restart
      // of the game would.
      PushKit kit(dir.Path());
      PushRun first = StartPush(kit);
      EXPECT_THAT(first.notices, ElementsAre("init", "asked"));
      EXPECT_TRUE(kit.PromptPending());
      ASSERT_TRUE(kit.Answer(allowed));
      EXPECT_TRUE(first.answers.empty()) << "the answer arrives on the next pump, not inside Answer";
      kit.Pump();
      EXPECT_THAT(first.answers, ElementsAre(allowed));
      EXPECT_FALSE(kit.Answer(!allowed)) << "nothing is pending any more";
      kit.Notices().Clear();
    }
    PushKit again(dir.Path());
    PushRun second = StartPush(again);
    // The second start reports the stored answer in place of "asked", and the callback gets it
    // from the first pump with no prompt left open.
    EXPECT_THAT(second.notices, ElementsAre("init", std::string("answer ") + (allowed ? "true" : "false")));
    EXPECT_THAT(second.answers, ElementsAre(allowed));
    EXPECT_FALSE(again.PromptPending());
  }
}

TEST(PushKit, ADamagedAnswerFileAsksAgainAndNoFolderRemembersForTheRunOnly) {
  // Well-formed JSON that even holds an allowed value, but nested 100,000 arrays deep. It must be
  // treated as damaged rather than exhaust the stack of a recursive reader.
  const std::string deep = "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"allowed\": true}";
  for (const std::string& text : {std::string("{\"allowed\": \"perhaps\""), deep}) {
    testing_support::TempDir dir;
    std::ofstream(dir / std::string(PushKit::kFileName)) << text;
    PushKit damaged(dir.Path());
    // Tests that no answer is held, not that the answer is false. The message is cut to 40
    // characters because the nested text is huge.
    EXPECT_FALSE(damaged.RememberedAnswer()) << text.substr(0, 40);
    EXPECT_THAT(StartPush(damaged).notices, ElementsAre("init", "asked"));
  }

  PushKit memory{std::filesystem::path()};
  StartPush(memory);
  memory.Answer(true);
  // Read without another pump: the answer is remembered as soon as it is given, and only its
  // delivery to the callback waits.
  EXPECT_EQ(memory.RememberedAnswer(), std::optional<bool>(true));
  memory.Notices().Clear();
}

TEST(PushKit, TheAutomaticPromptAsksAtInitialisationUnlessTurnedOff) {
  PushKit kit{std::filesystem::path()};
  kit.StartInit("0d30c6a1-7fba-44fd-bc78-4ed971d4bd57");
  kit.EndInit();
  // No Settings call was made, so the default applies and EndInit alone opens the prompt, before
  // any pump.
  EXPECT_TRUE(kit.PromptPending());
  PushKit off{std::filesystem::path()};
  off.StartInit("0d30c6a1-7fba-44fd-bc78-4ed971d4bd57");
  off.Settings({.autoPrompt = false});
  off.EndInit();
  EXPECT_FALSE(off.PromptPending());
}
