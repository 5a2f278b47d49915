#include "promo/RateLimiter.h"

#include <algorithm>

namespace promo {

RateLimiter::RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(std::max(burst, 1.0)) {}

double RateLimiter::Refilled(const Bucket& bucket, Clock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
  return std::min(burst_, bucket.tokens + std::max(seconds, 0.0) * perSecond_);
}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= kMaxAddresses) {
      // Forget the addresses whose buckets are full again: they are the same as new ones.
      std::erase_if(buckets_, [&](const auto& entry) { return Refilled(entry.second, now) >= burst_; });
      // Still full: all of them are busy right now; starting them afresh is the lesser harm.
      if (buckets_.size() >= kMaxAddresses) buckets_.clear();
    }
    it = buckets_.emplace(address, Bucket{burst_, now}).first;
  }
  Bucket& bucket = it->second;
  bucket.tokens = Refilled(bucket, now);
  bucket.updated = now;
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

std::size_t RateLimiter::Size() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace promo
