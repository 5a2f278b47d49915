#include "frontend/EffectCurves.h"

#include <algorithm>
#include <cmath>

namespace frontend::effects {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kShakeLeanDegrees = 12;
constexpr float kShakeWobblesPerSecond = 9;
constexpr float kFlightBow = 0.3f;  // the arc's bow as a share of the distance flown

}  // namespace

float EaseOutCubic(float t) {
  const float u = 1 - std::clamp(t, 0.0f, 1.0f);
  return 1 - u * u * u;
}

float EaseInOutSine(float t) { return 0.5f - 0.5f * std::cos(kPi * std::clamp(t, 0.0f, 1.0f)); }

float BoardSlideLeft(float seconds) {
  if (seconds < 0 || seconds >= kBoardSlideSeconds) return 0;
  return 1 - EaseOutCubic(seconds / kBoardSlideSeconds);
}

glm::vec2 FlightPoint(glm::vec2 from, glm::vec2 to, float progress) {
  const float t = EaseInOutSine(progress);
  const glm::vec2 chord = to - from;
  glm::vec2 normal(-chord.y, chord.x);
  // Bowed upwards: a coin tossed left or right climbs before it drops into the counter.
  if (normal.y < 0 || (normal.y == 0 && normal.x < 0)) normal = -normal;
  const glm::vec2 control = (from + to) * 0.5f + normal * kFlightBow;
  const float u = 1 - t;
  return u * u * from + 2 * u * t * control + t * t * to;
}

float FlightScale(float progress) {
  const float p = std::clamp(progress, 0.0f, 1.0f);
  // Up to 1.3 in the first fifth, then down to 0.7 as it reaches the counter.
  return p < 0.2f ? 1 + 1.5f * p : 1.3f - 0.75f * (p - 0.2f);
}

float ShakeDegrees(float seconds) {
  if (seconds <= 0 || seconds >= kShakeSeconds) return 0;
  const float envelope = std::sin(kPi * seconds / kShakeSeconds);
  return kShakeLeanDegrees * envelope * std::sin(2 * kPi * kShakeWobblesPerSecond * seconds);
}

float ShakeScale(float seconds) {
  if (seconds <= 0 || seconds >= kShakeSeconds) return 1;
  return 1 + 0.06f * std::sin(kPi * seconds / kShakeSeconds);
}

}  // namespace frontend::effects
