/*
 * Projects the eight corners of the box round a sphere and returns the pixel rectangle that holds
 * them, cut to the framebuffer.
 */
#include "engine/render/gl/screen_rect.h"

#include <algorithm>
#include <cmath>

namespace engine::gl {

ScreenRect SphereOnScreen(const Mat4& m, Vec3 centre, float radius, int width, int height) {
  // The range starts inside out at the screen's edges, so a box wholly to one side ends with no
  // width or height.
  float lo[2] = {1, 1}, hi[2] = {-1, -1};
  int behind = 0;
  for (int c = 0; c < 8; ++c) {
    const Vec3 p = centre + Vec3{c & 1 ? radius : -radius, c & 2 ? radius : -radius, c & 4 ? radius : -radius};
    const float x = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3);
    const float y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3);
    const float w = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
    // Dividing by a w near zero or below would throw the corner far off or mirror it, so such
    // corners are only counted.
    if (w <= 1e-3f) {
      ++behind;
      continue;
    }
    lo[0] = std::min(lo[0], x / w);
    lo[1] = std::min(lo[1], y / w);
    hi[0] = std::max(hi[0], x / w);
    hi[1] = std::max(hi[1], y / w);
  }
  if (behind == 8) return {};
  if (behind > 0) return {0, 0, width, height};
  auto pixel = [](float ndc, int size, bool up) {
    const float v = (ndc * 0.5f + 0.5f) * static_cast<float>(size);
    // Rounds outwards to keep partly covered pixels. At width 800, -0.5 to 0.25 gives 200 to 500.
    return std::clamp(static_cast<int>(up ? std::ceil(v) : std::floor(v)), 0, size);
  };
  const int x0 = pixel(lo[0], width, false), x1 = pixel(hi[0], width, true);
  const int y0 = pixel(lo[1], height, false), y1 = pixel(hi[1], height, true);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine::gl
