/*
 * Checks the random functions for repeatability, for their bounds and for an even spread. The
 * draws share one generator state that Seed() resets, so tests that judge a sequence or a
 * distribution seed it first and do not depend on the order in which they run. Checks whose range
 * leaves one possible result need no seed.
 */
#include "engine/platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <vector>

namespace engine {
namespace {

// A mix of every kind of draw, so that determinism covers all of them.
std::vector<double> Draws(int n) {
  // Holds three numbers per round. int and float convert to double without loss, so comparing two
  // results is exact.
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(random::Range(0, 1000));
    out.push_back(random::Range(-5.0f, 5.0f));
    out.push_back(random::Value());
  }
  return out;
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  random::Seed(42);
  const auto first = Draws(200);
  random::Seed(42);
  EXPECT_EQ(Draws(200), first);
  random::Seed(43);
  EXPECT_NE(Draws(200), first);
}

TEST(RandomTest, IntegerRangeExcludesTheUpperBoundAndReachesEveryValue) {
  random::Seed(7);
  std::array<int, 7> counts{};
  const int draws = 70000;
  for (int i = 0; i < draws; ++i) {
    const int v = random::Range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    // Maps -3..3 to the indexes 0..6. The ASSERTs above leave the test before a bad value could
    // index outside the array.
    ++counts[v + 3];
  }
  // Uniform: each of the 7 values near 10000 (a fixed seed, so this cannot flake).
  for (int c : counts) {
    EXPECT_GT(c, 9000);
    EXPECT_LT(c, 11000);
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(random::Range(9, 10), 9);
}

TEST(RandomTest, EmptyOrInvertedIntegerRangeGivesTheMinimum) {
  EXPECT_EQ(random::Range(5, 5), 5);
  EXPECT_EQ(random::Range(7, 2), 7);
  // The difference of these bounds does not fit an int, so they must be compared and not
  // subtracted as ints.
  EXPECT_EQ(random::Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(RandomTest, FullIntegerRangeStaysInBoundsAndCoversBothSigns) {
  random::Seed(3);
  bool negative = false, positive = false;
  for (int i = 0; i < 1000; ++i) {
    const int v = random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative);
  EXPECT_TRUE(positive);
}

TEST(RandomTest, RealRangesStayWithinBothBounds) {
  struct RealCase {
    float a, b;
  };
  // The range from -FLT_MAX to FLT_MAX is twice as wide as the largest float. A width computed in
  // float would become infinite and push draws out of bounds.
  const RealCase cases[] = {{-2.5f, 7.0f}, {0.5f, 1.5f}, {5.0f, 2.0f} /* inverted */, {-FLT_MAX, FLT_MAX},
                            {1e-30f, 2e-30f}, {-100.0f, -99.0f}};
  random::Seed(11);
  for (const RealCase& c : cases) {
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    // The inverted case {5, 2} gives lo = 2, hi = 5 and a midpoint of 3.5.
    const float mid = lo / 2 + hi / 2;
    bool below = false, above = false;
    for (int i = 0; i < 2000; ++i) {
      const float v = random::Range(c.a, c.b);
      ASSERT_GE(v, lo) << c.a << ".." << c.b;
      ASSERT_LE(v, hi) << c.a << ".." << c.b;
      below |= v < mid;
      above |= v > mid;
    }
    EXPECT_TRUE(below && above) << "draws of " << c.a << ".." << c.b << " do not spread over the range";
  }
  EXPECT_EQ(random::Range(1.25f, 1.25f), 1.25f);
}

TEST(RandomTest, ValueIsUniformInTheUnitInterval) {
  random::Seed(5);
  double sum = 0;
  int low = 0;
  const int draws = 100000;
  for (int i = 0; i < draws; ++i) {
    const float v = random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    low += v < 0.25f;
  }
  EXPECT_NEAR(sum / draws, 0.5, 0.01);
  // The mean alone would accept a generator that returns a constant 0.5; the share below a quarter
  // would then be 0.
  EXPECT_NEAR(double(low) / draws, 0.25, 0.01);
}

}  // namespace
}  // namespace engine
