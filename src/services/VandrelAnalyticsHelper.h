#pragma once
// The one door through which the game reports what the player does: every event goes to both
// analytics services (advertisement events are followed by the generic "V2_Ad"), level starts and
// finishes go to the publisher's kit, and the in-level play-time counter that decides when an
// interstitial may be shown lives here.

#include <string>

#include "engine/Component.h"
#include "engine/InvokeScheduler.h"

namespace engine {
class AppAnalytics;
class EventAnalytics;
class PublisherKit;
}  // namespace engine

class VandrelAnalyticsHelper : public engine::Component {
 public:
  static VandrelAnalyticsHelper* instance;

  // Set by the scene; when left unset, the publisher kit of engine::ServiceKits::Current().
  engine::PublisherKit* publisherKit = nullptr;
  // Seconds of level play since the last interstitial; the level's main-menu button reads it and
  // sets it back to 0 when it shows one.
  int DurationInGameAds = 0;

  // Every caller passes "1" as `Value`.
  void ReportEvent(const std::string& Key, const std::string& Value);
  // `level` is zero-based.
  void GameStart(int level);
  void GameFinish(bool win, int level);

  // The application is paused (the world says so, see World::SetApplicationPaused) or quits
  // (the program's main loop calls it).
  void OnApplicationPause();
  void OnApplicationQuit();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnSceneLoaded(const std::string& sceneName);
  void OnPauseChanged(bool paused);
  void SendToBoth(const std::string& Key, const std::string& Value);

  engine::AppAnalytics* appAnalytics_ = nullptr;
  engine::EventAnalytics* eventAnalytics_ = nullptr;
  engine::InvokeId counter_;
};
