#pragma once
// The first app-analytics service, simulated: it must be initialised and the app marked active,
// then each app event (name, number to sum, parameters) becomes one line of analytics-1.jsonl in
// the data folder and one call of the listeners.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "kits/AnalyticsEvent.h"
#include "system/CallbackList.h"
#include "system/JsonLinesFile.h"

namespace engine {

class AppAnalytics {
 public:
  static constexpr std::string_view kServiceName = "analytics-1";
  static constexpr std::string_view kFileName = "analytics-1.jsonl";

  // Writes into `folder`/analytics-1.jsonl; an empty folder writes no file (listeners still run).
  explicit AppAnalytics(const std::filesystem::path& folder);

  // Initialisation has nothing to wait for on a desktop, so it completes at once: `onInitialised`
  // runs before this returns. Asked again, it only runs the callback.
  void Initialise(const std::function<void()>& onInitialised);
  bool IsInitialised() const { return initialised_; }

  // Refused with a warning before initialisation, as the real service refuses it.
  void ActivateApp();
  bool IsActive() const { return active_; }

  // Recorded whether or not the app is active: an early event is still worth keeping.
  void LogAppEvent(const std::string& name, double valueToSum, const std::map<std::string, std::string>& parameters);

  CallbackList<const AnalyticsEvent&>& Events() { return events_; }

 private:
  JsonLinesFile file_;
  bool initialised_ = false;
  bool active_ = false;
  CallbackList<const AnalyticsEvent&> events_;
};

}  // namespace engine
