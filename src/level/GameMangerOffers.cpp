// The level manager's offers after a level: the surprise box, the key chest, the unlock offer
// and the stage and level skips, each with its advertisement and its way back to the menu.
#include "level/GameManger.h"

#include <string>

#include "app/Catalog.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "core/ImageContainer.h"
#include "engine/World.h"
#include "level/BalloonInGameManager.h"
#include "level/CollectMissedUI.h"
#include "level/GameMangerHelpers.h"
#include "level/SurpiseBoxUI.h"
#include "level/UnluckUIScript.h"
#include "rewards/BestRewardUIScript.h"
#include "services/VandrelAdsManager.h"
#include "services/VandrelAnalyticsHelper.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

namespace {

using namespace game_manger;

constexpr int kInterstitialAfterSeconds = 40;

constexpr int kChestBalloons = 3;

VandrelAdsManager* Ads() { return VandrelAdsManager::instance; }

bool RewardedReady() { return Ads() && Ads()->IsRewardedAdReady(); }

int Balloons() { return BalloonInGameManager::instance ? BalloonInGameManager::instance->countBalloon : 0; }

// Outside a frame (a scripted press) the load happens at once and destroys the level manager:
// every caller makes it its last step.
void LoadMain() { engine::World::Current().LoadScene(std::string(MetaData::Strings::Scenes::Main)); }

// The reward list convention: out first, so the handler is listed once.
template <auto Handler, class C>
void Listen(engine::CallbackList<>& list, C* owner) {
  list.Remove<Handler>(owner);
  list.Add<Handler>(owner);
}

bool IsBall(const VandrelCore::VirtualItem& item) { return item.Item == MetaData::VirtualItem::Ball; }

std::string UnlockMessage(const VandrelCore::VirtualItem& item, int videosLeft) {
  if (videosLeft <= 0) return IsBall(item) ? "Shield has been unlocked" : "Skin has been unlocked";
  return "Watch " + std::to_string(videosLeft) + " Video \r\n" +
         (IsBall(item) ? "to unlock new shield" : "to unlock new skin");
}

}  // namespace

void GameManger::RemoveRewardHandlers() {
  if (!Ads()) return;
  Ads()->OnUserEarnedReward.Remove<&GameManger::OnWatchAdsKey>(this);
  Ads()->OnUserEarnedReward.Remove<&GameManger::OnWatchAds>(this);
  Ads()->OnUserEarnedReward.Remove<&GameManger::SkipStageByAds>(this);
  Ads()->OnUserEarnedReward.Remove<&GameManger::SkipLevelReward>(this);
  Ads()->OnRewardedAdClosedWithoutReward.Remove<&GameManger::OnOfferAdClosed>(this);
}

void GameManger::WaitForOfferAd(bool waiting) {
  if (!Ads()) return;
  if (waiting)
    Listen<&GameManger::OnOfferAdClosed>(Ads()->OnRewardedAdClosedWithoutReward, this);
  else
    Ads()->OnRewardedAdClosedWithoutReward.Remove<&GameManger::OnOfferAdClosed>(this);
}

void GameManger::OnOfferAdClosed() {
  const WaitingOffer offer = waitingOffer_;
  waitingOffer_ = WaitingOffer::None;
  WaitForOfferAd(false);
  if (offer == WaitingOffer::Key) {
    ShowCollectKey();
  } else if (offer == WaitingOffer::Unlock) {
    ShowUnLuck();
  }
}

void GameManger::ShowSurpriseBox() {
  if (surpiseBoxUI) {
    surpiseBoxUI->gameObject().SetActive(true);
  } else {
    Show(WinPanel, true);  // a scene without the box still leads on
  }
}

void GameManger::ShowCollectKey() {
  if (!collectMissedUI) {
    ShowSurpriseBox();
    return;
  }
  collectMissedUI->EnableCancelButton(true);
  collectMissedUI->SetAnswers<&GameManger::KeyOk, &GameManger::KeyCancel>(this);
  collectMissedUI->Show();
}

void GameManger::KeyOk() {
  if (collectMissedUI) collectMissedUI->Hide();
  if (!RewardedReady()) {
    // Nothing to watch: the player goes on as if the offer was declined.
    ShowSurpriseBox();
    return;
  }
  Listen<&GameManger::OnWatchAdsKey>(Ads()->OnUserEarnedReward, this);
  waitingOffer_ = WaitingOffer::Key;
  WaitForOfferAd(true);
  Ads()->ShowRewardedAd();
}

void GameManger::KeyCancel() {
  ShowSurpriseBox();
  if (collectMissedUI) collectMissedUI->Hide();
}

void GameManger::OnWatchAdsKey() {
  if (Ads()) Ads()->OnUserEarnedReward.Remove<&GameManger::OnWatchAdsKey>(this);
  waitingOffer_ = WaitingOffer::None;
  WaitForOfferAd(false);
  if (BalloonInGameManager::instance) BalloonInGameManager::instance->IncreaseBalloon();
  ShowSurpriseBox();
}

void GameManger::ShowUnLuck() {
  if (!unLuckUI) {
    LeaveUnlockOffer();
    return;
  }
  if (virtualItem.ItemID.empty()) {
    const std::vector<VandrelCore::VirtualItem>* items = nullptr;
    try {
      items = &Catalog::Items();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("GameManger: no catalog for the unlock offer: ") + e.what());
    }
    const VandrelCore::VirtualItem* pick = nullptr;
    if (items && GameManager::Player)
      for (const auto& item : *items)
        if (item.VC == MetaData::VirtualCurrency::Blueprint && !GameManager::Player->IsOwned(item.ItemID)) {
          pick = &item;
          break;
        }
    if (!pick) {
      LoadMain();
      return;
    }
    virtualItem = *pick;
    if (GameManager::Player->GetRemainingBlueprint(virtualItem.ItemID) <= 0) {
      // Nothing left to watch for: the player goes on as the offer's cancel would.
      LeaveUnlockOffer();
      return;
    }
  }
  const int left = GameManager::Player ? GameManager::Player->GetRemainingBlueprint(virtualItem.ItemID) : 0;
  UnluckUIScript& dialog = *unLuckUI;
  if (dialog.RewardImage)
    if (GameManager::instance && GameManager::instance->ImageContainer) {
      const ImageContainer& pictures = *GameManager::instance->ImageContainer;
      dialog.RewardImage->sprite = IsBall(virtualItem) ? pictures.RetrunShieldSprite(virtualItem.ItemID)
                                                       : pictures.RetrunSkinSprite(virtualItem.ItemID);
    }
  if (dialog.TextMessge) dialog.TextMessge->text = UnlockMessage(virtualItem, left);
  dialog.SetAnswers<&GameManger::UnlockOk, &GameManger::UnlockCancel>(this);
  dialog.EnableCancelButton(true);
  if (left <= 0) {
    dialog.EnableOkButton(false);
    if (dialog.SelectButton) dialog.SelectButton->gameObject().SetActive(true);
  } else if (dialog.SelectButton) {
    dialog.SelectButton->gameObject().SetActive(false);
  }
  dialog.Show();
  if (left <= 0) dialog.EnableOkButton(false);  // showing again must not bring it back
  engine::Log::Info("Unlock offer: " + virtualItem.ItemID +
                    (left <= 0 ? std::string(" unlocked")
                               : ", " + std::to_string(left) + (left == 1 ? " video left" : " videos left")));
}

void GameManger::UnlockOk() {
  if (unLuckUI) unLuckUI->Hide();
  if (!RewardedReady()) {
    OnAdsFaildWatchAds();
    return;
  }
  Listen<&GameManger::OnWatchAds>(Ads()->OnUserEarnedReward, this);
  waitingOffer_ = WaitingOffer::Unlock;
  WaitForOfferAd(true);
  Ads()->ShowRewardedAd();
}

void GameManger::OnAdsFaildWatchAds() {
  if (Ads()) Ads()->OnUserEarnedReward.Remove<&GameManger::OnWatchAds>(this);
  ShowUnLuck();
}

void GameManger::OnWatchAds() {
  if (Ads()) Ads()->OnUserEarnedReward.Remove<&GameManger::OnWatchAds>(this);
  waitingOffer_ = WaitingOffer::None;
  WaitForOfferAd(false);
  // Granted now, in the reward's own frame: a game that ends in the next one keeps the piece.
  if (EconomyScript::Instance) EconomyScript::Instance->GivePlayerBlueprint(virtualItem.ItemID);
  ShowUnLuck();
}

void GameManger::UnlockCancel() {
  if (unLuckUI) unLuckUI->Hide();
  LeaveUnlockOffer();  // last: a scene load outside a frame takes this level down at once
}

void GameManger::LeaveUnlockOffer() {
  if (Balloons() < kChestBalloons) {
    LoadMain();
    return;
  }
  if (surpiseBoxUI) surpiseBoxUI->gameObject().SetActive(false);
  if (bestRewardUI)
    bestRewardUI->gameObject().SetActive(true);
  else
    Show(WinPanel, true);
}

void GameManger::SelectUnlocked() {
  MinePlayer* player = GameManager::Player.get();
  if (!player || virtualItem.ItemID.empty() || !player->IsOwned(virtualItem.ItemID)) return;
  if (IsBall(virtualItem))
    player->SetCurrantShield(virtualItem.Type);
  else
    player->SetCurrantPlayer(virtualItem.Type);
  engine::Log::Info("Unlock offer: " + virtualItem.ItemID + " selected");
  if (unLuckUI) unLuckUI->Hide();
  LeaveUnlockOffer();  // last: it may load the menu
}

void GameManger::SkipOnClick() {
  ShowButton(skipButton, false);
  if (!Ads()) return;
  Listen<&GameManger::SkipStageByAds>(Ads()->OnUserEarnedReward, this);
  Ads()->ShowRewardedAd();
}

void GameManger::SkipStageByAds() {
  if (Ads()) Ads()->OnUserEarnedReward.Remove<&GameManger::SkipStageByAds>(this);
  engine::Log::Info("Skip stage.");
  countFailedShot = 0;
  ShowButton(skipButton, false);
  PlayerWin();
}

void GameManger::ButtonSkipLevel() {
  Play(SoundsEnum::Button);
  if (!Ads()) return;
  Ads()->ShowRewardedAd();
  // The one placement that takes the whole list: nothing else may be paid for this advertisement.
  Ads()->OnUserEarnedReward.Clear();
  Ads()->OnUserEarnedReward.Add<&GameManger::SkipLevelReward>(this);
}

void GameManger::SkipLevelReward() {
  if (Ads()) Ads()->OnUserEarnedReward.Remove<&GameManger::SkipLevelReward>(this);
  // The analytics bridge follows an advertisement event with the generic "V2_Ad" itself.
  if (VandrelAnalyticsHelper::instance)
    VandrelAnalyticsHelper::instance->ReportEvent(std::string(MetaData::Strings::Analytics::AdReward), "1");
  Report(MetaData::Strings::Analytics::SkipLevel, CurrentLevel);
  CurrentLevel = engine::SaturatingAdd(CurrentLevel, 1);
  engine::PrefsStore::Current().SetInt(std::string(Keys::CurrentLevel), CurrentLevel);
  LoadMain();
}

void GameManger::ButtonGoMainMenu() {
  Play(SoundsEnum::Button);
  engine::PrefsStore::Current().SetInt(std::string(Keys::ComeFromGame), 1);
  VandrelAnalyticsHelper* analytics = VandrelAnalyticsHelper::instance;
  if (analytics && analytics->DurationInGameAds > kInterstitialAfterSeconds && Ads() && Ads()->IsInterstitialReady()) {
    // "V2_Ad" follows from the bridge.
    analytics->ReportEvent(std::string(MetaData::Strings::Analytics::AdInterstitial), "1");
    Ads()->ShowInterstitial();
    analytics->DurationInGameAds = 0;
  }
  LoadMain();
}
