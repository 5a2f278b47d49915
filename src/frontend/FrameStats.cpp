/*
 * Sorts a fresh copy of the samples for each percentile asked, so one report sorts twice.
 */
#include "frontend/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace frontend {

double FrameStats::Percentile(double percent) const {
  if (samples_.empty()) return 0;
  std::vector<double> sorted = samples_;
  std::sort(sorted.begin(), sorted.end());
  // With 10 samples, 95 gives ceil(9.5) = 10, so index 9; 50 gives index 4, the lower middle, not
  // an average.
  const double rank = std::ceil(std::clamp(percent, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size()));
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

std::string FrameStats::Report() const {
  char line[128];
  std::snprintf(line, sizeof line, "frames %zu, median %.2f ms, p95 %.2f ms", samples_.size(), Median(),
                Percentile(95));
  return line;
}

}  // namespace frontend
