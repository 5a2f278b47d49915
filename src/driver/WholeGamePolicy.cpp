#include "driver/WholeGamePolicy.h"

#include <algorithm>

namespace driver {

namespace {
// Mixed into --seed so the bot's stream differs from the game's, which the same seed starts.
constexpr std::uint64_t kPolicyStream = 0x9e3779b97f4a7c15ULL;
constexpr double kCloseEarlyRate = 0.1;
constexpr double kPutOnOwnedRate = 0.2;
constexpr double kShortestPause = 0.3, kLongestPause = 1.2;
}  // namespace

WholeGamePolicy::WholeGamePolicy(std::uint64_t seed, double watchRate)
    : random_(seed ^ kPolicyStream), watchRate_(std::clamp(watchRate, 0.0, 1.0)) {}

bool WholeGamePolicy::Chance(double p) {
  // Value() includes both ends: a rate of 0 never fires and a rate of 1 always does.
  if (p <= 0) return false;
  if (p >= 1) return true;
  return random_.Value() < static_cast<float>(p);
}

bool WholeGamePolicy::WatchOffer() { return Chance(watchRate_); }
bool WholeGamePolicy::SkipForAd() { return Chance(watchRate_ / 4); }
bool WholeGamePolicy::CloseEarly() { return Chance(kCloseEarlyRate); }
bool WholeGamePolicy::PutOnOwned() { return Chance(kPutOnOwnedRate); }
bool WholeGamePolicy::AllowPush() { return Chance(0.5); }
double WholeGamePolicy::Pause() {
  return random_.Range(static_cast<float>(kShortestPause), static_cast<float>(kLongestPause));
}
int WholeGamePolicy::Pick(int n) { return random_.Range(0, n); }

}  // namespace driver
