#pragma once
// The frame-time figures of a timed run (`korvath play --timedemo`): how many frames, their mean
// and the 50th, 95th and 99th percentiles, in milliseconds.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace korvath_app {

struct FrameSummary {
  std::size_t frames = 0;
  double mean = 0, p50 = 0, p95 = 0, p99 = 0;  // milliseconds
};

/// The nearest-rank percentile `p` (0..100) of sorted values; 0 for none.
inline double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const double rank = std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(sorted.size()));
  const std::size_t i = static_cast<std::size_t>(std::max(1.0, rank)) - 1;
  return sorted[std::min(i, sorted.size() - 1)];
}

inline FrameSummary Summarise(std::vector<double> frameMs) {
  FrameSummary s;
  s.frames = frameMs.size();
  if (frameMs.empty()) return s;
  double sum = 0;
  for (double v : frameMs) sum += v;
  s.mean = sum / static_cast<double>(frameMs.size());
  std::sort(frameMs.begin(), frameMs.end());
  s.p50 = Percentile(frameMs, 50);
  s.p95 = Percentile(frameMs, 95);
  s.p99 = Percentile(frameMs, 99);
  return s;
}

}  // namespace korvath_app
