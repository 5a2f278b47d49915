#pragma once
// The one easing curve of the interface's motion (presses, fades, slides, counters): fast at
// first and settling gently, so a change reads at once and ends without a jolt.

#include <algorithm>

namespace frontend {

// 0 at t <= 0, 1 at t >= 1, cubic ease-out between.
inline float EaseOut(float t) {
  const float u = 1 - std::clamp(t, 0.0f, 1.0f);
  return 1 - u * u * u;
}

// How far along a motion of `seconds` is after `elapsed`, eased; a motion of no length is done.
inline float EasedProgress(float elapsed, float seconds) { return seconds > 0 ? EaseOut(elapsed / seconds) : 1.0f; }

}  // namespace frontend
