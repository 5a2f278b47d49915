#include "services/VandrelAnalyticsHelper.h"

#include <charconv>
#include <cmath>
#include <map>

#include "core/MetaData.h"
#include "system/Log.h"
#include "kits/ServiceKits.h"
#include "engine/World.h"

VandrelAnalyticsHelper* VandrelAnalyticsHelper::instance = nullptr;

namespace {

using Analytics = MetaData::Strings::Analytics;

bool IsAdvertisementEvent(const std::string& key) {
  return key == Analytics::AdInterstitial || key == Analytics::AdReward || key == Analytics::AdRewardSkin;
}

// The whole text as a decimal number (the C locale's, whatever the player's locale); 0, with a
// warning, for anything else, so the event itself is still sent.
double ValueToSum(const std::string& key, const std::string& value) {
  double number = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, number);
  if (error == std::errc() && stop == end && std::isfinite(number)) return number;
  engine::Log::Warning("analytics event " + key + ": value \"" + value + "\" is not a number; 0 is summed");
  return 0;
}

}  // namespace

void VandrelAnalyticsHelper::Awake() {
  instance = this;
  engine::ServiceKits& kits = engine::ServiceKits::Current();
  appAnalytics_ = &kits.appAnalytics();
  eventAnalytics_ = &kits.eventAnalytics();
  if (!publisherKit) publisherKit = &kits.publisherKit();

  if (appAnalytics_->IsInitialised()) {
    appAnalytics_->ActivateApp();
  } else {
    engine::AppAnalytics* service = appAnalytics_;
    appAnalytics_->Initialise([service] { service->ActivateApp(); });
  }
  // At creation, not on the first frame: a level started directly loads "InGame" before any
  // frame runs, and its play time must count towards the menu button's interstitial all the same.
  world().sceneLoaded().Add<&VandrelAnalyticsHelper::OnSceneLoaded>(this);
  world().applicationPauseChanged().Add<&VandrelAnalyticsHelper::OnPauseChanged>(this);
}

void VandrelAnalyticsHelper::OnDestroy() {
  world().sceneLoaded().Remove<&VandrelAnalyticsHelper::OnSceneLoaded>(this);
  world().applicationPauseChanged().Remove<&VandrelAnalyticsHelper::OnPauseChanged>(this);
  if (instance == this) instance = nullptr;
}

void VandrelAnalyticsHelper::OnSceneLoaded(const std::string& sceneName) {
  // Cancel first so that loading the level again never leaves two counters running.
  if (counter_) CancelInvoke(counter_);
  counter_ = {};
  if (sceneName != MetaData::Strings::Scenes::InGame) return;
  ++DurationInGameAds;
  counter_ = InvokeRepeating([this] { ++DurationInGameAds; }, 1.0f, 1.0f);
}

void VandrelAnalyticsHelper::SendToBoth(const std::string& Key, const std::string& Value) {
  appAnalytics_->LogAppEvent(Key, ValueToSum(Key, Value), {{Key, Value}});
  eventAnalytics_->LogEvent(Key, Key, Value);
}

void VandrelAnalyticsHelper::ReportEvent(const std::string& Key, const std::string& Value) {
  SendToBoth(Key, Value);
  if (IsAdvertisementEvent(Key)) SendToBoth(std::string(Analytics::Ad), Value);
}

void VandrelAnalyticsHelper::GameStart(int level) { publisherKit->GameStarted(level); }

void VandrelAnalyticsHelper::GameFinish(bool win, int level) { publisherKit->GameFinished(win, level); }

void VandrelAnalyticsHelper::OnApplicationPause() { engine::Log::Info("IsPause"); }

void VandrelAnalyticsHelper::OnPauseChanged(bool paused) {
  if (paused) OnApplicationPause();
}

void VandrelAnalyticsHelper::OnApplicationQuit() {
  engine::Log::Info("IsQuit");
  ReportEvent(std::string(Analytics::Exit), "1");
}
