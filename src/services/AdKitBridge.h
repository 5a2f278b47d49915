#pragma once
// Drives the advertising kit for VandrelAdsManager: initialisation, loading with a shared retry
// back-off, showing (with the publisher kit's notices first) and the kit's events. It sits on the
// ad manager's object, disabled until the manager binds it (never in tester mode), so its Start
// is what initialises the kit.
//
// Load failures of either format share `retryAttempt`: the next load of the failed format waits
// 2 ^ min(6, retryAttempt) seconds (2, 4, 8, 16, 32, 64, 64, ...), and any successful load sets
// it back to 0.

#include <optional>
#include <string>
#include <vector>

#include "system/CallbackList.h"
#include "engine/Component.h"

namespace engine {
class AdKit;
class PublisherKit;
class Settings;
struct AdReward;
enum class AdFormat;
}  // namespace engine

// One thing the ad service did or heard, for the headless trace: `what` is one of "init",
// "load", "loaded", "failed", "show", "shown", "reward", "hidden"; `format` is empty for "init";
// `delay` (seconds to the next load) comes with "failed".
struct AdNotice {
  std::string what;
  std::string format;
  std::optional<double> delay;
};

class AdKitBridge : public engine::Component {
 public:
  // The game's account with the kit (build settings, see ApplySettings).
  std::string sdkKey;
  std::string adUnitIdInterstatial;
  std::string adUnitIdRewarded;
  std::string bannerAdUnitId;
  int retryAttempt = 0;

  // Left unset, the kits of engine::ServiceKits::Current().
  engine::AdKit* kit = nullptr;
  engine::PublisherKit* publisherKit = nullptr;

  // The setting names of the four account values.
  static constexpr const char* kSdkKeySetting = "ad_sdk_key";
  static constexpr const char* kInterstitialSetting = "ad_unit_interstitial";
  static constexpr const char* kRewardedSetting = "ad_unit_rewarded";
  static constexpr const char* kBannerSetting = "ad_unit_banner";

  // Reads the four account values from `settings`; returns one message per missing or malformed
  // value, naming the setting (never the value). Empty: all four are in their forms.
  std::vector<std::string> ApplySettings(const engine::Settings& settings);

  // Seconds before the next load after `attempt` consecutive failures.
  static double RetryDelay(int attempt);

  void InitializeInterstitialAds();
  void LoadInterstitial();
  void ShowInterstitial();
  void InitializeRewardedAds();
  void LoadRewardedAd();
  void ShowRewarded();
  void InitializeBannerAds();
  void ShowBanner();
  void HideBanner();
  bool IsInterstitialReady() const;
  bool IsRewardedAdReady() const;

  // Kit events. The game uses none of the arguments.
  void OnInterstitialLoadedEvent(const std::string& adUnitId);
  void OnInterstitialFailedEvent(const std::string& adUnitId, int errorCode);
  void InterstitialFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
  void OnInterstitialDisplayedEvent(const std::string& adUnitId);
  void OnInterstitialDismissedEvent(const std::string& adUnitId);
  void OnRewardedAdLoadedEvent(const std::string& adUnitId);
  void OnRewardedAdFailedEvent(const std::string& adUnitId, int errorCode);
  void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
  void OnRewardedAdDisplayedEvent(const std::string& adUnitId);
  void OnRewardedAdClickedEvent(const std::string& adUnitId);
  void OnRewardedAdDismissedEvent(const std::string& adUnitId);
  void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const engine::AdReward& reward);

  // What the ad service does, for the trace (the headless driver listens).
  static engine::CallbackList<const AdNotice&>& Notices();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnSdkInitialized();
  void OnSceneLoaded(const std::string& sceneName);
  void Failed(engine::AdFormat format);
  void Unsubscribe();

  bool subscribed_ = false;
  bool rewardGranted_ = false;  // by the rewarded advertisement now on screen
};
