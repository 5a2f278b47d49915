// After a level: the offer chain, the unlock offer, the skips, the way back to the menu and the
// best reward chest, over the real level scene and the simulated ad kit.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "OfferRun.h"
#include "RunBendshot.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "level/BalloonInGameManager.h"
#include "level/SurpiseBoxUI.h"
#include "engine/Text.h"
#include "rewards/BestRewardUIScript.h"
#include "services/AdKitBridge.h"
#include "rewards/VandrelRewardController.h"
#include "services/VandrelAdsManager.h"
#include "services/VandrelAnalyticsHelper.h"
#include "support/Frames.h"

using testing_support::StepSeconds;

using scenario::OfferRun;

namespace {

// --- the chain after a win ---

enum class KeyOffer { NotShown, Declined, Watched, OkWithoutAd, ClosedEarlyThenDeclined };

struct ChainCase {
  const char* name;
  int level;     // --level: the level won (CurrentLevel + 1 is stored at the win)
  int balloons;  // held before the level
  bool keyCollected;
  KeyOffer key;
  int boxFrom, boxTo;  // the surprise box's percent before and after
  const char* ending;  // what shows once the box is done
};

class Chain : public testing::TestWithParam<ChainCase> {};

TEST_P(Chain, LeadsThroughTheOffersInOrder) {
  const ChainCase& c = GetParam();
  OfferRun r(c.level, c.key == KeyOffer::OkWithoutAd ? 0 : 1);
  if (c.balloons > 0) r.store().SetInt("CountBalloon", c.balloons);
  StepSeconds(r.world(), 1.2);  // the advertisements load
  r.level().isCollectKey = c.keyCollected;
  r.Win();
  EXPECT_EQ(r.store().GetInt("CurrentLevel"), c.level + 1);
  EXPECT_FALSE(r.Shown("WinPanel"));
  int balloons = c.balloons;
  if (c.key == KeyOffer::NotShown) {
    EXPECT_FALSE(r.Shown("CollectMissedUI"));
  } else {
    ASSERT_TRUE(r.Shown("CollectMissedUI"));
    EXPECT_FALSE(r.Shown("SurpiseBoxUI"));
    switch (c.key) {
      case KeyOffer::Declined:
        r.Press("CollectMissedButtonCancle");
        break;
      case KeyOffer::OkWithoutAd:
        r.Press("CollectMissedButtonOk");
        break;
      case KeyOffer::Watched:
        r.Press("CollectMissedButtonOk");
        EXPECT_FALSE(r.Shown("SurpiseBoxUI"));  // not while the advertisement runs
        r.Watch();
        balloons = std::min(balloons + 1, 3);
        break;
      case KeyOffer::ClosedEarlyThenDeclined:
        r.Press("CollectMissedButtonOk");
        r.CloseEarly();
        ASSERT_TRUE(r.Shown("CollectMissedUI")) << "the offer is asked again";
        r.Press("CollectMissedButtonCancle");
        break;
      case KeyOffer::NotShown:
        break;
    }
    EXPECT_FALSE(r.Shown("CollectMissedUI"));
  }
  ASSERT_TRUE(r.Shown("SurpiseBoxUI"));
  EXPECT_EQ(BalloonInGameManager::instance->countBalloon, balloons);
  auto* box = r.world().Find("SurpiseBoxUI")->GetComponent<SurpiseBoxUI>();
  EXPECT_TRUE(r.Logged("Surprise box: " + std::to_string(c.boxFrom) + " % -> " + std::to_string(c.boxTo) + " %"));
  StepSeconds(r.world(), 1.2);
  EXPECT_EQ(box->percent(), c.boxTo);
  StepSeconds(r.world(), 1);
  EXPECT_TRUE(r.Shown(c.ending)) << c.ending;
  EXPECT_FALSE(r.Shown("SurpiseBoxUI") && std::string(c.ending) != "UnLuckUI");
}

INSTANTIATE_TEST_SUITE_P(
    AfterAWin, Chain,
    testing::Values(
        ChainCase{"NoKeyDeclined", 2, 0, false, KeyOffer::Declined, 60, 80, "WinPanel"},
        ChainCase{"NoKeyWatchedGivesABalloon", 2, 1, false, KeyOffer::Watched, 60, 80, "WinPanel"},
        ChainCase{"NoKeyWatchedThirdBalloonOpensTheChest", 6, 2, false, KeyOffer::Watched, 40, 60, "BestRewardUI"},
        ChainCase{"OkWithNoAdReadyLeadsOn", 2, 0, false, KeyOffer::OkWithoutAd, 60, 80, "WinPanel"},
        ChainCase{"AdClosedEarlyAsksAgain", 2, 0, false, KeyOffer::ClosedEarlyThenDeclined, 60, 80, "WinPanel"},
        ChainCase{"KeyCollectedOpensTheBox", 5, 0, true, KeyOffer::NotShown, 20, 40, "WinPanel"},
        ChainCase{"KeyCollectedThreeBalloons", 5, 3, true, KeyOffer::NotShown, 20, 40, "BestRewardUI"},
        ChainCase{"GiftLevelFillsAndOffersTheUnlock", 3, 0, true, KeyOffer::NotShown, 80, 100, "UnLuckUI"},
        ChainCase{"GiftLevelAfterTheKeyOffer", 3, 2, false, KeyOffer::Declined, 80, 100, "UnLuckUI"}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

TEST(Chain, ALossOffersNothing) {
  OfferRun r(2);
  StepSeconds(r.world(), 0.1);
  for (int k = 0; k < r.level().levelLength; ++k) {
    r.level().AiWin();
    StepSeconds(r.world(), 1.05);
  }
  EXPECT_TRUE(r.Shown("LosePanel"));
  for (const char* name : {"CollectMissedUI", "SurpiseBoxUI", "UnLuckUI", "BestRewardUI", "WinPanel"})
    EXPECT_FALSE(r.Shown(name)) << name;
  EXPECT_EQ(r.store().GetInt("CurrentLevel"), 2);
}

// --- the unlock offer ---

std::string Message(OfferRun& r) { return r.world().Find("UnLuckTextMessge")->GetComponent<engine::Text>()->text; }

// Level 4 (a gift level) reached with `balloons` held: the unlock offer is open.
void OpenUnlockOffer(OfferRun& r, int balloons) {
  if (balloons > 0) r.store().SetInt("CountBalloon", balloons);
  StepSeconds(r.world(), 1.2);
  r.level().isCollectKey = true;
  r.Win();
  StepSeconds(r.world(), 1.2);
  ASSERT_TRUE(r.Shown("UnLuckUI"));
}

TEST(UnlockOffer, CountsDownOneVideoAtATimeThenSelectEquips) {
  OfferRun r(3);
  OpenUnlockOffer(r, 2);
  // The first blueprint item of the catalog: skin7, three pieces.
  EXPECT_EQ(r.level().virtualItem.ItemID, "skin7");
  for (int left : {3, 2, 1}) {
    EXPECT_EQ(Message(r), "Watch " + std::to_string(left) + " Video \r\nto unlock new skin");
    EXPECT_FALSE(r.Shown("SelectButton"));
    StepSeconds(r.world(), 1.1);  // the next advertisement loads
    r.Press("UnLuckButtonOk");
    EXPECT_FALSE(r.Shown("UnLuckUI"));
    r.Watch();
    ASSERT_TRUE(r.Shown("UnLuckUI"));
  }
  EXPECT_EQ(Message(r), "Skin has been unlocked");
  EXPECT_FALSE(r.Shown("UnLuckButtonOk"));
  EXPECT_TRUE(r.Shown("SelectButton"));
  EXPECT_TRUE(GameManager::Player->IsOwned("skin7"));
  r.Press("SelectButton");
  EXPECT_EQ(GameManager::Player->GetCurrantPlayer().ItemID, "skin7");
  StepSeconds(r.world(), 0.05);
  // Two balloons: straight to the menu, with no win panel and no "ComeFromGame".
  EXPECT_EQ(r.world().activeSceneName(), "Main");
  EXPECT_FALSE(r.Wrote("ComeFromGame=1"));
}

// A quit right after the reward must not lose the piece: it is saved while the reward is handled,
// and the last piece and the item it completes are saved in one transaction.
TEST(UnlockOffer, AWatchedPieceIsSavedWithTheRewardAndTheLastOneWithItsItem) {
  OfferRun r(3);
  OpenUnlockOffer(r, 2);
  std::vector<engine::PrefsChange> saves;
  const auto token = r.store().Changes().Add([&](const engine::PrefsChange& c) {
    if (c.key == "ItemBlueprint" || c.key == "ItemPlayer") saves.push_back(c);
  });
  bool rewarded = false;
  const auto rewardToken = AdKitBridge::Notices().Add([&](const AdNotice& n) { rewarded |= n.what == "reward"; });
  const auto& pieces = r.level().virtualItem.Blueprint;
  ASSERT_EQ(pieces.size(), 3u);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    StepSeconds(r.world(), 1.1);  // the next advertisement loads
    r.Press("UnLuckButtonOk");
    StepSeconds(r.world(), 0.05);
    rewarded = false;
    r.Kit().Finish();
    for (int frame = 0; frame < 10 && !rewarded; ++frame) r.world().Frame();
    ASSERT_TRUE(rewarded);
    // No frame after the reward's.
    EXPECT_TRUE(GameManager::Player->IsOwnedBlueprint(pieces[k].BlueprintId)) << "piece " << k;
    const auto blueprintSaves =
        std::count_if(saves.begin(), saves.end(), [](const auto& c) { return c.key == "ItemBlueprint"; });
    EXPECT_EQ(blueprintSaves, static_cast<long>(k + 1)) << "piece " << k;
    StepSeconds(r.world(), 0.1);
    EXPECT_EQ(std::count_if(saves.begin(), saves.end(), [](const auto& c) { return c.key == "ItemBlueprint"; }),
              blueprintSaves)
        << "one piece per reward";
  }
  ASSERT_EQ(saves.size(), 4u);
  EXPECT_EQ(saves[2].key, "ItemBlueprint");
  EXPECT_EQ(saves[3].key, "ItemPlayer");
  EXPECT_EQ(saves[2].transaction, saves[3].transaction) << "the last piece and its item together";
  EXPECT_NE(saves[1].transaction, saves[2].transaction);
  EXPECT_TRUE(GameManager::Player->IsOwned("skin7"));
  EXPECT_TRUE(r.Shown("SelectButton"));
  AdKitBridge::Notices().Remove(rewardToken);
  r.store().Changes().Remove(token);
}

TEST(UnlockOffer, CancelWithTwoBalloonsLoadsTheMenuDirectly) {
  OfferRun r(3);
  OpenUnlockOffer(r, 2);
  r.Press("UnLuckButtonCancle");
  StepSeconds(r.world(), 0.05);
  EXPECT_EQ(r.world().activeSceneName(), "Main");
  EXPECT_FALSE(r.Wrote("ComeFromGame=1"));
}

TEST(UnlockOffer, CancelWithThreeBalloonsOpensTheChest) {
  OfferRun r(3);
  OpenUnlockOffer(r, 3);
  r.Press("UnLuckButtonExit");
  EXPECT_FALSE(r.Shown("SurpiseBoxUI"));
  EXPECT_TRUE(r.Shown("BestRewardUI"));
}

TEST(UnlockOffer, NoAdvertisementReadyShowsTheSameDialog) {
  OfferRun r(3, 0);
  OpenUnlockOffer(r, 0);
  r.Press("UnLuckButtonOk");
  EXPECT_TRUE(r.Shown("UnLuckUI"));
  EXPECT_EQ(Message(r), "Watch 3 Video \r\nto unlock new skin");
}

TEST(UnlockOffer, AnAdvertisementClosedEarlyAsksAgain) {
  OfferRun r(3);
  OpenUnlockOffer(r, 0);
  r.Press("UnLuckButtonOk");
  r.CloseEarly();
  EXPECT_TRUE(r.Shown("UnLuckUI"));
  EXPECT_EQ(Message(r), "Watch 3 Video \r\nto unlock new skin");
  EXPECT_FALSE(GameManager::Player->IsOwnedBlueprint(r.level().virtualItem.Blueprint[0].BlueprintId));
}

// --- skips and the way back ---

TEST(StageSkip, FromTheThirdFailedShotAWatchedSkipScoresTheStage) {
  OfferRun r(2);
  StepSeconds(r.world(), 1.2);
  // What three failed shots do (the contacts count them).
  r.level().countFailedShot = 3;
  r.level().skipButton->gameObject().SetActive(true);
  r.Press("SkipButton");
  EXPECT_FALSE(r.Shown("SkipButton"));
  r.Watch();
  EXPECT_EQ(r.level().playerScore, 1);
  EXPECT_EQ(r.level().countFailedShot, 0);
  StepSeconds(r.world(), 1.05);
  EXPECT_EQ(r.level().PlayerMovingToNextPoint, false);  // on stage 2 now
}

TEST(LevelSkip, AfterALossSkipsToTheNextLevel) {
  OfferRun r(7);
  StepSeconds(r.world(), 1.2);
  for (int k = 0; k < r.level().levelLength; ++k) {
    r.level().AiWin();
    StepSeconds(r.world(), 1.05);
  }
  r.Press("ButtonSkipLevel");
  r.Watch();
  StepSeconds(r.world(), 0.05);
  EXPECT_TRUE(r.Sent("V2_AdReward"));
  EXPECT_TRUE(r.Sent("V2_SkipLevel_7"));
  EXPECT_TRUE(r.Wrote("CurrentLevel=8"));
  EXPECT_EQ(r.world().activeSceneName(), "Main");
}

struct MenuCase {
  int seconds;
  bool interstitial;
};
class BackToMenu : public testing::TestWithParam<MenuCase> {};

TEST_P(BackToMenu, ShowsAnInterstitialOnlyAfterMoreThanFortySeconds) {
  OfferRun r(2);
  StepSeconds(r.world(), 1.2);
  r.level().isCollectKey = true;
  r.Win();
  StepSeconds(r.world(), 2.5);
  ASSERT_TRUE(r.Shown("WinPanel"));
  VandrelAnalyticsHelper::instance->DurationInGameAds = GetParam().seconds;
  r.Press("ButtonGoMainMenu");
  EXPECT_TRUE(r.Wrote("ComeFromGame=1"));
  EXPECT_EQ(r.Sent("V2_AdInterstitial"), GetParam().interstitial);
  EXPECT_EQ(VandrelAnalyticsHelper::instance->DurationInGameAds, GetParam().interstitial ? 0 : GetParam().seconds);
  StepSeconds(r.world(), 0.05);
  EXPECT_EQ(r.Kit().IsShowing(), GetParam().interstitial);
  EXPECT_EQ(r.world().activeSceneName(), "Main");
}

INSTANTIATE_TEST_SUITE_P(Timer, BackToMenu, testing::Values(MenuCase{40, false}, MenuCase{41, true}));

TEST(HandlerHygiene, ARewardAfterTheLevelWasLeftReachesNothing) {
  OfferRun r(2);
  StepSeconds(r.world(), 1.2);
  r.level().skipButton->gameObject().SetActive(true);
  r.Press("SkipButton");
  ASSERT_TRUE(
      VandrelAdsManager::instance->OnUserEarnedReward.Contains<&GameManger::SkipStageByAds>(GameManger::instance));
  r.level().ButtonGoMainMenu();
  StepSeconds(r.world(), 0.05);
  ASSERT_EQ(r.world().activeSceneName(), "Main");
  EXPECT_EQ(GameManger::instance, nullptr);
  EXPECT_TRUE(VandrelAdsManager::instance->OnUserEarnedReward.Empty());
  EXPECT_TRUE(VandrelAdsManager::instance->OnRewardedAdClosedWithoutReward.Empty());
  r.log.clear();
  r.Watch();  // the reward comes now: nothing is left to run it (the sanitizer would see a stale call)
  EXPECT_FALSE(r.Logged("Skip stage."));
}

// --- the best reward chest, with the packaged reward list (chests of six) ---

BestRewardUIScript& Chest(OfferRun& r) { return *r.level().bestRewardUI; }

int OpenedKeys(OfferRun& r) {
  int n = 0;
  for (const auto& e : VandrelRewardController::instance->reward) n += r.store().HasKey(e->OpenedKey()) ? 1 : 0;
  return n;
}

void ShowChest(OfferRun& r) {
  StepSeconds(r.world(), 1.2);
  Chest(r).gameObject().SetActive(true);
}

std::string UnlockText(OfferRun& r) { return r.world().Find("UnlockText")->GetComponent<engine::Text>()->text; }

TEST(BestReward, UnlocksComeFromTheStoredBalloons) {
  struct Case {
    int stored;  // -1: no key
    int unlocks;
  };
  for (const Case c : {Case{5, 3}, Case{3, 3}, Case{2, 2}, Case{-1, 0}}) {
    OfferRun r(2);
    if (c.stored >= 0) r.store().SetInt("CountBalloon", c.stored);
    ShowChest(r);
    EXPECT_EQ(Chest(r).countUnLock, c.unlocks) << c.stored;
    EXPECT_EQ(UnlockText(r), "Unlock " + std::to_string(c.unlocks) + "/3");
    EXPECT_EQ(r.Shown("UnLockButton"), c.unlocks > 0);
  }
}

TEST(BestReward, ThreeUnlocksOpenAndPayThreeSlotsThenOfferThreeMore) {
  OfferRun r(2);
  r.store().SetInt("CountBalloon", 3);
  ShowChest(r);
  const int goldBefore = GameManager::Player->Gold;
  const auto itemsBefore = GameManager::Player->Items.size();
  for (int k = 0; k < 3; ++k) {
    r.Press("UnLockButton");
    // Decided and paid at the press, with the balloon it costs.
    EXPECT_EQ(OpenedKeys(r), k + 1);
    EXPECT_EQ(r.store().GetInt("CountBalloon"), 2 - k);
    EXPECT_FALSE(r.world().Find("UnLockButton") &&
                 r.world().Find("UnLockButton")->GetComponent<engine::Button>()->interactable);
    StepSeconds(r.world(), 1.5);
  }
  int gold = 0;
  std::size_t items = 0;
  for (const auto& e : VandrelRewardController::instance->reward)
    if (r.store().HasKey(e->OpenedKey())) {
      EXPECT_EQ(e->Id, 1);
      if (e->IsItem()) {
        ++items;
        EXPECT_TRUE(GameManager::Player->IsOwned(std::string(*MetaData::ToName(e->VI))));
      } else {
        gold += e->Value;
      }
    }
  EXPECT_EQ(GameManager::Player->Gold, goldBefore + gold);
  EXPECT_EQ(GameManager::Player->Items.size(), itemsBefore + items);
  int open = 0;
  for (const auto& slot : Chest(r).rewardList) open += slot->isOpen ? 1 : 0;
  EXPECT_EQ(open, 3);
  EXPECT_FALSE(r.Shown("UnLockButton"));
  EXPECT_TRUE(r.Shown("AddMoreButton"));
  r.Press("AddMoreButton");
  r.Watch();
  EXPECT_EQ(Chest(r).countUnLock, 3);
  EXPECT_TRUE(r.Shown("UnLockButton"));
  EXPECT_FALSE(r.store().HasKey("CountBalloon") && r.store().GetInt("CountBalloon") > 0);
  // The leave button asked for before the advertisement must not turn up while unlocks are left.
  StepSeconds(r.world(), 1);
  EXPECT_TRUE(r.Shown("UnLockButton"));
  EXPECT_FALSE(r.Shown("NothanksButton"));
}

TEST(BestReward, AFullChestStaysThenTheNextComesUp) {
  OfferRun r(2);
  r.store().SetInt("CountBalloon", 1);
  StepSeconds(r.world(), 0.05);
  // Chest 1 with one slot left.
  const auto& list = VandrelRewardController::instance->reward;
  for (int k = 0; k < 5; ++k) r.store().SetString(list[static_cast<std::size_t>(k)]->OpenedKey(), "1");
  VandrelRewardController::instance->SetOnRewardData();
  ShowChest(r);
  r.Press("UnLockButton");
  // The last slot is decided at the press: from then on, three more unlocks would buy nothing.
  for (int frame = 0; frame < 90; ++frame) {
    ASSERT_FALSE(r.Shown("AddMoreButton")) << "frame " << frame << " of the highlight";
    StepSeconds(r.world(), 1.0 / 60);
  }
  EXPECT_TRUE(Chest(r).CheckIfAllOpen());
  EXPECT_EQ(Chest(r).rewardList[0]->balloonReward->Id, 1);
  EXPECT_FALSE(r.Shown("AddMoreButton"));
  StepSeconds(r.world(), 0.6);
  EXPECT_TRUE(r.Shown("NothanksButton"));
  r.Press("NothanksButton");
  EXPECT_TRUE(r.Shown("WinPanel"));
  EXPECT_FALSE(r.Shown("BestRewardUI"));
  Chest(r).gameObject().SetActive(true);  // the next visit
  EXPECT_EQ(Chest(r).rewardList[0]->balloonReward->Id, 2);
}

// Left during the highlight of chest 1's last slot: the next visit's chest 2, whose one closed
// slot sits in that same place, still offers its unlock.
TEST(BestReward, LeavingDuringTheHighlightLeavesNoSlotMarkedAsOpening) {
  OfferRun r(2);
  r.store().SetInt("CountBalloon", 2);
  StepSeconds(r.world(), 0.05);
  const auto& list = VandrelRewardController::instance->reward;
  ASSERT_GE(list.size(), 12u);
  for (std::size_t k = 0; k < 11; ++k)
    if (k != 5) r.store().SetString(list[k]->OpenedKey(), "1");
  VandrelRewardController::instance->SetOnRewardData();
  ShowChest(r);
  r.Press("UnLockButton");  // chest 1's last slot
  r.Press("CloseButton");
  ASSERT_TRUE(r.Shown("WinPanel"));
  Chest(r).gameObject().SetActive(true);
  EXPECT_EQ(Chest(r).rewardList[0]->balloonReward->Id, 2);
  EXPECT_EQ(Chest(r).countUnLock, 1);
  EXPECT_TRUE(r.Shown("UnLockButton"));
}

TEST(BestReward, EveryChestOpenShowsChestOneAndSpendsNothing) {
  OfferRun r(2);
  r.store().SetInt("CountBalloon", 3);
  StepSeconds(r.world(), 0.05);
  for (const auto& e : VandrelRewardController::instance->reward) r.store().SetString(e->OpenedKey(), "1");
  VandrelRewardController::instance->SetOnRewardData();
  const int gold = GameManager::Player->Gold;
  ShowChest(r);
  EXPECT_EQ(Chest(r).rewardList[0]->balloonReward->Id, 1);
  EXPECT_TRUE(Chest(r).CheckIfAllOpen());
  // Nothing to open: no unlock offered, the way on is.
  EXPECT_FALSE(r.Shown("UnLockButton"));
  Chest(r).UnLockOnClick();
  EXPECT_FALSE(Chest(r).Highlighting());
  EXPECT_EQ(r.store().GetInt("CountBalloon"), 3);
  EXPECT_EQ(GameManager::Player->Gold, gold);
  StepSeconds(r.world(), 0.6);
  EXPECT_TRUE(r.Shown("NothanksButton"));
}

// Opened slots, unused extra unlocks and balloons held: what the chest owes and has paid.
int ChestTotal(OfferRun& r) {
  return OpenedKeys(r) + r.store().GetInt("ChestExtraUnlocks", 0) + std::max(r.store().GetInt("CountBalloon", 0), 0);
}

// Three balloons spent, then three more unlocks for an advertisement: those are kept in the
// store until used, so a quit at any frame neither loses nor doubles one, and the next visit
// offers what is left.
TEST(BestReward, ExtraUnlocksAreKeptUntilUsedAndComeBackOnTheNextVisit) {
  OfferRun r(2);
  r.store().SetInt("CountBalloon", 3);
  ShowChest(r);
  for (int k = 0; k < 3; ++k) {
    r.Press("UnLockButton");
    StepSeconds(r.world(), 1.5);
  }
  ASSERT_EQ(ChestTotal(r), 3);
  r.Press("AddMoreButton");
  r.Watch();
  EXPECT_EQ(r.store().GetInt("ChestExtraUnlocks", 0), 3);
  EXPECT_EQ(ChestTotal(r), 6);
  r.Press("UnLockButton");
  // What the store holds after any frame is what a quit then leaves.
  for (int frame = 0; frame < 90; ++frame) {
    ASSERT_EQ(ChestTotal(r), 6) << "frame " << frame;
    StepSeconds(r.world(), 1.0 / 60);
  }
  EXPECT_EQ(OpenedKeys(r), 4);
  EXPECT_EQ(r.store().GetInt("ChestExtraUnlocks", 0), 2);

  Chest(r).gameObject().SetActive(false);  // left; the next visit finds two unlocks
  Chest(r).gameObject().SetActive(true);
  EXPECT_EQ(Chest(r).countUnLock, 2);
  EXPECT_EQ(UnlockText(r), "Unlock 2/3");
  EXPECT_TRUE(r.Shown("UnLockButton"));
  for (int k = 0; k < 2; ++k) {
    r.Press("UnLockButton");
    StepSeconds(r.world(), 1.5);
  }
  EXPECT_EQ(OpenedKeys(r), 6);
  EXPECT_FALSE(r.store().HasKey("ChestExtraUnlocks")) << "used up";
  EXPECT_EQ(ChestTotal(r), 6);
}

// Extra unlocks left from an earlier visit come on top of three new balloons; the balloons go first.
TEST(BestReward, LeftoverExtraUnlocksAddToTheBalloonsAndAreSpentLast) {
  OfferRun r(2);
  r.store().SetInt("CountBalloon", 3);
  r.store().SetInt("ChestExtraUnlocks", 2);
  ShowChest(r);
  EXPECT_EQ(Chest(r).countUnLock, 5);
  EXPECT_EQ(UnlockText(r), "Unlock 5/5");
  struct After {
    int balloons, extras;
  };
  for (const After a : {After{2, 2}, After{1, 2}, After{0, 2}, After{0, 1}, After{0, 0}}) {
    r.Press("UnLockButton");
    EXPECT_EQ(r.store().GetInt("CountBalloon", 0), a.balloons);
    EXPECT_EQ(r.store().GetInt("ChestExtraUnlocks", 0), a.extras);
    StepSeconds(r.world(), 1.5);
  }
  EXPECT_EQ(OpenedKeys(r), 5);
  EXPECT_EQ(UnlockText(r), "Unlock 0/5");
}

// A stored count of extra unlocks that no visit could have left is read as at most three.
TEST(BestReward, AnImpossibleStoredExtraCountGivesAtMostThreeUnlocks) {
  for (const int stored : {-4, 1000000}) {
    OfferRun r(2);
    r.store().SetInt("ChestExtraUnlocks", stored);
    ShowChest(r);
    EXPECT_EQ(Chest(r).countUnLock, stored < 0 ? 0 : 3) << stored;
  }
}

// --- the play-time counter behind the menu button's interstitial ---

// A level started directly (--level N) loads "InGame" before the first frame: the counter must
// run there as after the menu.
TEST(PlayTime, ALevelStartedDirectlyCountsItsSeconds) {
  OfferRun r(2);
  StepSeconds(r.world(), 5);
  EXPECT_GE(VandrelAnalyticsHelper::instance->DurationInGameAds, 5);
  EXPECT_LE(VandrelAnalyticsHelper::instance->DurationInGameAds, 6);
}

// The same from the command line, as `make play PLAY_ARGS="--level 3"` runs: the opponent wins
// level 3 alone in about 27 s, then the lose panel's menu button is pressed after a wait.
TEST(PlayTime, TheMenuButtonOfALevelStartedDirectlyShowsTheInterstitialAfterFortySeconds) {
  struct Case {
    int wait;
    bool interstitial;
  };
  for (const Case c : {Case{5, false}, Case{15, true}}) {
    testing_support::TempDir tmp;
    const auto run = scenario::RunScript(
        tmp.Path(), "until shown LosePanel 200\nwait " + std::to_string(c.wait) + "\npress ButtonGoMainMenu\nwait 1\n",
        {"--level", "2", "--seed", "1"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The lose panel shows once the level is lost, not as the scene is built.
    scenario::ExpectInOrder(
        run.trace, {R"("kind":"level","event":"ended","level":2,"result":"loss")",
                    R"("kind":"ui","name":"LosePanel","shown":true)", R"("kind":"press","name":"ButtonGoMainMenu")"});
    EXPECT_EQ(scenario::Count(run.trace, R"("name":"LosePanel","shown")"), 1u) << "shown once, never before the loss";
    EXPECT_EQ(scenario::Count(run.trace, R"("kind":"ad","what":"show","format":"interstitial")"),
              c.interstitial ? 1u : 0u)
        << "after " << c.wait << " s on the lose panel";
  }
}

}  // namespace
