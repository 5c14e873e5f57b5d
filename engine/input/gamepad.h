#pragma once
// Shaping of a game controller's analogue values: dead zones that hide a resting stick's drift and
// a response curve that gives fine aim near the centre and full speed at the edge.
#include "engine/core/math.h"

namespace engine::gamepad {

/// A stick with a radial dead zone: 0 inside `dead` (0..1), then rescaled so the output runs from
/// 0 at the dead zone's edge to length 1 at full deflection, in the stick's own direction (a
/// diagonal is not snapped to an axis, as a per-axis dead zone would do). Longer than 1 reads 1.
Vec2 RadialDeadZone(Vec2 stick, float dead);
/// `value` (-1..1) raised to `exponent` (1 linear, 2 quadratic), sign kept; out-of-range
/// exponents read 1.
float ResponseCurve(float value, float exponent);

}  // namespace engine::gamepad
