#pragma once
// Registers the game with the push service once per application start and asks the player for
// permission to show notifications. The game does nothing when a notification is opened: the
// registration only lets the service reach the device.

#include <string>

#include "engine/Component.h"

namespace engine {
class PushKit;
class Settings;
}  // namespace engine

class PushManager : public engine::Component {
 public:
  static constexpr const char* kAppIdSetting = "push_app_id";
  // Written to the log before the answer ("True" or "False").
  static constexpr const char* kAnswerLabel = "Push notifications allowed: ";

  // The service's application id (8-4-4-4-12 hexadecimal digits), a build setting.
  std::string appId;
  // Left unset, the push kit of engine::ServiceKits::Current().
  engine::PushKit* kit = nullptr;

  // Reads the application id; an empty text when it is in its form, else the message naming the
  // setting (the caller logs it and leaves push off).
  std::string ApplySettings(const engine::Settings& settings);

 protected:
  void Start() override;

 private:
  static void OnNotificationOpened();
};
