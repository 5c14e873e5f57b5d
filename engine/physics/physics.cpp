// The public Physics:: functions: each forwards to the running world, or logs that none runs and
// gives no result.
#include "engine/physics/physics.h"

#include "engine/physics/detail/world.h"
#include "engine/platform/log.h"

namespace engine::Physics {
namespace {
// Callers must check for null; the error is logged once per call, here, so they add no message of
// their own.
physics_detail::PhysicsWorld* World() {
  auto* w = physics_detail::PhysicsWorld::Current();
  if (!w) log::Error("Physics: no physics world is running");
  return w;
}
}  // namespace

LayerMask DefaultRaycastLayers() {
  // Every ray of every bullet asks for it: the mask is kept while the layer table stays the same.
  static uint32_t version = 0;
  static LayerMask mask;
  // The ray queries use this function as a default argument, so it runs on each call that names no
  // mask. The layer is looked up by name again only when the table's version differs from the
  // remembered one.
  if (version != LayerTableVersion()) {
    mask = LayerMask::All().Without(NameToLayer("Ignore Raycast"));
    version = LayerTableVersion();
  }
  return mask;
}

std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers) {
  auto* w = World();
  return w ? w->Raycast(origin, direction, maxDistance, mask, hitTriggers) : std::nullopt;
}

std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask, bool hitTriggers) {
  return Raycast(ray.origin, ray.direction, maxDistance, mask, hitTriggers);
}

std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, bool hitTriggers) {
  auto* w = World();
  return w ? w->RaycastAll(origin, direction, maxDistance, mask, hitTriggers) : std::vector<RaycastHit>{};
}

std::optional<RaycastHit> Linecast(Vec3 from, Vec3 to, LayerMask mask, bool hitTriggers) {
  // Checked before subtracting, so that the message shows the two end points and not a direction
  // derived from them.
  if (!physics_detail::Finite(from) || !physics_detail::Finite(to)) {
    log::Error("Physics: Linecast: from " + physics_detail::Format(from) + " to " + physics_detail::Format(to) +
               " must be finite; no hit");
    return std::nullopt;
  }
  Vec3 d = to - from;
  float length = d.Length();
  // A segment of no length has no direction, and dividing by it would give NaN.
  if (length == 0) return std::nullopt;
  // The length doubles as the maximum distance, which ends the ray at `to`. From (0, 0, 0) to (3,
  // 0, 4) the direction is (0.6, 0, 0.8) and the limit 5.
  return Raycast(from, d / length, length, mask, hitTriggers);
}

std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, LayerMask mask,
                                     bool hitTriggers) {
  auto* w = World();
  return w ? w->SphereCast(origin, radius, direction, maxDistance, mask, hitTriggers) : std::nullopt;
}

std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, LayerMask mask, bool hitTriggers) {
  auto* w = World();
  return w ? w->OverlapSphere(center, radius, mask, hitTriggers) : std::vector<Ref<Collider>>{};
}

Vec3 gravity() {
  auto* w = World();
  // Without a world this is the same value a new PhysicsWorld starts with.
  return w ? w->gravity() : Vec3{0, -9.81f, 0};
}

void SetGravity(Vec3 g) {
  if (auto* w = World()) w->SetGravity(g);
}

void IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (auto* w = World()) w->IgnoreCollision(a, b, ignore);
}

bool GetIgnoreCollision(const Collider& a, const Collider& b) {
  auto* w = World();
  // Without a world the answer is false, the same as for a pair that is not ignored.
  return w && w->IsIgnored(a, b);
}

void IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (auto* w = World()) w->IgnoreLayers(layerA, layerB, ignore);
}

bool GetIgnoreLayerCollision(int layerA, int layerB) {
  auto* w = World();
  return w && w->LayersIgnored(layerA, layerB);
}

void SyncTransforms() {
  if (auto* w = World()) {
    // Registrations and shape changes go first, so that new colliders have their objects before
    // moved transforms are taken in. No simulation runs, and no events are delivered from here.
    w->Sync();
    w->SyncTransformsOnly();
  }
}

}  // namespace engine::Physics
