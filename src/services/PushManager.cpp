/*
 * Checks the push service's application id from the build settings and registers with the service
 * when the component starts. ApplySettings fills `appId`, which Start hands to the kit, so it has
 * to run first.
 */
#include "services/PushManager.h"

#include "system/Log.h"
#include "kits/PushKit.h"
#include "kits/ServiceKits.h"
#include "system/Settings.h"
#include "services/AccountIdForms.h"

std::string PushManager::ApplySettings(const engine::Settings& settings) {
  const std::optional<std::string> value = settings.Get(kAppIdSetting);
  // A malformed value is stored all the same; only the returned message tells the caller, and it
  // gives the length rather than the value.
  appId = value.value_or("");
  if (!value) return std::string("setting ") + kAppIdSetting + " is missing";
  if (!AccountIdForms::IsPushAppId(*value))
    return std::string("setting ") + kAppIdSetting + " must be 8-4-4-4-12 hexadecimal digits joined by '-' (it has " +
           std::to_string(value->size()) + " characters)";
  return {};
}

void PushManager::OnNotificationOpened() {}

void PushManager::Start() {
  if (!kit) kit = &engine::ServiceKits::Current().pushKit();
  kit->StartInit(appId);
  kit->HandleNotificationOpened([](const engine::PushNotification&) { OnNotificationOpened(); });
  // The game asks by itself below, and links never open inside the game.
  kit->Settings(engine::PushSettings{false, false});
  kit->EndInit();
  kit->InFocusDisplaying(engine::PushDisplay::Notification);
  kit->PromptForPushNotificationsWithUserResponse(
      [](bool accepted) { engine::Log::Info(std::string(kAnswerLabel) + (accepted ? "True" : "False")); });
}
