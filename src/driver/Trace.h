#pragma once
// The headless trace: JSON lines of what happened, each with the frame, the game time and a
// kind. Nothing in it depends on the wall clock, so a seed and a script always give the same bytes.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

namespace engine {
class World;
}

namespace driver {

class Trace {
 public:
  Trace(std::ostream* out, const engine::World& world) : out_(out), world_(world) {}
  // `fields` members follow "frame", "t" and "kind" in the order given.
  void Write(std::string_view kind, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
  bool enabled() const { return out_ != nullptr; }

 private:
  std::ostream* out_;
  const engine::World& world_;
};

}  // namespace driver
