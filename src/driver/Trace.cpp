#include "driver/Trace.h"

#include <cmath>

#include "system/TextEscape.h"
#include "engine/World.h"

namespace driver {

namespace {

// Stored values and script texts reach the trace as they are; a byte that is not UTF-8 is
// written as "\xNN" rather than replaced, so the line still says what was there.
nlohmann::ordered_json Escaped(const nlohmann::ordered_json& value) {
  if (value.is_string()) return engine::EscapeInvalidUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& e : value) out.push_back(Escaped(e));
    return out;
  }
  if (value.is_object()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [k, v] : value.items()) out[engine::EscapeInvalidUtf8(k)] = Escaped(v);
    return out;
  }
  return value;
}

}  // namespace

void Trace::Write(std::string_view kind, const nlohmann::ordered_json& fields) {
  if (!out_) return;
  nlohmann::ordered_json line;
  line["frame"] = world_.time().frameCount;
  // Microseconds are plenty and keep the numbers short and stable.
  line["t"] = std::round(world_.time().time * 1e6) / 1e6;
  line["kind"] = kind;
  for (const auto& [k, v] : fields.items()) line[engine::EscapeInvalidUtf8(k)] = Escaped(v);
  *out_ << line.dump() << '\n';
  out_->flush();
}

}  // namespace driver
