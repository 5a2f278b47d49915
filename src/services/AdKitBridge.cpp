/*
 * Drives the ad kit's three formats and passes their outcomes on. ApplySettings has to fill the
 * identifiers before Start, which hands over the key and starts the kit; its completion subscribes
 * the format events and requests the first interstitial and rewarded advertisement. From then on
 * these two restock themselves: a dismissal or failed display loads the next at once, a failed
 * load retries after a growing delay. Rewards and closes go to the listeners on VandrelAdsManager,
 * and the steps along the way go out through Notices.
 */
#include "services/AdKitBridge.h"

#include <algorithm>
#include <cmath>

#include "core/MetaData.h"
#include "kits/AdKit.h"
#include "system/Log.h"
#include "kits/PublisherKit.h"
#include "kits/ServiceKits.h"
#include "system/Settings.h"
#include "engine/World.h"
#include "services/AccountIdForms.h"
#include "services/VandrelAdsManager.h"

namespace {

using engine::AdFormat;

void Notify(const char* what, AdFormat format, std::optional<double> delay = std::nullopt) {
  AdKitBridge::Notices().Invoke(AdNotice{what, engine::AdFormatName(format), delay});
}

}  // namespace

engine::CallbackList<const AdNotice&>& AdKitBridge::Notices() {
  static engine::CallbackList<const AdNotice&> notices;
  return notices;
}

std::vector<std::string> AdKitBridge::ApplySettings(const engine::Settings& settings) {
  struct Field {
    const char* setting;
    std::string* value;
    bool (*valid)(std::string_view);
    const char* form;
  };
  // Each row ties a setting to the member it fills and to its check, so a further identifier needs
  // only a further row.
  const Field fields[] = {
      {kSdkKeySetting, &sdkKey, AccountIdForms::IsAdSdkKey, "86 characters of letters, digits, '-' and '_'"},
      {kInterstitialSetting, &adUnitIdInterstatial, AccountIdForms::IsAdUnitId, "16 lower-case hexadecimal digits"},
      {kRewardedSetting, &adUnitIdRewarded, AccountIdForms::IsAdUnitId, "16 lower-case hexadecimal digits"},
      {kBannerSetting, &bannerAdUnitId, AccountIdForms::IsAdUnitId, "16 lower-case hexadecimal digits"},
  };
  std::vector<std::string> problems;
  for (const Field& f : fields) {
    // A malformed value is still stored and a missing one becomes empty. The caller learns of both
    // from the returned list, which holds at most one line per setting.
    const std::optional<std::string> value = settings.Get(f.setting);
    *f.value = value.value_or("");
    // The value itself stays out of the message: the account key is a secret.
    if (!value)
      problems.push_back(std::string("setting ") + f.setting + " is missing");
    else if (!f.valid(*value))
      problems.push_back(std::string("setting ") + f.setting + " must be " + f.form + " (it has " +
                         std::to_string(value->size()) + " characters)");
  }
  return problems;
}

// Doubles with each attempt and stops at 64: attempt 1 gives 2, attempt 3 gives 8, attempt 6 and
// beyond give 64. Failed raises the counter first, so its shortest wait is 2.
double AdKitBridge::RetryDelay(int attempt) { return std::pow(2.0, std::min(6, std::max(0, attempt))); }

void AdKitBridge::Awake() {
  engine::ServiceKits& kits = engine::ServiceKits::Current();
  // Kits set before Awake are kept, so a caller can supply its own.
  if (!kit) kit = &kits.adKit();
  if (!publisherKit) publisherKit = &kits.publisherKit();
}

void AdKitBridge::Start() {
  // Subscribed before InitializeSdk, because a kit that completes at once would otherwise go
  // unnoticed. The key too has to be in place by then.
  kit->OnSdkInitializedEvent().Add<&AdKitBridge::OnSdkInitialized>(this);
  world().sceneLoaded().Add<&AdKitBridge::OnSceneLoaded>(this);
  subscribed_ = true;
  kit->SetSdkKey(sdkKey);
  kit->InitializeSdk();
}

void AdKitBridge::OnDestroy() { Unsubscribe(); }

void AdKitBridge::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  kit->OnSdkInitializedEvent().RemoveAllOf(this);
  world().sceneLoaded().RemoveAllOf(this);
  // The event lists hold this object until it is removed; an entry left behind would be called
  // after destruction. The loop treats both formats alike, though only the rewarded one subscribes
  // to clicks and rewards.
  for (engine::AdFormatEvents* e : {&kit->Interstitial(), &kit->Rewarded()}) {
    e->OnAdLoadedEvent.RemoveAllOf(this);
    e->OnAdLoadFailedEvent.RemoveAllOf(this);
    e->OnAdDisplayFailedEvent.RemoveAllOf(this);
    e->OnAdDisplayedEvent.RemoveAllOf(this);
    e->OnAdClickedEvent.RemoveAllOf(this);
    e->OnAdHiddenEvent.RemoveAllOf(this);
    e->OnAdReceivedRewardEvent.RemoveAllOf(this);
  }
}

void AdKitBridge::OnSdkInitialized() {
  // Initialised once per run; a second completion must not subscribe everything twice.
  kit->OnSdkInitializedEvent().Remove<&AdKitBridge::OnSdkInitialized>(this);
  engine::Log::Info("Ad kit initialised");
  Notices().Invoke(AdNotice{"init", "", std::nullopt});
  InitializeInterstitialAds();
  InitializeRewardedAds();
  InitializeBannerAds();
}

// This only hides: coming back to Main does not show the banner again, that takes a call to
// ShowBanner.
void AdKitBridge::OnSceneLoaded(const std::string& sceneName) {
  if (sceneName != MetaData::Strings::Scenes::Main) HideBanner();
}

void AdKitBridge::InitializeInterstitialAds() {
  engine::AdFormatEvents& e = kit->Interstitial();
  e.OnAdLoadedEvent.Add<&AdKitBridge::OnInterstitialLoadedEvent>(this);
  e.OnAdLoadFailedEvent.Add<&AdKitBridge::OnInterstitialFailedEvent>(this);
  e.OnAdDisplayFailedEvent.Add<&AdKitBridge::InterstitialFailedToDisplayEvent>(this);
  e.OnAdDisplayedEvent.Add<&AdKitBridge::OnInterstitialDisplayedEvent>(this);
  e.OnAdHiddenEvent.Add<&AdKitBridge::OnInterstitialDismissedEvent>(this);
  LoadInterstitial();
}

void AdKitBridge::LoadInterstitial() {
  Notify("load", AdFormat::Interstitial);
  kit->LoadInterstitial(adUnitIdInterstatial);
}

void AdKitBridge::ShowInterstitial() {
  // Nothing is shown later on the caller's behalf. The call only starts a load, so a caller that
  // needs to know asks IsInterstitialReady first.
  if (!kit->IsInterstitialReady(adUnitIdInterstatial)) {
    LoadInterstitial();
    return;
  }
  publisherKit->InterstitialShowing();
  Notify("show", AdFormat::Interstitial);
  kit->ShowInterstitial(adUnitIdInterstatial);
}

void AdKitBridge::InitializeRewardedAds() {
  engine::AdFormatEvents& e = kit->Rewarded();
  e.OnAdLoadedEvent.Add<&AdKitBridge::OnRewardedAdLoadedEvent>(this);
  e.OnAdLoadFailedEvent.Add<&AdKitBridge::OnRewardedAdFailedEvent>(this);
  e.OnAdDisplayFailedEvent.Add<&AdKitBridge::OnRewardedAdFailedToDisplayEvent>(this);
  e.OnAdDisplayedEvent.Add<&AdKitBridge::OnRewardedAdDisplayedEvent>(this);
  e.OnAdClickedEvent.Add<&AdKitBridge::OnRewardedAdClickedEvent>(this);
  e.OnAdHiddenEvent.Add<&AdKitBridge::OnRewardedAdDismissedEvent>(this);
  e.OnAdReceivedRewardEvent.Add<&AdKitBridge::OnRewardedAdReceivedRewardEvent>(this);
  LoadRewardedAd();
}

void AdKitBridge::LoadRewardedAd() {
  Notify("load", AdFormat::Rewarded);
  kit->LoadRewardedAd(adUnitIdRewarded);
}

void AdKitBridge::ShowRewarded() {
  // No outcome reaches the listeners on this path, so a caller has to test readiness before it
  // waits for one, as RewardUIView does.
  if (!kit->IsRewardedAdReady(adUnitIdRewarded)) {
    LoadRewardedAd();
    return;
  }
  publisherKit->RewardedShowing();
  Notify("show", AdFormat::Rewarded);
  // Cleared for each showing, so a grant from an earlier one cannot hide that this one closed
  // without reward.
  rewardGranted_ = false;
  kit->ShowRewardedAd(adUnitIdRewarded);
}

void AdKitBridge::InitializeBannerAds() {
  kit->CreateBanner(bannerAdUnitId, engine::BannerPosition::BottomCenter);
  kit->SetBannerBackgroundColor(bannerAdUnitId, engine::Color::White());
}

void AdKitBridge::ShowBanner() {
  engine::Log::Info("Show Banner");
  Notify("show", AdFormat::Banner);
  kit->ShowBanner(bannerAdUnitId);
}

void AdKitBridge::HideBanner() {
  // Only a visible banner is hidden, so scene changes send no "hidden" notice for one that is not
  // on screen.
  for (const engine::AdKit::Banner& b : kit->Banners())
    if (b.adUnitId == bannerAdUnitId && b.visible) {
      Notify("hidden", AdFormat::Banner);
      kit->HideBanner(bannerAdUnitId);
    }
}

// Without a kit, as before Awake, the answer is simply no; the show methods have no such check and
// need Awake to have run.
bool AdKitBridge::IsInterstitialReady() const { return kit && kit->IsInterstitialReady(adUnitIdInterstatial); }

bool AdKitBridge::IsRewardedAdReady() const { return kit && kit->IsRewardedAdReady(adUnitIdRewarded); }

void AdKitBridge::Failed(AdFormat format) {
  // One counter for both formats: a success of either resets the other's back-off too.
  ++retryAttempt;
  // A first failure waits 2; if the other format fails next, with no successful load in between,
  // it waits 4.
  const double delay = RetryDelay(retryAttempt);
  Notify("failed", format, delay);
  if (format == AdFormat::Interstitial)
    Invoke([this] { LoadInterstitial(); }, static_cast<float>(delay));
  else
    Invoke([this] { LoadRewardedAd(); }, static_cast<float>(delay));
}

void AdKitBridge::OnInterstitialLoadedEvent(const std::string&) {
  retryAttempt = 0;
  Notify("loaded", AdFormat::Interstitial);
}

void AdKitBridge::OnInterstitialFailedEvent(const std::string&, int) { Failed(AdFormat::Interstitial); }

// The load itself had succeeded, so the next one is requested at once, without a delay, and
// retryAttempt stays as it is.
void AdKitBridge::InterstitialFailedToDisplayEvent(const std::string&, int) { LoadInterstitial(); }

void AdKitBridge::OnInterstitialDisplayedEvent(const std::string&) { Notify("shown", AdFormat::Interstitial); }

void AdKitBridge::OnInterstitialDismissedEvent(const std::string&) {
  Notify("hidden", AdFormat::Interstitial);
  LoadInterstitial();
  if (VandrelAdsManager::instance && !VandrelAdsManager::instance->OnUserEarnedInterstatial.Empty())
    VandrelAdsManager::instance->OnUserEarnedInterstatial.Invoke();
}

void AdKitBridge::OnRewardedAdLoadedEvent(const std::string&) {
  retryAttempt = 0;
  Notify("loaded", AdFormat::Rewarded);
}

void AdKitBridge::OnRewardedAdFailedEvent(const std::string&, int) { Failed(AdFormat::Rewarded); }

void AdKitBridge::OnRewardedAdFailedToDisplayEvent(const std::string&, int) {
  LoadRewardedAd();
  // The player was promised an advertisement and got none: the offer must not hang.
  if (VandrelAdsManager::instance) VandrelAdsManager::instance->OnRewardedAdClosedWithoutReward.Invoke();
}

void AdKitBridge::OnRewardedAdDisplayedEvent(const std::string&) { Notify("shown", AdFormat::Rewarded); }

void AdKitBridge::OnRewardedAdClickedEvent(const std::string&) {}

void AdKitBridge::OnRewardedAdDismissedEvent(const std::string&) {
  Notify("hidden", AdFormat::Rewarded);
  // The reward event has to arrive before the dismissal, since this flag decides whether the close
  // counts as one without reward. It is cleared before the listeners run, so they find no leftover
  // grant.
  const bool granted = rewardGranted_;
  rewardGranted_ = false;
  LoadRewardedAd();
  if (!granted && VandrelAdsManager::instance) VandrelAdsManager::instance->OnRewardedAdClosedWithoutReward.Invoke();
}

void AdKitBridge::OnRewardedAdReceivedRewardEvent(const std::string&, const engine::AdReward&) {
  // Set whether or not anyone listens, so the dismissal that follows does not also report a close
  // without reward.
  rewardGranted_ = true;
  Notify("reward", AdFormat::Rewarded);
  if (VandrelAdsManager::instance && !VandrelAdsManager::instance->OnUserEarnedReward.Empty())
    VandrelAdsManager::instance->OnUserEarnedReward.Invoke();
}
