#pragma once
// The part of the screen that a sphere can cover: the pixel rectangle round the projected corners
// of its box. Used to limit a point light's own pass to the pixels its reach can touch.
#include "engine/render/gl/gl_math.h"

namespace engine::gl {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;  // pixels from the lower left, as glScissor takes them
  bool empty() const { return width <= 0 || height <= 0; }
};

/// The rectangle of a `width` x `height` framebuffer that the sphere (`centre`, `radius` metres)
/// may cover through `viewProj`; the whole screen when part of its box is at or behind the eye,
/// empty when it is off the screen or wholly behind the eye.
ScreenRect SphereOnScreen(const Mat4& viewProj, Vec3 centre, float radius, int width, int height);

}  // namespace engine::gl
