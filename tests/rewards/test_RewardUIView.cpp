// The reward track widget over the controller and the ad service: what it listens to, when its
// button is offered, and what a watched advertisement pays.

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cmath>

#include "RewardFixture.h"
#include "kits/AdKit.h"
#include "kits/ServiceKits.h"
#include "support/TempDir.h"
#include "rewards/RewardUIView.h"
#include "services/AdKitBridge.h"
#include "services/VandrelAdsManager.h"
#include "support/Frames.h"

using testing_support::StepSeconds;

using rewardtest::RewardFixture;
using rewardtest::TwoChests;

namespace {

// The kits outlive the world, whose objects hold handlers in their lists.
struct WithKits {
  // Declared before the kits, so the folder exists when they are built on its path and is removed
  // only after they are destroyed.
  testing_support::TempDir dir;
  engine::ServiceKits kits{dir.Path()};
  WithKits() { engine::ServiceKits::SetCurrent(&kits); }
  ~WithKits() { engine::ServiceKits::SetCurrent(nullptr); }
};

// The order of the bases matters: WithKits is built first and destroyed last, so the kits are
// current before the fixture builds its world and remain until that world is gone.
struct TrackWidget : WithKits, RewardFixture {
  VandrelAdsManager* ads = nullptr;
  RewardUIView* view = nullptr;
  engine::Button* button = nullptr;
  engine::Image* fill = nullptr;
  engine::Text* count = nullptr;

  explicit TrackWidget(int countLevel = 3) : RewardFixture(TwoChests(countLevel)) {
    // Set before the ad objects exist, so that the first load cannot fail by chance.
    kits.adKit().SetFillProbability(1);
    // Pumps the kits between frames, so their events reach the game only while the world is
    // stepped; a test must step after Finish or Close before it checks the result.
    world.betweenFrames().Add([this] { kits.Pump(world); });
    world.Build([&] {
      engine::GameObject* o = world.CreateObject("VandrelAdsManager");
      auto* bridge = o->AddComponent<AdKitBridge>();
      bridge->sdkKey = std::string(86, 'k');
      bridge->adUnitIdInterstatial = "1234567890abcdef";
      bridge->adUnitIdRewarded = "fedcba0987654321";
      bridge->bannerAdUnitId = "00112233445566aa";
      ads = o->AddComponent<VandrelAdsManager>();
      engine::GameObject* widget = world.CreateObject("RewardUIView");
      button = world.CreateObject("GetRewardButton")->AddComponent<engine::Button>();
      fill = world.CreateObject("FillAmountImage")->AddComponent<engine::Image>();
      count = world.CreateObject("CurrentAmountText")->AddComponent<engine::Text>();
      view = widget->AddComponent<RewardUIView>();
      view->getRewardButton = button;
      view->fillAmountImage = fill;
      view->currentAmountText = count;
    });
    StepSeconds(world, 1.2);  // initialised, a rewarded advertisement loaded
  }
  bool Offered() const { return button->gameObject().activeSelf(); }
  void Click() {
    // A failed ASSERT here leaves only Click, not the test that called it, so the caller's later
    // checks still run.
    ASSERT_TRUE(button->Press());
    StepSeconds(world, 0.05);
  }
  bool Listens() const {
    return controller->OnIncreaseFillAmount.Contains<&RewardUIView::OnIncreaseFillLevel>(view) &&
           controller->OnPassSuccessfull.Contains<&RewardUIView::ResetUI>(view) &&
           controller->OnReadyToRewarded.Contains<&RewardUIView::ReadyToRewarded>(view);
  }
};

}  // namespace

TEST(RewardUIView, ListensToTheControllersThreeNoticesWhileItLives) {
  TrackWidget w;
  EXPECT_TRUE(w.Listens());
  w.world.Destroy(&w.view->gameObject());
  // The handlers are looked for only after a step, once the destruction has been carried out.
  // Nothing else in this fixture subscribes to these notices, so empty lists mean the widget
  // removed its own.
  StepSeconds(w.world, 0.05);
  EXPECT_TRUE(w.controller->OnIncreaseFillAmount.Empty());
  EXPECT_TRUE(w.controller->OnPassSuccessfull.Empty());
  EXPECT_TRUE(w.controller->OnReadyToRewarded.Empty());
}

TEST(RewardUIView, AWatchedAdvertisementCountsAPassAndTheButtonComesBack) {
  TrackWidget w;
  ASSERT_TRUE(w.Offered());
  w.Click();
  EXPECT_FALSE(w.Offered()) << "hidden while the advertisement runs";
  ASSERT_TRUE(w.kits.adKit().IsShowing());
  w.kits.adKit().Finish();
  StepSeconds(w.world, 0.7);  // the reward, then the bar's tween
  EXPECT_TRUE(w.Offered());
  EXPECT_EQ(w.store->GetInt("CurrentFillAmount"), 1);
  EXPECT_EQ(w.count->text, "1");
  // One pass of three fills a third of the bar; the tolerance allows for rounding in the tween.
  EXPECT_NEAR(w.fill->fillAmount(), 1.0f / 3.0f, 1e-3f);
  EXPECT_TRUE(w.ads->OnUserEarnedReward.Empty()) << "the widget's handler is gone after its reward";
}

TEST(RewardUIView, AnAdvertisementClosedEarlyCountsNothingAndOffersTheButtonAgain) {
  TrackWidget w;
  w.Click();
  ASSERT_TRUE(w.kits.adKit().IsShowing());
  w.kits.adKit().Close(true);
  StepSeconds(w.world, 0.1);
  EXPECT_TRUE(w.Offered());
  EXPECT_FALSE(w.store->HasKey("CurrentFillAmount"));
  // Both handlers must go, or a later advertisement could count a pass for this closed one as
  // well.
  EXPECT_TRUE(w.ads->OnUserEarnedReward.Empty());
  EXPECT_TRUE(w.ads->OnRewardedAdClosedWithoutReward.Empty());
}

TEST(RewardUIView, NoAdvertisementReadyKeepsTheButtonOffered) {
  TrackWidget w;
  // The advertisement loaded during setup is still there and serves the first click; only loads
  // after this line fail, which leaves the second click with nothing to show.
  w.kits.adKit().SetFillProbability(0);
  w.Click();  // takes the loaded one
  w.kits.adKit().Finish();
  StepSeconds(w.world, 0.1);
  w.Click();  // nothing loaded now
  EXPECT_TRUE(w.Offered());
  EXPECT_FALSE(w.kits.adKit().IsShowing());
}

TEST(RewardUIView, ACompletedTrackPaysTheEntryAtTheIndexInTheSameTransactionAsTheStep) {
  TrackWidget w(1);
  w.store->SetInt("CurrentIndexReward", 3);      // 300 gold
  std::map<std::string, std::uint64_t> savedIn;  // key -> the transaction that saved it
  // Added after the index is set up, so that write is not recorded. A key saved more than once
  // keeps its last transaction.
  const auto token = w.store->Changes().Add([&](const engine::PrefsChange& c) { savedIn[c.key] = c.transaction; });
  w.Click();
  w.kits.adKit().Finish();
  StepSeconds(w.world, 0.7);
  // The handler refers to savedIn, which is destroyed before the widget and its store, so it must
  // not stay in the list.
  w.store->Changes().Remove(token);
  EXPECT_EQ(w.Gold(), 300);
  EXPECT_EQ(w.store->GetInt("CurrentIndexReward"), 4);
  // These checks must come before the comparison: operator[] inserts 0 for a missing key, so two
  // absent keys would compare as equal.
  ASSERT_TRUE(savedIn.contains("Gold"));
  ASSERT_TRUE(savedIn.contains("CurrentIndexReward"));
  EXPECT_EQ(savedIn["Gold"], savedIn["CurrentIndexReward"]) << "the payout and the track's step commit together";
  EXPECT_EQ(w.count->text, "0") << "a completed track starts again";
  EXPECT_TRUE(w.Offered());
}
