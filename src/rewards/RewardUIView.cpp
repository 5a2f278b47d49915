/*
 * Draws the progress of the reward track and turns one watched advertisement into one pass. A
 * press subscribes to the ads manager's two outcomes and shows the advertisement; a reward goes to
 * the controller's OnPassLevel, whose notices come back here to redraw the bar, while a close
 * without reward just offers the button again. The controller's notices are held from Start to
 * destruction, the advertisement's only from a press until its outcome or until the widget is
 * disabled.
 */
#include "rewards/RewardUIView.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "system/Log.h"
#include "engine/Tween.h"
#include "rewards/VandrelRewardController.h"
#include "services/VandrelAdsManager.h"

namespace {

VandrelRewardController* Controller() { return VandrelRewardController::instance; }

}  // namespace

void RewardUIView::Awake() {
  if (getRewardButton) getRewardButton->onClick.Add<&RewardUIView::OnGetRewardButtonClick>(this);
}

void RewardUIView::Start() {
  VandrelRewardController* c = Controller();
  if (!c) return;
  // The names pair them: a pass counted redraws the bar, a completed track clears it, a track
  // at its end offers the button again.
  c->OnIncreaseFillAmount.Add<&RewardUIView::OnIncreaseFillLevel>(this);
  c->OnPassSuccessfull.Add<&RewardUIView::ResetUI>(this);
  c->OnReadyToRewarded.Add<&RewardUIView::ReadyToRewarded>(this);
  listening_ = true;
  // The first draw jumps to the stored share, for example 2 passes of 5 give 0.4. A countLevel of
  // 0 would divide by zero, so the bar is then left as it is.
  if (fillAmountImage && c->countLevel > 0)
    fillAmountImage->SetFillAmount(static_cast<float>(c->GetCurrentFillReward()) / static_cast<float>(c->countLevel));
  if (currentAmountText) currentAmountText->text = std::to_string(c->GetCurrentFillReward());
}

// Only the advertisement's listeners go here. The controller's stay, so a disabled widget still
// hears OnIncreaseFillLevel, which switches it back on.
void RewardUIView::OnDisable() {
  if (VandrelAdsManager::instance) {
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&RewardUIView::OnPassReward>(this);
    VandrelAdsManager::instance->OnRewardedAdClosedWithoutReward.Remove<&RewardUIView::OnAdClosed>(this);
  }
}

void RewardUIView::OnDestroy() { Unsubscribe(); }

void RewardUIView::Unsubscribe() {
  OnDisable();
  if (VandrelRewardController* c = Controller(); c && listening_) {
    c->OnIncreaseFillAmount.Remove<&RewardUIView::OnIncreaseFillLevel>(this);
    c->OnPassSuccessfull.Remove<&RewardUIView::ResetUI>(this);
    c->OnReadyToRewarded.Remove<&RewardUIView::ReadyToRewarded>(this);
  }
  listening_ = false;
}

void RewardUIView::OnGetRewardButtonClick() {
  if (getRewardButton) getRewardButton->gameObject().SetActive(false);
  VandrelAdsManager* ads = VandrelAdsManager::instance;
  if (!ads || !ads->IsRewardedAdReady()) {
    // Nothing to watch: the button stays offered.
    ReadyToRewarded();
    if (ads) ads->ShowRewardedAd();  // starts a load
    return;
  }
  // Removing before adding keeps one subscription each, so a press repeated before an outcome
  // still counts a single pass per reward.
  ads->OnUserEarnedReward.Remove<&RewardUIView::OnPassReward>(this);
  ads->OnUserEarnedReward.Add<&RewardUIView::OnPassReward>(this);
  ads->OnRewardedAdClosedWithoutReward.Remove<&RewardUIView::OnAdClosed>(this);
  ads->OnRewardedAdClosedWithoutReward.Add<&RewardUIView::OnAdClosed>(this);
  ads->ShowRewardedAd();
}

void RewardUIView::OnAdClosed() {
  if (VandrelAdsManager::instance) {
    VandrelAdsManager::instance->OnRewardedAdClosedWithoutReward.Remove<&RewardUIView::OnAdClosed>(this);
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&RewardUIView::OnPassReward>(this);
  }
  ReadyToRewarded();
}

void RewardUIView::OnPassReward() {
  // Both outcomes are dropped before the pass is counted, so a later advertisement started
  // elsewhere does not count here.
  if (VandrelAdsManager::instance) {
    VandrelAdsManager::instance->OnUserEarnedReward.Remove<&RewardUIView::OnPassReward>(this);
    VandrelAdsManager::instance->OnRewardedAdClosedWithoutReward.Remove<&RewardUIView::OnAdClosed>(this);
  }
  if (Controller()) Controller()->OnPassLevel();
  // The track takes another pass at once: the button comes back after every pass.
  ReadyToRewarded();
}

void RewardUIView::ReadyToRewarded() {
  if (getRewardButton) getRewardButton->gameObject().SetActive(true);
}

void RewardUIView::OnIncreaseFillLevel() {
  VandrelRewardController* c = Controller();
  if (!c) return;
  gameObject().SetActive(true);
  // Asked through the getter, which reads the store: the controller sends this notice before it
  // refreshes its own currentFillReward.
  const int passes = c->GetCurrentFillReward();
  const float target =
      c->countLevel > 0 ? std::clamp(static_cast<float>(passes) / static_cast<float>(c->countLevel), 0.0f, 1.0f) : 0.0f;
  engine::Log::Info("Reward track: " + std::to_string(target));
  if (fillAmountImage) engine::TweenFill(*fillAmountImage, target, 0.5f);
  if (currentAmountText) currentAmountText->text = std::to_string(passes);
}

void RewardUIView::ResetUI() {
  if (fillAmountImage) fillAmountImage->SetFillAmount(0);
  if (currentAmountText) currentAmountText->text = "0";
}
