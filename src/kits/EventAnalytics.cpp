/*
 * Writes each event as a JSON line and then passes it to the listeners.
 */
#include "kits/EventAnalytics.h"

#include <nlohmann/json.hpp>

namespace engine {

EventAnalytics::EventAnalytics(const std::filesystem::path& folder)
    : file_(folder.empty() ? std::filesystem::path() : folder / kFileName) {}

void EventAnalytics::LogEvent(const std::string& name, const std::string& parameterName,
                              const std::string& parameterValue) {
  nlohmann::ordered_json line;
  line["name"] = name;
  line["parameterName"] = parameterName;
  line["parameterValue"] = parameterValue;
  file_.Append(line);
  // The parameter's text serves both as the event's value and as the single entry of its parameter
  // map.
  events_.Invoke(AnalyticsEvent{std::string(kServiceName), name, parameterValue, {{parameterName, parameterValue}}});
}

}  // namespace engine
