/*
 * Shapes raw stick values with a dead zone and a response curve, reading non-finite input as 0.
 */
#include "engine/input/gamepad.h"

#include <algorithm>
#include <cmath>

namespace engine::gamepad {

Vec2 RadialDeadZone(Vec2 stick, float dead) {
  if (!std::isfinite(stick.x) || !std::isfinite(stick.y)) return {};
  dead = std::isfinite(dead) ? Clamp(dead, 0.0f, 0.95f) : 0.0f;
  const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
  if (length <= dead) return {};
  // Rescales so that output starts from 0 at the dead zone's edge: length 0.6 with dead 0.2 gives
  // 0.5.
  const float scaled = std::min((length - dead) / (1.0f - dead), 1.0f);
  return {stick.x / length * scaled, stick.y / length * scaled};
}

float ResponseCurve(float value, float exponent) {
  if (!std::isfinite(value)) return 0;
  if (!std::isfinite(exponent) || exponent < 1 || exponent > 5) exponent = 1;
  const float v = Clamp(value, -1.0f, 1.0f);
  // The power works on the magnitude and copysign restores the sign: -0.5 with exponent 2 gives
  // -0.25.
  return std::copysign(std::pow(std::fabs(v), exponent), v);
}

}  // namespace engine::gamepad
