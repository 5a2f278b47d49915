#pragma once
// The advertising mediation kit, simulated. It offers what a phone's ad kit offers (account key,
// initialisation, interstitial and rewarded advertisements loaded, asked about and shown by unit
// id, a banner) and behaves like one: a load completes after a delay and fills with a set
// probability; a shown advertisement runs for a few seconds on the game clock, can be closed
// (a rewarded one then grants nothing) and is followed by "hidden".
//
// Every event is queued and delivered by Pump(), which the world runs between frames; no event
// handler ever runs inside a call into the kit, so a handler may call the kit freely.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "system/CallbackList.h"
#include "engine/Math.h"
#include "engine/Random.h"

namespace engine {

class Settings;

enum class AdFormat { Interstitial, Rewarded, Banner };
// "interstitial", "rewarded", "banner".
const char* AdFormatName(AdFormat format);

enum class BannerPosition { BottomCenter, TopCenter };

// What a rewarded advertisement grants, as the kit reports it.
struct AdReward {
  std::string label = "coins";
  int amount = 1;
};

// The events of one full-screen format. The unit id comes first; failures carry an error code.
struct AdFormatEvents {
  CallbackList<const std::string&> OnAdLoadedEvent;
  CallbackList<const std::string&, int> OnAdLoadFailedEvent;
  CallbackList<const std::string&, int> OnAdDisplayFailedEvent;
  CallbackList<const std::string&> OnAdDisplayedEvent;
  CallbackList<const std::string&> OnAdClickedEvent;
  CallbackList<const std::string&> OnAdHiddenEvent;
  CallbackList<const std::string&, const AdReward&> OnAdReceivedRewardEvent;  // rewarded only
};

// Error codes of the failure events.
inline constexpr int kAdErrorNoFill = 204;
inline constexpr int kAdErrorNotReady = -5201;
inline constexpr int kAdErrorAlreadyShowing = -23;
inline constexpr int kAdErrorNotInitialised = -5601;

class AdKit {
 public:
  struct Config {
    double loadDelaySeconds = 1;  // from a load request to its loaded or failed event
    double fillProbability = 1;   // chance that a load fills
    double interstitialSeconds = 3;
    double interstitialClosableAfter = 1;
    double rewardedSeconds = 5;  // watched to the end, it grants its reward
    double rewardedClosableAfter = 0;
  };

  // The full-screen advertisement on screen, for the overlay that draws it.
  struct Showing {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    double elapsed = 0;  // seconds since it appeared
    double duration = 0;
    double closableAfter = 0;
    double Remaining() const { return duration > elapsed ? duration - elapsed : 0; }
    bool Closable() const { return elapsed + 1e-9 >= closableAfter; }
  };

  struct Banner {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    Color background{1, 1, 1, 1};
    bool visible = false;
  };

  AdKit() = default;
  explicit AdKit(Config config) : config_(config) {}
  AdKit(const AdKit&) = delete;
  AdKit& operator=(const AdKit&) = delete;

  // "ad_load_delay_seconds" and "ad_fill_probability"; a value out of range is logged and the
  // default kept.
  static Config ConfigFromSettings(const Settings& settings);
  const Config& config() const { return config_; }
  void SetConfig(const Config& config) { config_ = config; }
  void SetFillProbability(double p);
  void SeedRandom(std::uint64_t seed) { random_.Seed(seed); }

  // --- what the game calls ---
  void SetSdkKey(const std::string& key);
  CallbackList<>& OnSdkInitializedEvent() { return initialised_; }
  // Completes on the next Pump; asked again, it completes again.
  void InitializeSdk();
  bool IsInitialized() const { return initDone_; }

  AdFormatEvents& Interstitial() { return interstitial_; }
  AdFormatEvents& Rewarded() { return rewarded_; }

  void LoadInterstitial(const std::string& adUnitId);
  bool IsInterstitialReady(const std::string& adUnitId) const;
  void ShowInterstitial(const std::string& adUnitId);
  void LoadRewardedAd(const std::string& adUnitId);
  bool IsRewardedAdReady(const std::string& adUnitId) const;
  void ShowRewardedAd(const std::string& adUnitId);

  void CreateBanner(const std::string& adUnitId, BannerPosition position);
  void SetBannerBackgroundColor(const std::string& adUnitId, Color color);
  void ShowBanner(const std::string& adUnitId);
  void HideBanner(const std::string& adUnitId);

  // --- what the player (the overlay, the script) does ---
  std::optional<Showing> CurrentShowing() const;
  bool IsShowing() const { return showing_.has_value(); }
  // Closes the advertisement on screen before its end: no reward, "hidden" follows. False when
  // none shows or it cannot be closed yet (`force` closes it all the same).
  bool Close(bool force = false);
  // Ends the advertisement on screen now, as watched to the end. False when none shows.
  bool Finish();
  // Taps the advertisement (it only reports a click).
  bool Click();
  // Every banner that has been created, shown or not.
  std::vector<Banner> Banners() const;

  // Advances the kit to `now` (seconds of game time) and delivers what is due, in order. A
  // handler that throws is logged and the other events still come.
  void Pump(double now);
  double now() const { return now_; }
  // Events waiting for a Pump (tests read it).
  std::size_t Pending() const { return queue_.size(); }

 private:
  enum class UnitState { Idle, Loading, Ready, Showing };
  struct Unit {
    AdFormat format = AdFormat::Interstitial;
    UnitState state = UnitState::Idle;
  };
  struct Event {
    double due = 0;
    std::uint64_t order = 0;
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    enum class What { Init, LoadDone, DisplayFailed, Displayed, Clicked, Reward, Hidden } what = What::Init;
    int errorCode = 0;
  };

  void Load(AdFormat format, const std::string& adUnitId);
  bool IsReady(AdFormat format, const std::string& adUnitId) const;
  void Show(AdFormat format, const std::string& adUnitId);
  void End(bool watched);
  void Queue(Event e);
  void Deliver(const Event& e);
  AdFormatEvents& EventsOf(AdFormat format) { return format == AdFormat::Rewarded ? rewarded_ : interstitial_; }

  Config config_;
  Random random_{0x5eed};
  std::string sdkKey_;
  bool initRequested_ = false;
  bool initDone_ = false;
  CallbackList<> initialised_;
  AdFormatEvents interstitial_, rewarded_;
  std::map<std::string, Unit, std::less<>> units_;
  std::map<std::string, Banner, std::less<>> banners_;
  struct Shown {
    AdFormat format;
    std::string adUnitId;
    double shownAt;
    double duration;
    double closableAfter;
  };
  std::optional<Shown> showing_;
  std::vector<Event> queue_;
  std::uint64_t nextOrder_ = 1;
  double now_ = 0;
};

}  // namespace engine
