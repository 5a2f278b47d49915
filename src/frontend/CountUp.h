#pragma once
// A number on the screen that counts up to a new value instead of jumping: gold arriving runs
// up from the old figure over a short while. A smaller value is shown at once (spending feels
// immediate). Only the drawing changes; the stored value is whatever the game says.

#include <cstdint>

namespace frontend {

class CountUp {
 public:
  explicit CountUp(std::int64_t value = 0) : from_(value), to_(value) {}
  // A new target: from what is shown now it eases there over `seconds` when higher, at once otherwise.
  void SetTarget(std::int64_t target, float seconds);
  void Advance(float seconds) { elapsed_ += seconds; }
  std::int64_t target() const { return to_; }
  // What the label shows now: between the old and the new value, never past the new one.
  std::int64_t shown() const;
  bool counting() const { return shown() != to_; }

 private:
  std::int64_t from_, to_;
  float elapsed_ = 0, duration_ = 0;
};

}  // namespace frontend
