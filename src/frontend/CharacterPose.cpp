#include "frontend/CharacterPose.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace frontend {

glm::mat4 CharacterPose::Update(engine::Animator& animator, double now) {
  auto [it, inserted] = states_.try_emplace(&animator);
  State& s = it->second;
  if (inserted || s.owner.expired()) {
    s = State{};
    s.owner = animator.weak_from_this();
    s.phase = static_cast<float>(states_.size()) * 1.7f;
  }
  if (animator.ConsumeTrigger("Shot")) s.shotAt = now;
  return Pose(now, now - s.shotAt, animator.GetBool("Win"), animator.GetBool("Lose"), s.phase);
}

glm::mat4 CharacterPose::Pose(double now, double sinceShot, bool win, bool lose, float phase) {
  const float t = static_cast<float>(now) + phase;
  glm::mat4 m(1.0f);
  if (win) {
    // Hops with a little twist on each landing.
    const float hop = std::fabs(std::sin(t * 5.5f));
    m = glm::translate(m, {0, 0.28f * hop, 0});
    m = glm::rotate(m, glm::radians(12.0f * std::sin(t * 2.75f)), {0, 1, 0});
    m = glm::scale(m, {1 + 0.05f * (1 - hop), 1 - 0.07f * (1 - hop), 1 + 0.05f * (1 - hop)});
    return m;
  }
  if (lose) {
    // Slumped forward, breathing slowly.
    m = glm::rotate(m, glm::radians(16.0f), {1, 0, 0});
    m = glm::scale(m, {1, 0.92f + 0.015f * std::sin(t * 1.3f), 1});
    return m;
  }
  // Idle: a slow sway and breath.
  m = glm::translate(m, {0, 0.015f * std::sin(t * 2.2f), 0});
  m = glm::rotate(m, glm::radians(2.5f * std::sin(t * 1.1f)), {0, 0, 1});
  if (sinceShot >= 0 && sinceShot < kShotSeconds) {
    // The kick: lean into the ball and come back, with a short lunge forward (+z).
    const float k = std::sin(static_cast<float>(sinceShot / kShotSeconds) * engine::math::kPi);
    m = glm::translate(m, {0, 0, 0.25f * k});
    m = glm::rotate(m, glm::radians(22.0f * k), {1, 0, 0});
  }
  return m;
}

void CharacterPose::Prune() {
  for (auto it = states_.begin(); it != states_.end();)
    it = it->second.owner.expired() ? states_.erase(it) : std::next(it);
}

}  // namespace frontend
