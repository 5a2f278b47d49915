#pragma once
// The second app-analytics service, simulated: each event (name and one named text parameter)
// becomes one line of analytics-2.jsonl in the data folder and one call of the listeners.

#include <filesystem>
#include <string>
#include <string_view>

#include "kits/AnalyticsEvent.h"
#include "system/CallbackList.h"
#include "system/JsonLinesFile.h"

namespace engine {

class EventAnalytics {
 public:
  static constexpr std::string_view kServiceName = "analytics-2";
  static constexpr std::string_view kFileName = "analytics-2.jsonl";

  // Writes into `folder`/analytics-2.jsonl; an empty folder writes no file (listeners still run).
  explicit EventAnalytics(const std::filesystem::path& folder);

  void LogEvent(const std::string& name, const std::string& parameterName, const std::string& parameterValue);

  CallbackList<const AnalyticsEvent&>& Events() { return events_; }

 private:
  JsonLinesFile file_;
  CallbackList<const AnalyticsEvent&> events_;
};

}  // namespace engine
