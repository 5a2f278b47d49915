/*
 * Records each app event twice over, first as a JSON line in the file and then as a call to the
 * listeners, with initialisation needed only for marking the app active.
 */
#include "kits/AppAnalytics.h"

#include <nlohmann/json.hpp>

#include "system/Log.h"

namespace engine {

AppAnalytics::AppAnalytics(const std::filesystem::path& folder)
    : file_(folder.empty() ? std::filesystem::path() : folder / kFileName) {}

void AppAnalytics::Initialise(const std::function<void()>& onInitialised) {
  initialised_ = true;
  if (onInitialised) onInitialised();
}

void AppAnalytics::ActivateApp() {
  if (!initialised_) {
    Log::Warning("analytics-1: the app cannot be marked active before the service is initialised");
    return;
  }
  active_ = true;
  file_.Append({{"kind", "activateApp"}});
}

void AppAnalytics::LogAppEvent(const std::string& name, double valueToSum,
                               const std::map<std::string, std::string>& parameters) {
  nlohmann::ordered_json line;
  line["kind"] = "appEvent";
  line["name"] = name;
  line["valueToSum"] = NumberJson(valueToSum);
  line["parameters"] = parameters;
  // The line is appended before the listeners run; active_ is not consulted here.
  file_.Append(line);
  events_.Invoke(AnalyticsEvent{std::string(kServiceName), name, valueToSum, parameters});
}

}  // namespace engine
