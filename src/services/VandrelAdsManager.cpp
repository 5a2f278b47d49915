/*
 * Passes the screens' advertisement calls on to the AdKitBridge of the same object. Awake sets
 * `adKit` only when a bridge exists and tester mode is off; a null `adKit` turns the shows into
 * no-ops and the readiness checks into false.
 */
#include "services/VandrelAdsManager.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "services/AdKitBridge.h"

VandrelAdsManager* VandrelAdsManager::instance = nullptr;

void VandrelAdsManager::Awake() {
  instance = this;
  world().DontDestroyOnLoad(&gameObject());
  AdKitBridge* bridge = gameObject().GetComponent<AdKitBridge>();
  if (bridge && !isTester) {
    adKit = bridge;
    adKit->SetEnabled(true);  // its Start initialises the kit
  } else if (bridge) {
    bridge->SetEnabled(false);
  }
}

void VandrelAdsManager::OnDestroy() {
  // A later manager may have taken `instance` over in its own Awake; that pointer must survive
  // this one's end.
  if (instance == this) instance = nullptr;
}

void VandrelAdsManager::ShowBanner() {
  if (adKit) adKit->ShowBanner();
}

void VandrelAdsManager::HideBanner() {
  if (adKit) adKit->HideBanner();
}

void VandrelAdsManager::ShowInterstitial() {
  if (adKit) adKit->ShowInterstitial();
}

void VandrelAdsManager::ShowRewardedAd() {
  if (adKit) adKit->ShowRewarded();
}

bool VandrelAdsManager::IsInterstitialReady() const { return adKit && adKit->IsInterstitialReady(); }

bool VandrelAdsManager::IsRewardedAdReady() const { return adKit && adKit->IsRewardedAdReady(); }
