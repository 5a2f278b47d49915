#pragma once
// Procedural animation for characters: the game only sets the "Shot" trigger and the "Win" and
// "Lose" booleans on an Animator, and this turns them into a kick, a victory hop and a slump,
// with a gentle idle sway otherwise. The pose is an extra local transform applied when drawing,
// so the game's transforms (and so headless runs) never see it.

#include <map>
#include <memory>

#include <glm/glm.hpp>

#include "engine/Animator.h"

namespace frontend {

class CharacterPose {
 public:
  static constexpr float kShotSeconds = 0.55f;

  // Consumes the "Shot" trigger and returns the pose of `animator` at `now` (unscaled seconds).
  glm::mat4 Update(engine::Animator& animator, double now);
  // Pose for a state, for tests: seconds since the last shot (negative: none), the two flags.
  static glm::mat4 Pose(double now, double sinceShot, bool win, bool lose, float phase);
  // Forgets animators that are gone.
  void Prune();

 private:
  struct State {
    std::weak_ptr<engine::Component> owner;
    double shotAt = -1e9;
    float phase = 0;  // so a row of characters does not sway in step
  };
  std::map<const engine::Animator*, State> states_;
};

}  // namespace frontend
