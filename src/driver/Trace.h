#pragma once
// The headless trace: JSON lines of what happened, each with the frame, the game time and a
// kind. Nothing in it depends on the wall clock, so a seed and a script always give the same bytes.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

#include "system/CallbackList.h"

namespace engine {
class World;
class PrefsStore;
class ServiceKits;
}  // namespace engine

namespace driver {

class Trace {
 public:
  Trace(std::ostream* out, engine::World& world) : out_(out), world_(world) {}
  // Stops following what it follows; the store and the kits it follows must still be there.
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // `fields` members follow "frame", "t" and "kind" in the order given.
  void Write(std::string_view kind, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());
  bool enabled() const { return out_ != nullptr; }

  // Each writes a line for everything of its source from now on, so a run follows the log first
  // (opening the store logs why it cannot keep progress), then the store (the kits write to it),
  // then the kits, then the game.
  void FollowLog();                             // "log"
  void FollowStore(engine::PrefsStore& store);  // "pref"
  void FollowKits(engine::ServiceKits& kits);   // "event", "kit", "push"
  void FollowGame();                            // "ui", "ad", "scene", "sound", "level", "shot"

 private:
  std::ostream* out_;
  engine::World& world_;
  engine::PrefsStore* store_ = nullptr;
  engine::ServiceKits* kits_ = nullptr;
  engine::CallbackToken logToken_, prefsToken_, appEventToken_, eventToken_, kitToken_, pushToken_;
  engine::CallbackToken panelToken_, adToken_, soundToken_, startedToken_, goalToken_, endedToken_, shotToken_;
};

}  // namespace driver
