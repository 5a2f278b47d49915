#pragma once
// The game's one entry point to advertisements. Screens call it; it hands the calls to the kit
// bridge on the same object and runs the reward lists when the kit reports them. It lives for the
// whole run (it is made with the other application objects, so `instance` is there from the first
// scene on).
//
// Offering a reward, the convention every screen follows:
//   VandrelAdsManager::instance->OnUserEarnedReward.Remove<&Screen::OnReward>(this);
//   VandrelAdsManager::instance->OnUserEarnedReward.Add<&Screen::OnReward>(this);
//   VandrelAdsManager::instance->ShowRewardedAd();
// so the handler is listed once; it removes itself when it runs, and the screen removes it when it
// is hidden or destroyed. The list runs once per granted reward and never when the advertisement
// was not ready, failed or was closed early.
//
// In tester mode (set by the scene, or forced when the account settings are not valid) nothing
// is initialised: every show does nothing and every readiness check answers false.

#include "system/CallbackList.h"
#include "engine/Component.h"

class AdKitBridge;

class VandrelAdsManager : public engine::Component {
 public:
  static VandrelAdsManager* instance;

  // The bridge on the same object; unset (null) in tester mode.
  AdKitBridge* adKit = nullptr;
  bool isTester = false;

  // Run after an interstitial has closed.
  engine::CallbackList<> OnUserEarnedInterstatial;
  // Run when a rewarded advertisement grants its reward.
  engine::CallbackList<> OnUserEarnedReward;
  // Run when a rewarded advertisement that was shown ends without granting its reward: the player
  // closed it early, or it failed to display. A screen whose offer must not become a dead end
  // (the level's key and unlock offers) listens to it while its offer waits, and removes its
  // handler as it does for OnUserEarnedReward. Not run when ShowRewardedAd found nothing ready
  // (the caller can see that from IsRewardedAdReady), nor in tester mode.
  engine::CallbackList<> OnRewardedAdClosedWithoutReward;

  void ShowBanner();
  // The banner belongs to the main menu; it is also hidden whenever another scene loads.
  void HideBanner();
  void ShowInterstitial();
  void ShowRewardedAd();

  // Whether the kit has an advertisement of the bridge's unit loaded; false in tester mode.
  bool IsInterstitialReady() const;
  bool IsRewardedAdReady() const;

 protected:
  void Awake() override;
  void OnDestroy() override;
};
