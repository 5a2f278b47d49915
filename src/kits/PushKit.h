#pragma once
// The push-notification service, simulated. The game starts its initialisation with the
// application id, registers what to do when a notification is opened, passes settings, finishes
// initialisation, chooses how notifications show while it is in front, and asks the player for
// permission. As a phone's system does, the kit asks once per installation and remembers the
// answer (push-permission.json in the data folder); later requests get the remembered answer
// without asking. The window draws the question as a system dialog; the headless script answers
// it. Answers reach the game on the next Pump, between frames.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "system/CallbackList.h"

namespace engine {

struct PushSettings {
  bool autoPrompt = true;      // the service asks for permission by itself when initialised
  bool inAppLaunchUrl = true;  // links in notifications open inside the game
};

enum class PushDisplay { None, InAppAlert, Notification };

struct PushNotification {
  std::string title, body;
};

// For the trace: "init", "asked" (the player is asked), "answer" (with `allowed`).
struct PushNotice {
  std::string what;
  std::optional<bool> allowed;
};

class PushKit {
 public:
  static constexpr std::string_view kFileName = "push-permission.json";

  // Remembers the answer in `folder`/push-permission.json; an empty folder remembers it for this
  // run only.
  explicit PushKit(const std::filesystem::path& folder);
  PushKit(const PushKit&) = delete;
  PushKit& operator=(const PushKit&) = delete;

  // --- what the game calls ---
  void StartInit(const std::string& appId);
  void HandleNotificationOpened(std::function<void(const PushNotification&)> handler);
  void Settings(const PushSettings& settings);
  void EndInit();
  void InFocusDisplaying(PushDisplay display);
  void PromptForPushNotificationsWithUserResponse(std::function<void(bool accepted)> response);

  bool IsInitialized() const { return initialised_; }
  const std::string& appId() const { return appId_; }
  const PushSettings& settings() const { return settings_; }
  PushDisplay inFocusDisplaying() const { return display_; }

  // --- what the player (the system dialog, the script) does ---
  bool PromptPending() const { return pending_; }
  // Answers the pending question; false when none is pending.
  bool Answer(bool allowed);
  // The answer of this installation, if it was ever given.
  std::optional<bool> RememberedAnswer() const { return remembered_; }
  // This installation answered before (a replay starts where its recording did).
  void SetRememberedAnswer(bool allowed) { Remember(allowed); }
  // The player opens a notification: the opened handler runs on the next Pump.
  void OpenNotification(const PushNotification& notification);

  void Pump();
  CallbackList<const PushNotice&>& Notices() { return notices_; }

 private:
  void Ask();
  void Remember(bool allowed);
  void Load();

  std::filesystem::path file_;
  std::string appId_;
  bool initStarted_ = false;
  bool initialised_ = false;
  PushSettings settings_;
  PushDisplay display_ = PushDisplay::InAppAlert;
  std::function<void(const PushNotification&)> opened_;
  std::deque<std::function<void()>> queue_;
  std::deque<std::function<void(bool)>> responses_;  // waiting for the player's answer
  bool pending_ = false;
  std::optional<bool> remembered_;
  CallbackList<const PushNotice&> notices_;
};

}  // namespace engine
