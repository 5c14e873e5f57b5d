#include "engine/platform/random.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <random>

namespace engine::random {
namespace {

struct Generator {
  std::mutex mutex;
  std::mt19937_64 engine{kDefaultSeed};
};

Generator& Shared() {
  static Generator generator;
  return generator;
}

// Uniform in [0, span) without modulo bias. The mapping is ours rather than a standard
// distribution's, whose results differ between standard libraries; span > 0.
uint64_t Below(std::mt19937_64& engine, uint64_t span) {
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const uint64_t limit = max - max % span;  // a multiple of span
  uint64_t x;
  do x = engine();
  while (x >= limit);
  return x % span;
}

// One of the 2^24 + 1 evenly spaced values 0, 2^-24, ..., 1: both ends included, each exact in a float.
float UnitInclusive(std::mt19937_64& engine) {
  constexpr uint64_t kSteps = uint64_t{1} << 24;
  return static_cast<float>(Below(engine, kSteps + 1)) / static_cast<float>(kSteps);
}

}  // namespace

void Seed(uint64_t seed) {
  std::lock_guard lock(Shared().mutex);
  Shared().engine.seed(seed);
}

int Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  std::lock_guard lock(Shared().mutex);
  return static_cast<int>(minInclusive + static_cast<int64_t>(Below(Shared().engine, span)));
}

// An inverted range (min > max) gives a value between the two; std::lerp returns exactly the ends
// for t = 0 and t = 1 and never leaves [min, max], even where max - min would overflow.
float Range(float minInclusive, float maxInclusive) {
  float t;
  {
    std::lock_guard lock(Shared().mutex);
    t = UnitInclusive(Shared().engine);
  }
  return std::lerp(minInclusive, maxInclusive, t);
}

float Value() {
  std::lock_guard lock(Shared().mutex);
  return UnitInclusive(Shared().engine);
}

}  // namespace engine::random
