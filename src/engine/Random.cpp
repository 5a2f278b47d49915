#include "engine/Random.h"

#include <algorithm>

namespace engine {
namespace {

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Value() draws one of 2^24 + 1 evenly spaced points, so 0 and 1 are as likely as any other
// point and every point is exactly representable as a float.
constexpr uint64_t kValueSteps = uint64_t{1} << 24;

}  // namespace

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
  // splitmix64 never yields an all-zero state from consecutive outputs, which xoshiro forbids.
  for (uint64_t& word : state_) word = SplitMix64(seed);
}

uint64_t Random::Next() {
  const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

uint64_t Random::Below(uint64_t bound) {
  if (bound == 0) return 0;
  // Lemire's multiply-shift with rejection of the short first interval: no modulo bias.
  unsigned __int128 m = static_cast<unsigned __int128>(Next()) * bound;
  auto low = static_cast<uint64_t>(m);
  if (low < bound) {
    const uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(Next()) * bound;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(span)));
}

float Random::Value() { return static_cast<float>(Below(kValueSteps + 1)) / static_cast<float>(kValueSteps); }

float Random::Range(float min, float max) {
  const float t = Value();
  // (1 - t) * min + t * max hits min and max exactly at the ends (min + (max - min) * t may
  // round past max, or overflow for far-apart bounds); the clamp absorbs rounding in between.
  const float v = (1.0f - t) * min + t * max;
  return std::clamp(v, std::min(min, max), std::max(min, max));
}

Random& Random::Global() {
  static Random global;
  return global;
}

}  // namespace engine
