#include "frontend/CharacterPose.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace frontend {

Rig CharacterPose::Update(engine::Animator& animator, double now) {
  auto [it, inserted] = states_.try_emplace(&animator);
  State& s = it->second;
  if (inserted || s.owner.expired()) {
    s = State{};
    s.owner = animator.weak_from_this();
    s.phase = static_cast<float>(states_.size()) * 1.7f;
  }
  if (animator.ConsumeTrigger("Shot")) s.shotAt = now;
  return RigFor(now, now - s.shotAt, animator.GetBool("Win"), animator.GetBool("Lose"), s.phase);
}

glm::mat4 CharacterPose::Pose(double now, double sinceShot, bool win, bool lose, float phase) {
  return RigFor(now, sinceShot, win, lose, phase).body;
}

Rig CharacterPose::RigFor(double now, double sinceShot, bool win, bool lose, float phase) {
  const float t = static_cast<float>(now) + phase;
  Rig r;
  glm::mat4& m = r.body;
  if (win) {
    // Hops with a little twist on each landing, both arms up and waving.
    const float hop = std::fabs(std::sin(t * 5.5f));
    m = glm::translate(m, {0, 0.28f * hop, 0});
    m = glm::rotate(m, glm::radians(12.0f * std::sin(t * 2.75f)), {0, 1, 0});
    m = glm::scale(m, {1 + 0.05f * (1 - hop), 1 - 0.07f * (1 - hop), 1 + 0.05f * (1 - hop)});
    r.leftRaise = 150 + 20 * std::sin(t * 11.0f);
    r.rightRaise = 150 + 20 * std::sin(t * 11.0f + 1.5f);
    r.leftLeg = -15 * hop;
    r.rightLeg = 15 * hop;
    r.headTilt = -12;
    r.face = Expression::Happy;
    return r;
  }
  if (lose) {
    // Slumped forward, head down, arms hanging, breathing slowly.
    m = glm::rotate(m, glm::radians(16.0f), {1, 0, 0});
    m = glm::scale(m, {1, 0.92f + 0.015f * std::sin(t * 1.3f), 1});
    r.torsoLean = 10;
    r.headTilt = 28;
    r.leftArm = r.rightArm = 12;
    r.leftRaise = r.rightRaise = 4;
    r.face = Expression::Sad;
    return r;
  }
  // Idle: a slow sway, the chest rising and falling, the arms swinging a little with it.
  const float breath = std::sin(t * 2.2f);
  m = glm::translate(m, {0, 0.015f * breath, 0});
  m = glm::rotate(m, glm::radians(2.5f * std::sin(t * 1.1f)), {0, 0, 1});
  r.breath = 1 + 0.03f * breath;
  r.leftRaise = r.rightRaise = 8 + 3 * breath;
  r.leftArm = 4 * std::sin(t * 1.1f);
  r.rightArm = -r.leftArm;
  if (sinceShot >= 0 && sinceShot < kShotSeconds) {
    // The kick: the right leg draws back, then swings through; the body leans into the ball with
    // a short lunge forward (+z) and the arms swing against the leg for balance.
    const float u = static_cast<float>(sinceShot / kShotSeconds);
    const float k = std::sin(u * engine::math::kPi);
    const float swing = std::sin(u * 2 * engine::math::kPi - 0.6f);
    m = glm::translate(m, {0, 0, 0.25f * k});
    m = glm::rotate(m, glm::radians(22.0f * k), {1, 0, 0});
    r.rightLeg = -35 * (1 - u) * (1 - u) + 75 * k * u;
    r.leftLeg = -10 * k;
    r.leftArm = 45 * swing;
    r.rightArm = -45 * swing;
    r.leftRaise = r.rightRaise = 25 * k;
    r.headTilt = 10 * k;
  }
  return r;
}

void CharacterPose::Prune() {
  for (auto it = states_.begin(); it != states_.end();)
    it = it->second.owner.expired() ? states_.erase(it) : std::next(it);
}

}  // namespace frontend
