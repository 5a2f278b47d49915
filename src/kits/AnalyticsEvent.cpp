/*
 * Turns an analytics event into ordered JSON fields, writing whole numbers as integers.
 */
#include "kits/AnalyticsEvent.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace engine {

nlohmann::ordered_json NumberJson(double value) {
  // 2^53: beyond it a double no longer holds every whole number.
  constexpr double kExactLimit = 9007199254740992.0;
  // 1.0 becomes 1 and 2.5 stays as it is. The limit also keeps the cast within the integer's
  // range; infinities and larger values remain doubles.
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= kExactLimit)
    return static_cast<std::int64_t>(value);
  return value;
}

nlohmann::ordered_json AnalyticsEvent::TraceFields() const {
  nlohmann::ordered_json fields;
  fields["service"] = service;
  fields["name"] = name;
  if (const double* number = std::get_if<double>(&value))
    fields["value"] = NumberJson(*number);
  else
    fields["value"] = std::get<std::string>(value);
  return fields;
}

}  // namespace engine
