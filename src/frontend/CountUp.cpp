#include "frontend/CountUp.h"

#include <cmath>

#include "frontend/Easing.h"

namespace frontend {

void CountUp::SetTarget(std::int64_t target, float seconds) {
  if (target == to_) return;
  from_ = target > to_ ? shown() : target;
  to_ = target;
  elapsed_ = 0;
  duration_ = target > from_ ? seconds : 0;
}

std::int64_t CountUp::shown() const {
  const double k = EasedProgress(elapsed_, duration_);
  // Rounded down: the final figure appears only when the count is done.
  return from_ + static_cast<std::int64_t>(std::floor(static_cast<double>(to_ - from_) * k));
}

}  // namespace frontend
