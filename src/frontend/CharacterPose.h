#pragma once
// Procedural animation for characters: the game only sets the "Shot" trigger and the "Win" and
// "Lose" booleans on an Animator, and this turns them into a kick, a victory hop with arms up and
// a slump, with idle breathing otherwise. The rig is a whole-body transform plus joint angles of
// the rigid parts, applied when drawing, so the game's transforms (and headless runs) never see it.

#include <map>
#include <memory>

#include <glm/glm.hpp>

#include "engine/Animator.h"

namespace frontend {

enum class Expression { Neutral, Happy, Sad };

// Angles in degrees. Legs and arms pitch about the hip or shoulder, positive forward (+z, where
// the character faces); an arm's raise lifts it out to the side, 180 straight up.
struct Rig {
  glm::mat4 body{1.0f};
  float leftLeg = 0, rightLeg = 0;
  float leftArm = 0, rightArm = 0;
  float leftRaise = 0, rightRaise = 0;
  float torsoLean = 0;  // forward
  float headTilt = 0;   // forward
  float breath = 1;     // chest scale
  Expression face = Expression::Neutral;
};

class CharacterPose {
 public:
  static constexpr float kShotSeconds = 0.55f;

  // Consumes the "Shot" trigger and returns the rig of `animator` at `now` (unscaled seconds).
  Rig Update(engine::Animator& animator, double now);
  // The rig for a state: seconds since the last shot (negative: none), the two flags, and a
  // phase so that a row of characters does not move in step.
  static Rig RigFor(double now, double sinceShot, bool win, bool lose, float phase);
  // The whole-body part of it.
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
