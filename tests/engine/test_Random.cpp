/*
 * Checks a seeded random generator: raw 64-bit output against fixed reference words, then bounded,
 * integer and float draws for limits, coverage and even spread. Tests use fixed seeds, so the
 * statistical checks repeat the same draws on each run. Only the last test touches the shared
 * global instance, and it reseeds it first. Integer ranges exclude their upper end while float
 * ranges may return it, and the two parameterised suites repeat those checks over ordinary, tiny
 * and extreme spans.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

using engine::Random;

namespace {

// Reference values from an independent implementation of splitmix64 seeding + xoshiro256**.
// If these change, every recorded headless trace stops replaying.
TEST(RandomTest, SequenceMatchesTheReferenceGenerator) {
  Random one(1);
  for (uint64_t expected : {0xb3f2af6d0fc710c5ULL, 0x853b559647364ceaULL, 0x92f89756082a4514ULL, 0x642e1c7bc266a3a7ULL})
    EXPECT_EQ(one.Next(), expected);
  Random other(0xdeadbeef);
  EXPECT_EQ(other.Next(), 0xc5555444a74d7e83ULL);

  Random draws(42);
  std::vector<int> got;
  for (int i = 0; i < 10; ++i) got.push_back(draws.Range(0, 100));
  EXPECT_EQ(got, (std::vector<int>{8, 37, 68, 92, 99, 76, 71, 85, 76, 58}));
}

TEST(RandomTest, SameSeedSameSequenceAndReseedingRestarts) {
  Random a(7), b(7), c(8);
  std::vector<uint64_t> first;
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    first.push_back(a.Next());
    EXPECT_EQ(first.back(), b.Next());
    // Two seeds may agree on a single draw by chance, so one difference anywhere in the 100 draws
    // is enough.
    differs |= first.back() != c.Next();
  }
  EXPECT_TRUE(differs);
  // The generator is 100 draws in here, so the replay matches only if seeding discards all of its
  // progress.
  a.Seed(7);
  for (uint64_t v : first) EXPECT_EQ(a.Next(), v);
}

struct IntRange {
  int min, max;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing case as a range instead
// of raw bytes.
void PrintTo(const IntRange& r, std::ostream* os) { *os << "[" << r.min << ", " << r.max << ")"; }

class RandomIntRangeTest : public ::testing::TestWithParam<IntRange> {};

// Small spans so every value can be seen: the lower bound appears, the upper bound never does.
TEST_P(RandomIntRangeTest, DrawsEveryValueFromMinUpToButNotMax) {
  const auto [min, max] = GetParam();
  Random random(123);
  std::set<int> seen;
  // The widest span has 10 values, so the chance that 2000 fair draws miss one is negligible.
  for (int i = 0; i < 2000; ++i) {
    const int v = random.Range(min, max);
    ASSERT_GE(v, min);
    ASSERT_LT(v, max);
    seen.insert(v);
  }
  // Widening before the subtraction keeps the width from overflowing int; [-3, 3) gives 6.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(static_cast<long long>(max) - min));
  EXPECT_EQ(*seen.begin(), min);
  EXPECT_EQ(*seen.rbegin(), max - 1);
}

INSTANTIATE_TEST_SUITE_P(Spans, RandomIntRangeTest,
                         ::testing::Values(IntRange{0, 2}, IntRange{5, 6}, IntRange{-3, 3}, IntRange{0, 10},
                                           IntRange{INT_MIN, INT_MIN + 3}, IntRange{INT_MAX - 3, INT_MAX}));

TEST(RandomTest, EmptyOrReversedIntRangeReturnsMin) {
  Random random(5);
  // The INT_MAX, INT_MIN pair also shows that the order must be settled without an int
  // subtraction, which would overflow.
  for (const IntRange r : {IntRange{5, 5}, IntRange{5, -2}, IntRange{INT_MAX, INT_MIN}, IntRange{0, 0}})
    EXPECT_EQ(random.Range(r.min, r.max), r.min) << r.min << ", " << r.max;
}

TEST(RandomTest, FullIntSpanStaysInBoundsAndReachesBothSigns) {
  Random random(9);
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    // The width is 2^32 - 1, which does not fit in an int.
    const int v = random.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
}

// A modulo draw over 3 * 2^62 returns values below 2^62 half the time instead of a third.
TEST(RandomTest, IntegerDrawsAreUnbiased) {
  Random random(11);
  // 2^64 is four blocks of 2^62, so a modulo would fold the fourth block onto the first and count
  // it twice.
  const uint64_t bound = 3ULL << 62;
  int low = 0;
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) low += random.Below(bound) < (1ULL << 62);
  // The standard deviation is about 0.003, so 0.02 leaves ample room for noise yet rejects a share
  // of one half.
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.02);

  int buckets[10] = {};
  for (int i = 0; i < 100000; ++i) ++buckets[random.Range(0, 10)];
  for (int count : buckets) EXPECT_NEAR(count, 10000, 500);
}

TEST(RandomTest, ValueLiesInZeroToOneAndIsSpreadEvenly) {
  Random random(3);
  double sum = 0;
  float lo = 1, hi = 0;
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(sum / draws, 0.5, 0.01);
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
}

struct FloatRange {
  float min, max;
};
void PrintTo(const FloatRange& r, std::ostream* os) { *os << "[" << r.min << ", " << r.max << "]"; }

class RandomFloatRangeTest : public ::testing::TestWithParam<FloatRange> {};

TEST_P(RandomFloatRangeTest, StaysWithinBothEndsAndCoversTheSpan) {
  const auto [a, b] = GetParam();
  // Reversed ends are legal input: {10, -10} must behave as -10 to 10.
  const float lo = std::min(a, b), hi = std::max(a, b);
  Random random(17);
  bool lowerHalf = false, upperHalf = false;
  const float mid = lo / 2 + hi / 2;
  for (int i = 0; i < 5000; ++i) {
    const float v = random.Range(a, b);
    // The width of -FLT_MAX to FLT_MAX overflows float, so scaling it directly would give infinity
    // or NaN.
    ASSERT_TRUE(std::isfinite(v));
    ASSERT_GE(v, lo);
    ASSERT_LE(v, hi);
    // Both comparisons include the midpoint, so {3, 3}, where each draw equals it, satisfies both
    // halves.
    lowerHalf |= v <= mid;
    upperHalf |= v >= mid;
  }
  EXPECT_TRUE(lowerHalf && upperHalf);
}

INSTANTIATE_TEST_SUITE_P(Spans, RandomFloatRangeTest,
                         ::testing::Values(FloatRange{0.f, 1.f}, FloatRange{-2.5f, 2.5f}, FloatRange{0.1f, 0.7f},
                                           FloatRange{10.f, -10.f}, FloatRange{3.f, 3.f}, FloatRange{-FLT_MAX, FLT_MAX},
                                           FloatRange{1e-30f, 2e-30f}));

TEST(RandomTest, GlobalIsOneSharedSource) {
  Random::Global().Seed(99);
  Random same(99);
  EXPECT_EQ(&Random::Global(), &Random::Global());
  EXPECT_EQ(Random::Global().Range(0, 1000000), same.Range(0, 1000000));
}

}  // namespace
