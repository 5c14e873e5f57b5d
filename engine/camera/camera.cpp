/*
 * Converts between screen pixels, viewport coordinates and world space, and picks cameras out of
 * the scene. The screen functions only rescale to or from the viewport and pass the work on, so
 * the projection itself lives in ViewportToLocal and, for the opposite direction,
 * WorldToViewportPoint. Those two must use the same field of view, aspect and orthographic size,
 * or a point would not survive the round trip.
 */
#include "engine/camera/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/screen.h"

namespace engine {

KORVATH_REGISTER(Camera) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::main() {
  // The cameras of the active objects in the scene's order, as a scan of the objects tagged
  // "MainCamera" would meet them; the runtime keeps the cameras apart, so this reads only them.
  for (Camera* c : Runtime::Get().FindObjectsOfType<Camera>()) {
    if (c->enabled() && c->object().CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Runtime::Get().FindObjectsOfType<Camera>()) {
    if (c->enabled()) out.push_back(c);
  }
  // The stable sort keeps cameras of equal depth in the order the runtime returned them.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

// At least 1, so that a screen of size 0 cannot cause a division by zero in aspect or
// ScreenToViewportPoint.
int Camera::pixelWidth() const { return std::max(1, ScreenWidth()); }
int Camera::pixelHeight() const { return std::max(1, ScreenHeight()); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

// Maps 0..1 to -1..1 around the centre, then scales by half the view's extent. For the middle of
// the top edge (0.5, 1), a 60 degree perspective view gives (0, 0.577, 1) and an orthographic one
// of size 5 gives (0, 5, 0).
Vec3 Camera::ViewportToLocal(float vx, float vy) const {
  float nx = 2 * vx - 1;
  float ny = 2 * vy - 1;
  if (orthographic) return Vec3(nx * orthographicSize * aspect(), ny * orthographicSize, 0);
  // The clamp keeps the tangent finite and above zero; at 180 degrees the half angle would reach
  // 90, where it diverges.
  float tanHalf = std::tan(Clamp(fieldOfView, 1e-3f, 179.0f) * 0.5f * kDeg2Rad);
  return Vec3(nx * tanHalf * aspect(), ny * tanHalf, 1);
}

Ray Camera::ViewportPointToRay(Vec3 v) const {
  const Transform& t = transform();
  Quat rot = t.rotation();
  Vec3 local = ViewportToLocal(v.x, v.y);
  Ray ray;
  // Orthographic rays are parallel and differ in origin; perspective rays share the origin and
  // differ in direction.
  if (orthographic) {
    ray.origin = t.position() + rot * local;
    ray.direction = rot * Vec3::Forward();
  } else {
    ray.origin = t.position();
    ray.direction = rot * local.Normalized();
  }
  return ray;
}

Ray Camera::ScreenPointToRay(Vec3 p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

Vec3 Camera::ScreenToViewportPoint(Vec3 p) const {
  // z passes through unscaled because ScreenToWorldPoint uses it as the depth.
  return Vec3(p.x / static_cast<float>(pixelWidth()), p.y / static_cast<float>(pixelHeight()), p.z);
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
  return Vec3(v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const Transform& t = transform();
  Vec3 local = t.rotation().Inverse() * (world - t.position());
  if (orthographic) {
    float h = std::max(1e-6f, orthographicSize);
    return Vec3((local.x / (h * aspect()) + 1) * 0.5f, (local.y / h + 1) * 0.5f, local.z);
  }
  float tanHalf = std::tan(Clamp(fieldOfView, 1e-3f, 179.0f) * 0.5f * kDeg2Rad);
  // Keeps the divisor off zero without changing its sign, while the returned z stays the true
  // depth. Behind the camera the negative divisor mirrors x and y, so a caller must check z before
  // using them.
  float z = std::fabs(local.z) < 1e-6f ? (local.z < 0 ? -1e-6f : 1e-6f) : local.z;
  return Vec3((local.x / (z * tanHalf * aspect()) + 1) * 0.5f, (local.y / (z * tanHalf) + 1) * 0.5f, local.z);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
  const Transform& t = transform();
  Vec3 local = ViewportToLocal(v.x, v.y);
  if (orthographic) return t.position() + t.rotation() * Vec3(local.x, local.y, v.z);
  // The local point lies at depth 1, so scaling by v.z slides it along the view line: at depth 10
  // the 0.577 above becomes 5.77. Depth 0 gives the camera's position.
  return t.position() + t.rotation() * (local * v.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

}  // namespace engine
