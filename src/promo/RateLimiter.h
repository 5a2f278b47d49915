#pragma once
// A token bucket per client address: `burst` reports at once, then `perSecond` on average.
// A game reports one redemption per code typed, so honest players never meet it; a script that
// floods the report address does. The table of addresses is bounded, so a flood from many
// addresses costs memory only up to kMaxAddresses.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace promo {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxAddresses = 65536;

  RateLimiter(double perSecond, double burst);

  // True when `address` may go on now (and a token is spent).
  bool Allow(const std::string& address, Clock::time_point now = Clock::now());
  // Addresses remembered now.
  std::size_t Size();

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point updated;
  };
  double Refilled(const Bucket& bucket, Clock::time_point now) const;

  const double perSecond_;
  const double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace promo
