// OffsetBy, which leaves out the multiply by a zero offset, against the product it stands for:
// every bit the same, including for negative zeros, non-finite entries and non-zero offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/physics/detail/records.h"

namespace {

using engine::physics_detail::OffsetBy;

bool SameBits(const btTransform& a, const btTransform& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

btTransform Product(const btTransform& t, const btVector3& offset) {
  return t * btTransform(btQuaternion::getIdentity(), offset);
}

TEST(OffsetBy, GivesTheProductsBits) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Offsets: none (both zeros), and real ones.
  const btVector3 offsets[] = {{0, 0, 0}, {-0.0f, -0.0f, -0.0f}, {0, -0.0f, 0}, {0.1f, 0, 0}, {0, 0, -2.5f}};
  // Entries written into the pose after it is made (row or origin, component, value).
  const float specials[] = {-0.0f, 0.0f, inf, -inf, nan};
  for (int round = 0; round < 2000; ++round) {
    const btQuaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
    btTransform t(q.length2() > 1e-6f ? q.normalized() : btQuaternion::getIdentity(),
                  btVector3(unit(rng) * 50, unit(rng) * 50, unit(rng) * 50));
    if (round % 4 == 0) t.setRotation(btQuaternion::getIdentity());  // whole zeros off the diagonal
    if (round % 3 == 1) {
      const int at = static_cast<int>(rng() % 12);
      const float v = specials[rng() % 5];
      if (at < 9) {
        t.getBasis()[at / 3][at % 3] = v;
      } else {
        t.getOrigin()[at - 9] = v;
      }
    }
    for (const btVector3& offset : offsets) {
      const btTransform want = Product(t, offset);
      const btTransform got = OffsetBy(t, offset);
      ASSERT_TRUE(SameBits(got, want)) << "round " << round << " offset " << offset.x() << "," << offset.y() << ","
                                       << offset.z();
    }
  }
}

TEST(OffsetBy, NegativeZeroComesOutOfTheProductPositive) {
  // Why OffsetBy cannot simply return the pose for a zero offset: the product changes these bits.
  btTransform t(btQuaternion::getIdentity(), btVector3(-0.0f, 1, 2));
  t.getBasis()[0][1] = -0.0f;
  const btTransform product = Product(t, btVector3(0, 0, 0));
  EXPECT_FALSE(std::signbit(product.getBasis()[0][1]));
  EXPECT_FALSE(std::signbit(product.getOrigin().x()));
  EXPECT_TRUE(SameBits(OffsetBy(t, btVector3(0, 0, 0)), product));
}

}  // namespace
