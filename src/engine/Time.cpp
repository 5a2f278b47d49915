/*
 * Answers game code's time queries from the current world's clock, and measures real frame lengths
 * for RealClock.
 */
#include "engine/Time.h"

#include <algorithm>

#include "engine/World.h"

namespace engine {

float Time::deltaTime() { return World::Current().time().deltaTime; }
float Time::unscaledDeltaTime() { return World::Current().time().unscaledDeltaTime; }
float Time::timeScale() { return World::Current().time().timeScale; }
void Time::SetTimeScale(float scale) { World::Current().time().timeScale = std::max(0.0f, scale); }
float Time::fixedDeltaTime() { return World::Current().time().fixedDeltaTime; }
float Time::time() { return static_cast<float>(World::Current().time().time); }
float Time::unscaledTime() { return static_cast<float>(World::Current().time().unscaledTime); }
float Time::timeSinceLevelLoad() {
  const World& w = World::Current();
  // Subtracting in double before narrowing keeps short spans precise late in a long session.
  return static_cast<float>(w.time().time - w.sceneLoadTime());
}
std::int64_t Time::frameCount() { return World::Current().time().frameCount; }

double RealClock::NextFrameSeconds() {
  const auto now = std::chrono::steady_clock::now();
  if (!started_) {
    started_ = true;
    last_ = now;
    // The first call has no earlier reading to measure from.
    return 1.0 / 60.0;
  }
  const double dt = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  // A 2 s stall is reported as 1/3 s, and as last_ has already moved on, the rest is dropped
  // rather than caught up later.
  return std::clamp(dt, 0.0, kMaxFrame);
}

}  // namespace engine
