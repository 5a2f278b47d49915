// The ad service over the simulated kit, driven frame by frame as the game drives it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "system/Log.h"
#include "kits/ServiceKits.h"
#include "system/Settings.h"
#include "support/TempDir.h"
#include "engine/World.h"
#include "services/AdKitBridge.h"
#include "services/VandrelAdsManager.h"
#include "support/Frames.h"

using testing_support::StepSeconds;

using namespace engine;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// A screen that offers a reward as every screen of the game does: its handler listed once,
// removing itself when it runs.
class RewardScreen : public Component {
 public:
  // Counts the grants this screen has received. OnReward is what raises it, so closing an
  // advertisement early leaves it as it was.
  int rewards = 0;
  int closedWithout = 0;

  // Removing before adding keeps one entry per list however often the screen offers. The
  // closed-without handler needs this too, because it does not take itself off when it runs. Both
  // handlers must be listed before ShowRewardedAd is called.
  void Offer() {
    VandrelAdsManager& ads = *VandrelAdsManager::instance;
    ads.OnUserEarnedReward.Remove<&RewardScreen::OnReward>(this);
    ads.OnUserEarnedReward.Add<&RewardScreen::OnReward>(this);
    ads.OnRewardedAdClosedWithoutReward.Remove<&RewardScreen::OnClosedWithout>(this);
    ads.OnRewardedAdClosedWithoutReward.Add<&RewardScreen::OnClosedWithout>(this);
    ads.ShowRewardedAd();
  }
  // Takes itself off the list first, so a later reward does not count for this screen until it
  // offers again.
  void OnReward() {
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&RewardScreen::OnReward>(this);
    ++rewards;
  }
  void OnClosedWithout() { ++closedWithout; }

 protected:
  // Both lists hold handlers bound to this object, so they must go before it does. The manager may
  // already be gone when the world is torn down, hence the check on instance.
  void OnDestroy() override {
    if (!VandrelAdsManager::instance) return;
    VandrelAdsManager::instance->OnUserEarnedReward.RemoveAllOf(this);
    VandrelAdsManager::instance->OnRewardedAdClosedWithoutReward.RemoveAllOf(this);
  }
};

constexpr const char* kInterstitial = "0123456789abcdef";
constexpr const char* kRewarded = "fedcba9876543210";
constexpr const char* kBanner = "00112233445566ff";

// Member order matters here: kits is built from the path of dir, and destruction runs in reverse,
// so the world goes before the kits it pumps and the directory goes last.
class AdServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetCapture(true);
    Log::ClearCapture();
    ServiceKits::SetCurrent(&kits);
    // Stepping the world is what drives the kit: it is pumped between frames, so a test only has
    // to call StepSeconds to let loads, rewards and closings arrive.
    world.betweenFrames().Add([this] { kits.Pump(world); });
    world.RegisterScene("Main", [](World&) {});
    world.RegisterScene("InGame", [](World&) {});
    // Flattens a notice into words, leaving out the parts it lacks: a failed interstitial load
    // with a delay of 8 s becomes "failed interstitial 8". The delay has to stay last, since
    // FailedDelays reads the final word.
    notices = AdKitBridge::Notices().Add([this](const AdNotice& n) {
      std::string line = n.what;
      if (!n.format.empty()) line += " " + n.format;
      if (n.delay) line += " " + std::to_string(std::lround(*n.delay));
      lines.push_back(line);
    });
    // Publisher calls go into the same list as the notices, so one ElementsAre can check the order
    // between the two sources.
    kits.publisherKit().Calls().Add([this](const PublisherKitCall& c) { lines.push_back("publisher " + c.call); });
  }
  // The notice list is reached through the class and outlives the fixture, so the callback that
  // captured this has to be removed. The current kits pointer is cleared because it points at a
  // member.
  void TearDown() override {
    AdKitBridge::Notices().Remove(notices);
    ServiceKits::SetCurrent(nullptr);
    Log::ClearCapture();
  }

  // Builds the ad object and a screen in one go. The bridge is added ahead of the manager and
  // before any time passes, so its key and unit ids are set when it starts.
  void Make(bool tester = false) {
    world.Build([&] {
      GameObject* object = world.CreateObject("VandrelAdsManager");
      bridge = object->AddComponent<AdKitBridge>();
      // Starts disabled so that enabling it is left to the manager: after Make the tests expect it
      // enabled in normal mode and still disabled in tester mode.
      bridge->SetEnabled(false);
      bridge->sdkKey = std::string(86, 'k');
      bridge->adUnitIdInterstatial = kInterstitial;
      bridge->adUnitIdRewarded = kRewarded;
      bridge->bannerAdUnitId = kBanner;
      manager = object->AddComponent<VandrelAdsManager>();
      manager->isTester = tester;
      screen = world.CreateObject("Screen")->AddComponent<RewardScreen>();
    });
  }
  // Made, initialised and both formats loaded (1 s of load delay).
  void MakeLoaded() {
    Make();
    StepSeconds(world, 1.2);
    ASSERT_TRUE(manager->IsRewardedAdReady());
    ASSERT_TRUE(manager->IsInterstitialReady());
    // Drops the start-up lines, so a test that begins here compares only what its own actions
    // caused.
    lines.clear();
  }
  // Returns the delays in the order the failures came. From "failed rewarded 16" it takes the text
  // after the last space and yields 16. A line starting with "failed " must end in a number,
  // because std::stod throws otherwise.
  std::vector<double> FailedDelays() const {
    std::vector<double> out;
    for (const auto& l : lines)
      if (l.rfind("failed ", 0) == 0) out.push_back(std::stod(l.substr(l.rfind(' ') + 1)));
    return out;
  }

  testing_support::TempDir dir;
  ServiceKits kits{dir.Path()};
  World world;
  CallbackToken notices;
  std::vector<std::string> lines;
  // These three pointers are null until Make runs.
  AdKitBridge* bridge = nullptr;
  VandrelAdsManager* manager = nullptr;
  RewardScreen* screen = nullptr;
};

}  // namespace

TEST_F(AdServiceTest, StartsInitialisesAndLoadsBothFormatsThenCreatesTheHiddenBanner) {
  Make();
  EXPECT_EQ(VandrelAdsManager::instance, manager);
  EXPECT_EQ(manager->adKit, bridge);
  EXPECT_TRUE(bridge->enabled());
  StepSeconds(world, 1.2);
  // Both loads are requested before either one completes, interstitial first.
  EXPECT_THAT(lines,
              ElementsAre("init", "load interstitial", "load rewarded", "loaded interstitial", "loaded rewarded"));
  ASSERT_EQ(kits.adKit().Banners().size(), 1u);
  EXPECT_EQ(kits.adKit().Banners()[0].adUnitId, kBanner);
  EXPECT_EQ(kits.adKit().Banners()[0].position, BannerPosition::BottomCenter);
  EXPECT_EQ(kits.adKit().Banners()[0].background, Color::White());
  EXPECT_FALSE(kits.adKit().Banners()[0].visible);
}

TEST_F(AdServiceTest, FailedLoadsBackOffOverOneSharedCounterAndRetryForEver) {
  // Set before Make so that the very first loads fail as well.
  kits.adKit().SetFillProbability(0);
  Make();
  // Both formats fail in turn; the delays follow the shared count of failures.
  StepSeconds(world, 400);
  const std::vector<double> delays = FailedDelays();
  // Guards the begin() + 9 below, which would run past the end of a shorter vector.
  ASSERT_GE(delays.size(), 9u);
  EXPECT_THAT(std::vector<double>(delays.begin(), delays.begin() + 9), ElementsAre(2, 4, 8, 16, 32, 64, 64, 64, 64));
  EXPECT_FALSE(manager->IsRewardedAdReady());

  // Fill comes back: the next loads fill and the counter starts again.
  kits.adKit().SetFillProbability(1);
  // Long enough for the longest wait of 64 s plus the 1 s load, whatever point of the back-off
  // each format had reached.
  StepSeconds(world, 70);
  EXPECT_TRUE(manager->IsRewardedAdReady());
  EXPECT_TRUE(manager->IsInterstitialReady());
  EXPECT_EQ(bridge->retryAttempt, 0);
}

TEST_F(AdServiceTest, TheRetryDelayDoublesFromTwoAndStopsAtSixtyFour) {
  // The delay is 2 to the power of the attempt, held at 64 from the sixth on: attempt 5 gives 32,
  // attempt 6 gives 64 and attempt 50 still gives 64.
  const std::vector<std::pair<int, double>> cases = {{1, 2},  {2, 4},  {3, 8},  {4, 16},
                                                     {5, 32}, {6, 64}, {7, 64}, {50, 64}};
  for (const auto& [attempt, delay] : cases) EXPECT_DOUBLE_EQ(AdKitBridge::RetryDelay(attempt), delay) << attempt;
}

TEST_F(AdServiceTest, ASuccessOfOneFormatResetsTheBackOffOfTheOther) {
  MakeLoaded();
  // The events are called directly, without the kit, so the count is exact. Three failures wait 2,
  // 4 and 8 s. The rewarded load then clears the shared counter, and the next interstitial failure
  // waits 2 s instead of 16.
  bridge->OnInterstitialFailedEvent(kInterstitial, kAdErrorNoFill);
  bridge->OnInterstitialFailedEvent(kInterstitial, kAdErrorNoFill);
  bridge->OnInterstitialFailedEvent(kInterstitial, kAdErrorNoFill);
  EXPECT_EQ(bridge->retryAttempt, 3);
  bridge->OnRewardedAdLoadedEvent(kRewarded);
  EXPECT_EQ(bridge->retryAttempt, 0);
  bridge->OnInterstitialFailedEvent(kInterstitial, kAdErrorNoFill);
  EXPECT_THAT(FailedDelays(), ElementsAre(2, 4, 8, 2));
}

TEST_F(AdServiceTest, ARewardedAdvertisementClosedEarlyGrantsNothingAndTheNextLoadFollowsHidden) {
  MakeLoaded();
  screen->Offer();
  // Two seconds into a 5 s advertisement, so closing it comes before the reward is due.
  StepSeconds(world, 2);
  ASSERT_TRUE(kits.adKit().IsShowing());
  ASSERT_TRUE(kits.adKit().Close());
  StepSeconds(world, 0.1);
  EXPECT_EQ(screen->rewards, 0);
  EXPECT_EQ(screen->closedWithout, 1);
  EXPECT_THAT(lines, ElementsAre("publisher RewardedShowing", "show rewarded", "shown rewarded", "hidden rewarded",
                                 "load rewarded"));
  // The handler stays listed and runs on the next granted reward.
  EXPECT_EQ(manager->OnUserEarnedReward.Count(), 1u);
  // The next load began in the step just after closing, so one more second covers its delay.
  StepSeconds(world, 1);
  EXPECT_TRUE(manager->IsRewardedAdReady());
}

TEST_F(AdServiceTest, ARewardedAdvertisementWatchedToTheEndRunsTheHandlerOnce) {
  MakeLoaded();
  screen->Offer();
  screen->Offer();  // asked twice before it shows: still listed once
  EXPECT_EQ(manager->OnUserEarnedReward.Count(), 1u);
  // 4.9 s stops just short of the end and the further 0.2 s crosses it, which pins the reward to
  // the 5 s mark.
  StepSeconds(world, 4.9);
  EXPECT_EQ(screen->rewards, 0) << "the reward comes at the end of the 5 s";
  StepSeconds(world, 0.2);
  EXPECT_EQ(screen->rewards, 1);
  EXPECT_EQ(screen->closedWithout, 0);
  EXPECT_EQ(manager->OnUserEarnedReward.Count(), 0u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "reward rewarded"), 1);
  // Compares only from the reward onwards: it must come before the hidden notice, and the new load
  // after it. If there were no reward, the range would be empty and the match would fail.
  const auto reward = std::find(lines.begin(), lines.end(), "reward rewarded");
  EXPECT_THAT(std::vector<std::string>(reward, lines.end()),
              ElementsAre("reward rewarded", "hidden rewarded", "load rewarded"));
}

TEST_F(AdServiceTest, FinishEndsTheAdvertisementAsWatched) {
  MakeLoaded();
  screen->Offer();
  StepSeconds(world, 0.5);
  // Finish grants the reward after half a second, where Close at that stage would end the
  // advertisement without one.
  ASSERT_TRUE(kits.adKit().Finish());
  StepSeconds(world, 0.1);
  EXPECT_EQ(screen->rewards, 1);
  EXPECT_FALSE(kits.adKit().IsShowing());
}

TEST_F(AdServiceTest, ShowingWhatIsNotLoadedShowsNothingStartsALoadAndRunsNoHandler) {
  kits.adKit().SetFillProbability(0);
  Make();
  StepSeconds(world, 1.2);
  // Clears the start-up loads and their failures, so the two load lines expected below can only
  // come from the two show requests.
  lines.clear();
  screen->Offer();
  manager->ShowInterstitial();
  StepSeconds(world, 0.5);
  EXPECT_FALSE(kits.adKit().IsShowing());
  EXPECT_THAT(lines, ElementsAre("load rewarded", "load interstitial"));
  EXPECT_EQ(screen->rewards + screen->closedWithout, 0);
  // The handler is still listed because neither a reward nor a closing has happened; it waits for
  // the next grant.
  EXPECT_EQ(manager->OnUserEarnedReward.Count(), 1u);
}

TEST_F(AdServiceTest, AnInterstitialSendsItsNoticeRunsItsListAfterClosingAndLoadsAgain) {
  MakeLoaded();
  int closedRuns = 0;
  manager->OnUserEarnedInterstatial.Add([&] { ++closedRuns; });
  manager->ShowInterstitial();
  StepSeconds(world, 0.5);
  // Refused at 0.5 s; after the next step the advertisement has been up for about 1.1 s and the
  // same call succeeds.
  EXPECT_FALSE(kits.adKit().Close()) << "an interstitial cannot be closed in its first second";
  StepSeconds(world, 0.6);
  EXPECT_TRUE(kits.adKit().Close());
  StepSeconds(world, 0.1);
  EXPECT_EQ(closedRuns, 1);
  EXPECT_THAT(lines, ElementsAre("publisher InterstitialShowing", "show interstitial", "shown interstitial",
                                 "hidden interstitial", "load interstitial"));
}

TEST_F(AdServiceTest, TheBannerShowsWhenAskedAndHidesWhenAnotherSceneLoads) {
  MakeLoaded();
  manager->ShowBanner();
  EXPECT_TRUE(kits.adKit().Banners().at(0).visible);
  EXPECT_EQ(Log::Captured().back().text, "Show Banner");
  // Loading "Main" leaves the banner up, while "InGame" takes it down, so a scene load alone is
  // not what hides it.
  world.LoadScene("Main");
  EXPECT_TRUE(kits.adKit().Banners().at(0).visible);
  world.LoadScene("InGame");
  EXPECT_FALSE(kits.adKit().Banners().at(0).visible);
}

TEST_F(AdServiceTest, TesterModeInitialisesNothingShowsNothingAndNothingIsReady) {
  Make(/*tester=*/true);
  StepSeconds(world, 2);
  EXPECT_EQ(manager->adKit, nullptr);
  EXPECT_FALSE(bridge->enabled());
  EXPECT_FALSE(kits.adKit().IsInitialized());
  screen->Offer();
  manager->ShowInterstitial();
  manager->ShowBanner();
  StepSeconds(world, 1);
  EXPECT_FALSE(manager->IsRewardedAdReady());
  EXPECT_FALSE(manager->IsInterstitialReady());
  EXPECT_FALSE(kits.adKit().IsShowing());
  // Publisher calls are recorded here too, so an empty list means that no showing was announced to
  // that kit either.
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(screen->rewards + screen->closedWithout, 0);
}

TEST_F(AdServiceTest, ARewardAfterTheScreenIsGoneReachesNothing) {
  MakeLoaded();
  screen->Offer();
  // The advertisement is still running at this point. Do not use screen after this; the checks go
  // through the manager and the kit.
  world.Destroy(&screen->gameObject());
  StepSeconds(world, 5.5);
  EXPECT_EQ(manager->OnUserEarnedReward.Count(), 0u);
  EXPECT_EQ(kits.adKit().IsShowing(), false);
}

TEST_F(AdServiceTest, TheGameBehindAnAdvertisementGetsNoTouches) {
  MakeLoaded();
  screen->Offer();
  world.input().QueueTouchDown({100, 100});
  StepSeconds(world, 0.1);
  EXPECT_EQ(world.input().TouchCount(), 0);
  kits.adKit().Close();
  StepSeconds(world, 0.1);
  world.input().QueueTouchDown({100, 100});
  world.Frame();
  // One touch and not two: the touch made during the advertisement was dropped, not kept for
  // later.
  EXPECT_EQ(world.input().TouchCount(), 1);
}

// One row replaces a single setting in an otherwise valid set; name only labels a failure.
struct SettingsCase {
  const char* name;
  const char* setting;
  std::string value;
  bool valid;
};

TEST(AdKitBridgeSettings, EachAccountValueMustBeInItsForm) {
  const std::string goodKey(86, 'a');
  // A key must have exactly 86 characters, and the second row reaches that as 60 + 12 + 14. The
  // unit ids take 16 lower-case hex digits.
  const SettingsCase cases[] = {
      {"all good", "ad_sdk_key", goodKey, true},
      {"key of every allowed character", "ad_sdk_key", std::string(60, 'Z') + "0123456789-_abcdefghijklmn", true},
      {"key too short", "ad_sdk_key", std::string(85, 'a'), false},
      {"key too long", "ad_sdk_key", std::string(87, 'a'), false},
      {"key with a dot", "ad_sdk_key", std::string(85, 'a') + ".", false},
      {"unit with upper case", "ad_unit_rewarded", "0123456789ABCDEF", false},
      {"unit of 15 digits", "ad_unit_interstitial", "0123456789abcde", false},
      {"unit not hex", "ad_unit_banner", "0123456789abcdeg", false},
      {"unit empty", "ad_unit_banner", "", false},
  };
  for (const auto& c : cases) {
    nlohmann::ordered_json j = {{"ad_sdk_key", {{"value", goodKey}, {"secret", true}}},
                                {"ad_unit_interstitial", {{"value", kInterstitial}}},
                                {"ad_unit_rewarded", {{"value", kRewarded}}},
                                {"ad_unit_banner", {{"value", kBanner}}}};
    // Only this value differs from a valid set, so a bad one must yield exactly one problem, and
    // that problem must name the setting.
    j[c.setting]["value"] = c.value;
    World world;
    AdKitBridge* bridge = world.CreateObject("Ads")->AddComponent<AdKitBridge>();
    const std::vector<std::string> problems = bridge->ApplySettings(Settings::Parse(j.dump(), "test"));
    if (c.valid) {
      EXPECT_TRUE(problems.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.name;
    EXPECT_NE(problems[0].find(c.setting), std::string::npos) << problems[0];
    // Searching for an empty string succeeds in any text, so the check would fail for an empty
    // value whatever the message said.
    if (!c.value.empty()) {
      EXPECT_EQ(problems[0].find(c.value), std::string::npos) << "the value must not be repeated";
    }
  }
}
