#pragma once
// The stage board the view moves to slides in from the side. The boards are the children of
// the level holder, laid one behind the other; the one under the camera's line of sight is
// the board in view, and a change of it onwards (the next stage, or a new level's first
// board) starts the slide. Only the drawing moves: the game's objects stay where they are.

#include <glm/glm.hpp>

#include "engine/Camera.h"
#include "engine/Handle.h"
#include "engine/World.h"

namespace frontend {

class BoardSlide {
 public:
  void Update(engine::World& world, const engine::Camera* camera, double now);
  // The board drawn away from its place this frame (null when none is), and by how much.
  const engine::Transform* board() const { return sliding_ ? &current_->transform() : nullptr; }
  glm::vec3 offset() const { return offset_; }

 private:
  engine::Handle<engine::GameObject> holder_, current_;
  double since_ = 0;
  glm::vec3 offset_{0.0f};
  bool sliding_ = false;
};

}  // namespace frontend
