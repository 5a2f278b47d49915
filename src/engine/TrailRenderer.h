#pragma once
// A fading trail behind a moving object (the ball in flight). The frontend records the points
// itself; the model only says whether to add new ones, how long they last and when to drop them.

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class TrailRenderer : public Component {
 public:
  bool emitting = true;
  float time = 0.5f;  // seconds a point lives
  float width = 0.2f;
  Color color = Color::White();
  std::string material;

  // Drops every point laid so far (a ball put back on the tee must not trail from the goal).
  void Clear() { ++clearCount_; }
  // Goes up by one on every Clear(); the frontend drops its points when it sees a new value.
  std::uint64_t clearCount() const { return clearCount_; }

 private:
  std::uint64_t clearCount_ = 0;
};

}  // namespace engine
