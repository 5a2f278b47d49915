#include "level/BalloonScript.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace {

// Runs from 0 up to `length` and back down to 0, repeatedly, as t grows.
float PingPong(float t, float length) {
  if (!(length > 0)) return 0;
  const float m = std::fmod(std::fabs(t), 2 * length);
  return m <= length ? m : 2 * length - m;
}

}  // namespace

void BalloonScript::Update() {
  const float t = engine::Time::time();
  const float dt = engine::Time::deltaTime();
  // Centred on half the swing, so a whole bob or sway adds up to nothing: no drift.
  transform().Translate(engine::Vector3::Up() * ((PingPong(t, valuePos) - valuePos * 0.5f) * speedPos * dt));
  transform().Rotate(engine::Vector3{0, (PingPong(t, value) - value * 0.5f) * speed * dt, 0});
}
