// Shaping of a game controller's sticks: the radial dead zone and the response curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/input/gamepad.h"

namespace {

using engine::Vec2;
using engine::gamepad::RadialDeadZone;
using engine::gamepad::ResponseCurve;

TEST(GamepadShaping, TheRadialDeadZoneHidesDriftAndRescalesTheRestInTheStickDirection) {
  struct Case {
    Vec2 stick;
    float dead;
    Vec2 want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{0.1f, 0.1f}, 0.2f, {0, 0}},           // drift of a resting stick
      {{0.2f, 0}, 0.2f, {0, 0}},              // exactly at the edge
      {{0.6f, 0}, 0.2f, {0.5f, 0}},           // halfway through the live range
      {{1, 0}, 0.2f, {1, 0}},                 // full deflection reads 1
      {{0, -1}, 0.2f, {0, -1}},
      {{0.6f, 0.8f}, 0.2f, {0.6f, 0.8f}},     // a full diagonal keeps its direction and length 1
      {{0.3f, 0.4f}, 0.25f, {0.2f, 0.8f / 3}}, // length 0.5 -> (0.5-0.25)/0.75 = 1/3 along (0.6, 0.8)
      {{1, 1}, 0.2f, {std::sqrt(0.5f), std::sqrt(0.5f)}},  // a square gate's corner is clamped to 1
      {{0.5f, 0}, 0, {0.5f, 0}},              // no dead zone
      {{0.5f, 0}, -3, {0.5f, 0}},             // a negative dead zone reads 0
      {{0.5f, 0}, 7, {0, 0}},                 // one beyond the stick's travel hides it all
      {{nan, 0.5f}, 0.2f, {0, 0}},
  };
  for (const Case& c : cases) {
    const Vec2 got = RadialDeadZone(c.stick, c.dead);
    EXPECT_NEAR(got.x, c.want.x, 1e-5f) << c.stick.x << "," << c.stick.y << " dead " << c.dead;
    EXPECT_NEAR(got.y, c.want.y, 1e-5f) << c.stick.x << "," << c.stick.y << " dead " << c.dead;
  }
}

TEST(GamepadShaping, TheResponseCurveKeepsTheSignAndTheEnds) {
  struct Case {
    float value, exponent, want;
  };
  const Case cases[] = {
      {0.5f, 1, 0.5f},  {0.5f, 2, 0.25f}, {-0.5f, 2, -0.25f}, {0.5f, 3, 0.125f}, {1, 2, 1},
      {-1, 3, -1},      {0, 2, 0},        {2, 2, 1},          {0.5f, 0, 0.5f},   {0.5f, 99, 0.5f},
      {0.5f, std::numeric_limits<float>::infinity(), 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ResponseCurve(c.value, c.exponent), c.want) << c.value << " ^ " << c.exponent;
  }
}

}  // namespace
