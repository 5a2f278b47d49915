#pragma once
// One event as an analytics service received it, handed to that service's listeners (the headless
// driver turns it into a trace line). Carries no wall-clock time, so traces repeat exactly.

#include <map>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace engine {

struct AnalyticsEvent {
  std::string service;  // "analytics-1" or "analytics-2"
  std::string name;
  std::variant<double, std::string> value;  // the number to sum, or the parameter's text
  std::map<std::string, std::string> parameters;

  // {"service": ..., "name": ..., "value": ...}; a whole number to sum is written without ".0".
  nlohmann::ordered_json TraceFields() const;
};

// A number as JSON: whole numbers as integers so that 1 reads "1" in files and traces.
nlohmann::ordered_json NumberJson(double value);

}  // namespace engine
