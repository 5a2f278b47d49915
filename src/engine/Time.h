#pragma once
// Frame timing. The windowed game runs on the real clock; headless runs use a fixed step, so a
// minute of game time takes milliseconds and every run with the same input is the same run.

#include <chrono>
#include <cstdint>

namespace engine {

struct TimeState {
  float deltaTime = 0;          // scaled duration of this frame
  float unscaledDeltaTime = 0;  // real duration of this frame
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;  // physics step
  double time = 0;               // scaled seconds since start, at the start of this frame
  double unscaledTime = 0;       // real seconds since start, at the start of this frame
  std::int64_t frameCount = 0;   // frames begun so far
};

// Static access for game code; reads the current world's clock.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  static float time();
  static float unscaledTime();
  static float timeSinceLevelLoad();
  static std::int64_t frameCount();
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Real seconds the frame about to run lasts.
  virtual double NextFrameSeconds() = 0;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(double step = 1.0 / 60.0) : step_(step) {}
  double NextFrameSeconds() override { return step_; }
  // The frames from now on last `step` seconds each.
  void SetStep(double step) { step_ = step; }
  double step() const { return step_; }

 private:
  double step_;
};

class RealClock final : public Clock {
 public:
  double NextFrameSeconds() override;

 private:
  // A long stall (a debugger, a dragged window) must not fling the balls across the board.
  static constexpr double kMaxFrame = 1.0 / 3.0;
  bool started_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace engine
