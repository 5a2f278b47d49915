#pragma once
// Stepping a world frame by frame in tests, with the unit in each name: frames, or seconds of
// the fixed 1/60 s frames a world runs unless given another clock.

#include <cmath>

#include "engine/World.h"

namespace testing_support {

inline constexpr int kFramesPerSecond = 60;

// The whole frames nearest to `seconds`.
inline int FramesIn(double seconds) { return static_cast<int>(std::lround(seconds * kFramesPerSecond)); }

inline void StepFrames(engine::World& world, int frames) {
  for (int i = 0; i < frames; ++i) world.Frame();
}

inline void StepSeconds(engine::World& world, double seconds) { StepFrames(world, FramesIn(seconds)); }

// Frames until `done` holds, asked before each frame, at most `limitFrames`; whether it came to
// hold.
template <class Done>
bool StepUntil(engine::World& world, Done done, int limitFrames) {
  for (int i = 0; i < limitFrames; ++i) {
    if (done()) return true;
    world.Frame();
  }
  return done();
}

}  // namespace testing_support
