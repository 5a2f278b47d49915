#pragma once
// Token buckets per client address and per client network: `burst` requests at once, then
// `perSecond` on average, for each address; `networkShare` times as much for all the
// addresses of one network (/24 for IPv4, /64 for IPv6) together. An IPv6 client is handed a
// whole /64 and an IPv4 attacker often a block of neighbours, so the address alone would let
// one of them through as thousands. A request passes only when both of its buckets hold a
// token; a refused one spends nothing. The tables are bounded, so a flood from many addresses
// costs memory only up to kMaxAddresses.

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace promo {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxAddresses = 65536;

  RateLimiter(double perSecond, double burst, double networkShare = 8);

  // 0 when `address` may go on now (and a token of each bucket is spent); else the whole
  // seconds, at least 1, until it may (what Retry-After says).
  int Wait(const std::string& address, Clock::time_point now = Clock::now());
  bool Allow(const std::string& address, Clock::time_point now = Clock::now()) { return Wait(address, now) == 0; }
  // Buckets remembered now (addresses and networks).
  std::size_t Size();

  // "203.0.113.0/24", "2001:db8:1:2::/64"; empty for text that is no IP address.
  static std::string NetworkOf(std::string_view address);

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point updated;
  };
  struct Rate {
    double perSecond;
    double burst;
  };
  double Refilled(const Bucket& bucket, const Rate& rate, Clock::time_point now) const;
  Bucket& Find(const std::string& key, const Rate& rate, Clock::time_point now);

  const Rate address_;
  const Rate network_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace promo
