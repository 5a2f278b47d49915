#pragma once
// Sees coins and keys picked up on the boards, from what is drawn alone: the game destroys a
// pick-up the moment a ball touches it, so one that is gone for good the frame after a ball
// was upon it was taken. One that is only hidden, or that goes with its whole board (a new
// level's boards replacing the old), was not.

#include <vector>

#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "engine/Handle.h"

namespace frontend {

enum class PickupKind { Gold, Key };

// A pick-up taken, where it was drawn: in the world, and on the screen (pixels, origin
// bottom-left; `onScreen` false when it was behind the camera).
struct TakenPickup {
  PickupKind kind;
  glm::vec3 world;
  glm::vec2 screen;
  bool onScreen;
};

class PickupWatch {
 public:
  PickupWatch();

  void BeginFrame();
  // Every object the frame draws, at the place it is drawn.
  void See(engine::GameObject& object, const glm::vec3& at);
  // Ends the frame: the pick-ups taken since the frame before (screen places not yet set).
  const std::vector<TakenPickup>& EndFrame();

 private:
  struct Seen {
    engine::Handle<engine::GameObject> object, board;  // the board it lies on, when it has one
    bool onBoard;
    glm::vec3 at;
    PickupKind kind;
    bool touched;
  };
  std::vector<Seen> now_, before_;
  std::vector<glm::vec3> balls_;
  std::vector<TakenPickup> taken_;
};

}  // namespace frontend
