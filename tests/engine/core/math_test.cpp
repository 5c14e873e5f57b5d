#include "engine/core/math.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerConventions) {
  struct Case {
    Vec3 euler;
    Vec3 forward;  // where +z ends up
  } cases[] = {
      {{0, 90, 0}, {1, 0, 0}},                 // positive yaw turns right
      {{0, -90, 0}, {-1, 0, 0}},
      {{90, 0, 0}, {0, -1, 0}},                // positive pitch looks down
      {{-45, 0, 0}, {0, 0.70710678f, 0.70710678f}},
      {{0, 0, 90}, {0, 0, 1}},                 // roll keeps forward
      {{30, 90, 0}, {0.8660254f, -0.5f, 0}},   // pitch then yaw
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(Quat::Euler(c.euler) * Vec3::Forward(), c.forward);
  }
  // Roll is applied first: with roll 90 the right vector points up, then yaw turns the result.
  ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), {0, 1, 0});
}

TEST(Math, EulerRoundTrip) {
  Vec3 samples[] = {{10, 20, 30}, {80, 350, 5}, {300, 45, 270}, {0, 180, 0}, {45, 0, 0}};
  for (Vec3 e : samples) {
    Quat q = Quat::Euler(e);
    Quat back = Quat::Euler(q.EulerAngles());
    EXPECT_LT(Angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
    Vec3 angles = q.EulerAngles();
    for (float a : {angles.x, angles.y, angles.z}) {
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
  }
}

TEST(Math, LookRotation) {
  Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, -1, 0.001f}, {-3, 0.5f, 2}};
  for (Vec3 d : dirs) {
    Quat q = Quat::LookRotation(d);
    ExpectNear(q * Vec3::Forward(), d.Normalized());
    // Up stays in the vertical plane of the direction (no roll).
    EXPECT_NEAR(Dot(q * Vec3::Right(), Vec3::Up()), 0.0f, 1e-4f);
  }
  EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity());
  // Straight up still gives a valid rotation.
  ExpectNear(Quat::LookRotation({0, 1, 0}) * Vec3::Forward(), {0, 1, 0});
}

TEST(Math, InterpolationClampsAndTakesShortArc) {
  EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, 2.0f), 10.0f);
  EXPECT_FLOAT_EQ(Lerp(0.0f, 10.0f, -1.0f), 0.0f);
  ExpectNear(Lerp(Vec3{0, 0, 0}, Vec3{2, 4, 6}, 0.5f), {1, 2, 3});
  Quat a = Quat::Euler(0, 10, 0), b = Quat::Euler(0, 350, 0);
  Quat mid = Slerp(a, b, 0.5f);
  ExpectNear(mid * Vec3::Forward(), {0, 0, 1});  // through 0, not through 180
  EXPECT_LT(Angle(Slerp(a, b, 5.0f), b), 0.01f);
  EXPECT_LT(Angle(Lerp(a, b, 0.5f), mid), 0.01f);
  EXPECT_NEAR(LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
  EXPECT_NEAR(DeltaAngle(350, 10), 20.0f, 1e-4f);
}

TEST(Math, AngleBetweenVectors) {
  EXPECT_NEAR(Angle({1, 0, 0}, {0, 0, 1}), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle({1, 0, 0}, {-2, 0, 0}), 180.0f, 1e-3f);
  EXPECT_FLOAT_EQ(Angle({0, 0, 0}, {0, 0, 1}), 0.0f);
  EXPECT_NEAR(SignedAngle({0, 0, 1}, {1, 0, 0}, Vec3::Up()), 90.0f, 1e-4f);
}

TEST(Math, SmoothDampConvergesWithoutOvershoot) {
  float v = 0, x = 0;
  float prev = x;
  for (int i = 0; i < 300; ++i) {
    x = SmoothDamp(x, 10.0f, v, 0.3f, 1.0f / 60);
    EXPECT_LE(x, 10.0f + 1e-4f);
    EXPECT_GE(x, prev - 1e-6f);  // monotone towards the target
    prev = x;
  }
  EXPECT_NEAR(x, 10.0f, 1e-3f);
  Vec3 vel, p;
  for (int i = 0; i < 300; ++i) p = SmoothDamp(p, Vec3{1, 2, 3}, vel, 0.2f, 1.0f / 60);
  ExpectNear(p, {1, 2, 3}, 1e-3f);
  // After the smooth time about 60% or more of the way is covered (critically damped).
  float s = 0, sv = 0;
  for (int i = 0; i < 18; ++i) s = SmoothDamp(s, 1.0f, sv, 0.3f, 1.0f / 60);
  EXPECT_GT(s, 0.5f);
  EXPECT_LT(s, 0.9f);
}

}  // namespace
