#include "promo/RateLimiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>

namespace promo {

RateLimiter::RateLimiter(double perSecond, double burst, double networkShare)
    : address_{perSecond, std::max(burst, 1.0)},
      network_{perSecond * std::max(networkShare, 1.0), std::max(burst, 1.0) * std::max(networkShare, 1.0)} {}

std::string RateLimiter::NetworkOf(std::string_view address) {
  const std::string text(address);
  unsigned char bytes[16] = {};
  char out[INET6_ADDRSTRLEN] = {};
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    bytes[3] = 0;
    inet_ntop(AF_INET, bytes, out, sizeof out);
    return std::string(out) + "/24";
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    std::fill(bytes + 8, bytes + 16, 0);
    inet_ntop(AF_INET6, bytes, out, sizeof out);
    return std::string(out) + "/64";
  }
  return {};
}

double RateLimiter::Refilled(const Bucket& bucket, const Rate& rate, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
  return std::min(rate.burst, bucket.tokens + std::max(seconds, 0.0) * rate.perSecond);
}

RateLimiter::Bucket& RateLimiter::Find(const std::string& key, const Rate& rate, Clock::time_point now) {
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= kMaxAddresses) {
      // Forget the buckets that are full again: they are the same as new ones. Network keys
      // end in "/NN"; the others are addresses.
      std::erase_if(buckets_, [&](const auto& entry) {
        const Rate& r = entry.first.find('/') != std::string::npos ? network_ : address_;
        return Refilled(entry.second, r, now) >= r.burst;
      });
      // Still full: all of them are busy right now; starting them afresh is the lesser harm.
      if (buckets_.size() >= kMaxAddresses) buckets_.clear();
    }
    it = buckets_.emplace(key, Bucket{rate.burst, now}).first;
  }
  Bucket& bucket = it->second;
  bucket.tokens = Refilled(bucket, rate, now);
  bucket.updated = now;
  return bucket;
}

int RateLimiter::Wait(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const std::string network = NetworkOf(address);
  Bucket* mine = &Find(address, address_, now);
  Bucket* shared = network.empty() ? nullptr : &Find(network, network_, now);
  // Find() may have cleared the table for the second key; look the first up again.
  if (shared) mine = &Find(address, address_, now);
  double seconds = 0;
  if (mine->tokens < 1.0) seconds = std::max(seconds, (1.0 - mine->tokens) / address_.perSecond);
  if (shared && shared->tokens < 1.0) seconds = std::max(seconds, (1.0 - shared->tokens) / network_.perSecond);
  if (seconds > 0) return static_cast<int>(std::min(std::ceil(seconds), 86400.0));
  mine->tokens -= 1.0;
  if (shared) shared->tokens -= 1.0;
  return 0;
}

std::size_t RateLimiter::Size() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace promo
