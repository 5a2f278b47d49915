#pragma once
// The shot curve shared by the player and the opponent: a cubic Bezier curve of four control
// points, B(t) = (1 - t)^3 P1 + 3t(1 - t)^2 P2 + 3t^2(1 - t) P3 + t^3 P4.

#include "engine/Math.h"

namespace ShotCurve {

inline engine::Vector3 Point(const engine::Vector3& p1, const engine::Vector3& p2, const engine::Vector3& p3,
                             const engine::Vector3& p4, float t) {
  const float u = 1 - t;
  return p1 * (u * u * u) + p2 * (3 * t * u * u) + p3 * (3 * t * t * u) + p4 * (t * t * t);
}

// Fractions of the aim distance at which the control points rest: a straight line ending 5 %
// beyond the aim point.
inline constexpr float kPoint2 = 0.328f;
inline constexpr float kPoint3 = 0.933f;
inline constexpr float kPoint4 = 1.05f;

}  // namespace ShotCurve
