#include "Trace.h"

#include <cmath>

#include "platform/World.h"

namespace driver {

void Trace::Write(std::string_view kind, const nlohmann::ordered_json& fields) {
  if (!out_) return;
  nlohmann::ordered_json line;
  line["frame"] = world_.time().frameCount;
  // Microseconds are plenty and keep the numbers short and stable.
  line["t"] = std::round(world_.time().time * 1e6) / 1e6;
  line["kind"] = kind;
  for (const auto& [k, v] : fields.items()) line[k] = v;
  *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out_->flush();
}

}  // namespace driver
