#pragma once
// Physics for game code: colliders, rigid bodies, the character mover, wheels, and the world's
// queries. Implemented over Bullet in engine/physics/detail (game code never sees it):
//   world        the system: the step and the frame hooks; substep_dispatcher: Bullet's narrow
//                phase over a step's sub-steps (a pair of objects Bullet moves neither of is
//                tested in the first sub-step only)
//   bodies       registration, and each collider placed as a static object, a compound child, a
//                trigger that follows its body or a character capsule; bullet_shape builds shapes
//   poses        transforms into Bullet before a step, simulated poses out after it
//   pair_rules   which two objects may touch (layers, ignored pairs, who moves)
//   contact_events  trigger and collision events, read after the step and delivered in order
//   queries      rays, sphere casts, overlaps (query_filter: what a query may report;
//                shape_tests: a ray or a point against one shape)
//   character    the character mover; vehicle: wheels on Bullet's raycast vehicle
//   spatial_index  the indexes below, kept in step in one place; bullet_world: Bullet's
//                world and pair cache, with removals that do not grow with the world;
//                grid_broadphase: Bullet's broadphase, a hash grid whose adds, moves and
//                removals touch a few cells however full the world is
//
// Which index answers which question (the spatial index adds, moves and removes in all four):
//   Bullet's broadphase (the grid): every object but the triggers that move with bodies (a
//     flying bullet's); the step's overlapping pairs, the character mover's sweeps and overlap
//     tests, the sphere cast, waking sleeping bodies where something appeared or went.
//   The query grid: static colliders; rays and box overlaps of the world's queries.
//   The mover grid: everything else but the triggers that move with bodies, a hash grid whose
//     entries carry their layer and trigger flag; the same queries.
//   The body trigger list: the triggers that move with bodies, boxes in a flat list rewritten as
//     they move; the queries that see triggers, and those triggers' pairs (trigger_pairs).
//
// Step: the world steps once per fixed step (0.02 s), after the FixedUpdate hooks; at time scale 0
// no fixed step runs, so physics stands still. Gravity is (0, -9.81, 0) unless the scene says
// otherwise. Scene settings (all optional):
//   "physics": {"gravity": [0, -9.81, 0],
//               "ignoreLayerCollisions": [["Player", "Bullet"], ...]}   // layer pairs that never touch
//
// Events, delivered after each step, in a stable order (by the colliders' creation), to every
// component of both objects (and of the object of each side's Rigidbody when that is another
// object), disabled components included so that they can re-enable themselves:
//   OnTriggerEnter / OnTriggerStay / OnTriggerExit(Collider& other): a trigger overlaps another
//     collider (solid or trigger) and at least one of the two moves: a rigid body (kinematic or
//     not), a collider on one, or a character mover. Static triggers do not report static geometry.
//   OnCollisionEnter(const Collision&): two solid colliders start touching and at least one belongs
//     to a non-kinematic body.
// A collider that is disabled, deactivated or destroyed while inside a trigger reports the exit to
// both sides (at the end of the current step's events, or else at the end of the frame). Colliders
// of the same object, or of the same body, never pair.
//
// Queries see the world as of the last physics step, plus colliders added or changed since and
// character mover moves; SyncTransforms() also takes in transforms moved since the last step.
// Trigger colliders are ignored unless `hitTriggers` is set. A query that starts inside a collider
// does not report that collider. Non-finite arguments are logged and give no result.
#include <optional>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/static_geometry.h"
#include "engine/physics/wheel_collider.h"

namespace engine {

struct RaycastHit {
  Vec3 point;          // world
  Vec3 normal;         // unit surface normal at the point, facing the query
  float distance = 0;  // metres from the origin along the direction
  Ref<Collider> collider;
  Ref<SceneObject> object;    // the collider's object
  Ref<Rigidbody> rigidbody;   // the collider's rigidbody, null for static geometry
  /// The rigidbody's transform when there is one, else the collider's.
  Ref<Transform> transform;
};

namespace Physics {

/// Every layer but "Ignore Raycast".
LayerMask DefaultRaycastLayers();

/// Nearest hit along a ray. `direction` need not be unit length (zero: no hit); maxDistance in
/// metres, infinity allowed.
std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                  LayerMask mask = DefaultRaycastLayers(), bool hitTriggers = false);
std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                  LayerMask mask = DefaultRaycastLayers(), bool hitTriggers = false);
/// Every collider along the ray, nearest first (one hit per collider).
std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                   LayerMask mask = DefaultRaycastLayers(), bool hitTriggers = false);
/// Nearest hit on the segment from `from` to `to`.
std::optional<RaycastHit> Linecast(Vec3 from, Vec3 to, LayerMask mask = DefaultRaycastLayers(),
                                   bool hitTriggers = false);
/// Nearest hit of a sphere of `radius` swept from `origin`; `distance` is how far its centre
/// travelled. Colliders that the sphere overlaps at the start are not reported.
std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfinity,
                                     LayerMask mask = DefaultRaycastLayers(), bool hitTriggers = false);
/// Every collider that touches or overlaps the sphere, in creation order.
std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, LayerMask mask = LayerMask::All(),
                                         bool hitTriggers = false);

Vec3 gravity();
void SetGravity(Vec3 g);

/// Makes two colliders pass through each other (and report nothing), or undoes it. Applies to the
/// bodies that hold them: ignoring a collider of a compound body ignores that body. Queries are
/// not affected; the character mover's moves are.
void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
bool GetIgnoreCollision(const Collider& a, const Collider& b);
/// Layer pairs that never touch (also set by the scene's "ignoreLayerCollisions").
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);

/// Takes in every transform moved since the last step, so that queries see it.
void SyncTransforms();

}  // namespace Physics
}  // namespace engine
