#pragma once
// Uniform random numbers from one seeded generator (deterministic for a given seed).
#include <cstdint>

namespace engine::random {

/// The seed the generator starts from until Seed() is called.
inline constexpr uint64_t kDefaultSeed = 1;

void Seed(uint64_t seed);
/// Integer uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
/// Real uniform in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
/// Real uniform in [0, 1].
float Value();

}  // namespace engine::random
