#include "engine/render/gl/shadow_frustum.h"

#include <algorithm>
#include <cmath>

namespace engine::gl {
namespace {
// How far beyond the box the map reaches towards the sun, metres: towers and roofs above it.
constexpr float kCasterReach = 40;
}  // namespace

Vec3 ShadowFocus(Vec3 cameraPosition, Vec3 cameraForward, float radius) {
  Vec3 flat{cameraForward.x, 0, cameraForward.z};
  const float len = flat.Length();
  flat = len > 1e-4f ? flat / len : Vec3{0, 0, 0};
  return cameraPosition + flat * (radius * 0.5f);
}

ShadowFrustum FitShadow(Vec3 focus, Vec3 sunDirection, float radius, int resolution) {
  Vec3 dir = sunDirection.Length() > 1e-6f ? sunDirection.Normalized() : Vec3{0, -1, 0};
  const Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3::Forward() : Vec3::Up();
  const Quat rot = Quat::LookRotation(dir, up);
  radius = std::max(0.5f, radius);
  // Snap the centre, in the light's own axes, to whole texels.
  const float texel = 2 * radius / static_cast<float>(std::max(16, resolution));
  Vec3 local = rot.Inverse() * focus;
  local.x = std::round(local.x / texel) * texel;
  local.y = std::round(local.y / texel) * texel;
  const Vec3 centre = rot * local;

  ShadowFrustum f;
  f.centre = centre;
  f.radius = radius;
  f.sunDirection = dir;
  const float back = radius + kCasterReach;  // the eye sits this far towards the sun
  const Vec3 eye = centre - dir * back;
  f.depthRange = back + radius;
  f.viewProj = Mat4::Orthographic(radius, 1, 0, f.depthRange) * ViewMatrix(eye, rot);
  return f;
}

}  // namespace engine::gl
