#pragma once
// The game's one seedable random source. The generator is our own (xoshiro256** seeded through
// splitmix64) so a seed gives the same draws with every compiler and standard library: headless
// runs with the same --seed must replay exactly.

#include <array>
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1);
  void Seed(uint64_t seed);

  // Integer in [min, max): max itself is never drawn. max <= min returns min.
  int Range(int min, int max);
  // Real in [min, max], both ends possible (arguments in either order).
  float Range(float min, float max);
  // Real in [0, 1], both ends possible.
  float Value();

  // Raw 64-bit draw; every other draw is built on it.
  uint64_t Next();
  // Unbiased integer in [0, bound); 0 when bound is 0.
  uint64_t Below(uint64_t bound);

  // The source the whole game shares; the driver seeds it with --seed.
  static Random& Global();

 private:
  std::array<uint64_t, 4> state_{};
};

}  // namespace engine
