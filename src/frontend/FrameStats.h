#pragma once
// Frame times of a windowed run, for the --stats report at exit.

#include <cstddef>
#include <string>
#include <vector>

namespace frontend {

class FrameStats {
 public:
  void Add(double milliseconds) { samples_.push_back(milliseconds); }
  std::size_t count() const { return samples_.size(); }
  // Nearest-rank percentile, 0..100; 0 with no samples.
  double Percentile(double percent) const;
  double Median() const { return Percentile(50); }
  // "frames N, median X ms, p95 Y ms" (one line for the log).
  std::string Report() const;

 private:
  std::vector<double> samples_;
};

}  // namespace frontend
