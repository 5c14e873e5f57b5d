#pragma once
// Where the world's collision objects are, for everyone who asks: the one place that adds, moves
// and removes them, so that Bullet's broadphase and the two query indexes never disagree.
//
//   Bullet's broadphase (GridBroadphase): every object in the world. Answers which pairs of boxes
//     overlap (the step's contacts and triggers), the character mover's sweeps and overlap tests,
//     the sphere cast, and which sleeping bodies to wake where something appeared or went.
//   The query grid (QueryGrid): static colliders only. Answers the rays and the box overlaps of
//     the world's queries (Raycast, OverlapSphere, wheel rays) for the static part of the level.
//   The mover grid (MoverGrid): everything else that is not static, each entry marked with its
//     layer and trigger flag. Answers the same queries for the moving part, skipping the layers a
//     query is blind to.
//   The body trigger list (BodyTriggerList): the triggers that move with rigid bodies (a flying
//     bullet's, by the thousand). Answers the queries that see triggers, and the pairs of those
//     triggers (ForEachTriggerPair).
//
// A trigger that moves with a rigid body is not told to Bullet at all, nor kept in the mover grid:
// moving an object through Bullet's broadphase, or through the mover grid's cells, every step cost
// more than everything else a bullet does.
//
// The world calls Add* when an object joins Bullet's world, Moved* after it set a new pose, and
// Remove* before it leaves; after each simulation step, AfterSimulation follows the bodies Bullet
// moved. Nothing else touches them.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "engine/physics/detail/body_triggers.h"
#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/mover_grid.h"
#include "engine/physics/detail/query_grid.h"
#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

class SpatialIndex {
 public:
  explicit SpatialIndex(btDiscreteDynamicsWorld& world) : world_(world) {}
  SpatialIndex(const SpatialIndex&) = delete;
  SpatialIndex& operator=(const SpatialIndex&) = delete;

  /// A collider's own object (pose set) joins the world: a static one goes in the grid and wakes
  /// the sleeping bodies where it appears, any other in the mover grid.
  void AddOwnObject(ColliderState& s);
  void RemoveOwnObject(ColliderState& s);
  /// A body joins the world; `group` says which queries see its solid colliders (none: nothing a
  /// query could hit). Without `simulate` (a kinematic body with nothing solid, such as a flying
  /// bullet's) Bullet is not told: nothing of it could touch anything, and its triggers are
  /// objects of their own.
  void AddBody(btRigidBody& body, const MoverGrid::Group* group, bool simulate);
  void RemoveBody(btRigidBody& body);
  /// After a moving object's pose changed: its broadphase box and its mover grid entry follow.
  void Moved(btCollisionObject& o) {
    if (o.getBroadphaseHandle()) world_.updateSingleAabb(&o);
    movers_.UpdateIfIn(&o, [&o](btVector3& lo, btVector3& hi) { BoxOf(o, lo, hi); });
  }
  /// After a trigger that moves with a body was posed: its box follows.
  void MovedBodyTrigger(const ColliderState& s) { bodyTriggers_.Moved(s, s.object->getWorldTransform()); }
  /// Puts a static collider's object at `pose`, waking what it leaves and what it comes to.
  void MoveStatic(ColliderState& s, const btTransform& pose);
  /// After a simulation step: the leaves of the active dynamic bodies follow them.
  void AfterSimulation(btRigidBody& body) {
    btVector3 lo, hi;
    BoxOf(body, lo, hi);
    movers_.Update(&body, lo, hi);
  }
  /// Removes and adds the object again, so that the broadphase asks the pair rules afresh.
  void Refilter(btCollisionObject& o);
  /// Wakes the dynamic bodies whose box overlaps lo..hi (grown by a few centimetres).
  void WakeAround(const btVector3& lo, const btVector3& hi);

  /// Calls visit(object) for every collision object whose box the ray from `from` along unit
  /// `dir` may reach before `limit` (static colliders from the query grid, moving ones of the
  /// mask's layers from the mover grid); `limit` may shrink during the walk. Each object is
  /// visited once.
  template <class Visit>
  void ForEachRayCandidate(const btVector3& from, const btVector3& dir, const float& limit, LayerMask mask,
                           bool triggers, Visit&& visit);
  /// Calls visit(object) for every collision object whose box overlaps lo..hi.
  template <class Visit>
  void ForEachBoxCandidate(const btVector3& lo, const btVector3& hi, LayerMask mask, bool triggers, Visit&& visit);

  /// Calls visit(object, lo, hi), with the box the index holds for it, for every static collider
  /// and every moving object but the triggers whose box overlaps lo..hi: the character mover
  /// gathers what could block a move once and tests its overlaps and sweeps against that.
  template <class Visit>
  void ForEachBoxCandidateWithBox(const btVector3& lo, const btVector3& hi, Visit&& visit) {
    WalkGridAndMovers(lo, hi, LayerMask::All(), false, visit);
  }

  /// Calls visit(trigger, object) for every object whose box overlaps the box of a trigger that
  /// moves with a body (those are not in Bullet's broadphase): static colliders from the query
  /// grid, moving ones from the mover grid, the other such triggers from the list. A pair of two
  /// such triggers is visited once, with the one created first as `trigger`.
  template <class Visit>
  void ForEachTriggerPair(Visit&& visit);

  /// Objects known to each index (tests check that they agree and that removals leave nothing).
  std::size_t staticCount() const { return grid_.size(); }
  std::size_t moverCount() const { return movers_.size(); }
  int bulletCount() const { return world_.getNumCollisionObjects(); }
  std::size_t bodyTriggerCount() const { return bodyTriggers_.size(); }

  /// The box an object has in the indexes: Bullet's broadphase box when Bullet knows it, else the
  /// box Bullet would give it (its shape's, grown by the contact threshold).
  static void BoxOf(const btCollisionObject& o, btVector3& lo, btVector3& hi);

 private:
  static bool MovesWithBody(const ColliderState& s) { return s.entry.kind == Entry::kAttachedTrigger; }
  /// The box walks' common part: visit(object, lo, hi) for the static colliders whose box overlaps
  /// lo..hi, then the movers of the `mask` layers (their triggers too when `triggers`).
  template <class Visit>
  void WalkGridAndMovers(const btVector3& lo, const btVector3& hi, LayerMask mask, bool triggers, Visit&& visit);

  btDiscreteDynamicsWorld& world_;
  QueryGrid grid_;
  MoverGrid movers_;
  uint32_t queryStamp_ = 0;
  int dynamicBodies_ = 0;  // non-kinematic bodies in Bullet's world: the only ones WakeAround can wake
  BodyTriggerList bodyTriggers_;
};

template <class Visit>
void SpatialIndex::ForEachRayCandidate(const btVector3& from, const btVector3& dir, const float& limit,
                                       LayerMask mask, bool triggers, Visit&& visit) {
  grid_.RebuildIfStale();
  const uint32_t stamp = ++queryStamp_;
  grid_.WalkRay(from, dir, limit, stamp, [&](ColliderState* c) { visit(c->object.get()); });
  const btVector3 inv = InverseDirection(dir);
  movers_.WalkRay(from, dir, limit, mask.bits, triggers,
                  [&](btCollisionObject* o, const btVector3& oLo, const btVector3& oHi) {
                    if (EnterBox(oLo, oHi, from, inv, limit) >= 0) visit(o);
                  });
  if (triggers) bodyTriggers_.WalkRay(from, inv, limit, mask.bits, visit);
}

template <class Visit>
void SpatialIndex::WalkGridAndMovers(const btVector3& lo, const btVector3& hi, LayerMask mask, bool triggers,
                                     Visit&& visit) {
  grid_.RebuildIfStale();
  const uint32_t stamp = ++queryStamp_;
  grid_.WalkBox(lo, hi, stamp, [&](ColliderState* c, const btVector3& cLo, const btVector3& cHi) {
    visit(c->object.get(), cLo, cHi);
  });
  movers_.WalkBox(lo, hi, mask.bits, triggers, [&](btCollisionObject* o, const btVector3& oLo, const btVector3& oHi) {
    if (BoxesOverlap(lo, hi, oLo, oHi)) visit(o, oLo, oHi);
  });
}

template <class Visit>
void SpatialIndex::ForEachBoxCandidate(const btVector3& lo, const btVector3& hi, LayerMask mask, bool triggers,
                                       Visit&& visit) {
  WalkGridAndMovers(lo, hi, mask, triggers, [&](btCollisionObject* o, const btVector3&, const btVector3&) { visit(o); });
  if (triggers) bodyTriggers_.WalkBox(lo, hi, mask.bits, visit);
}

template <class Visit>
void SpatialIndex::ForEachTriggerPair(Visit&& visit) {
  grid_.RebuildIfStale();
  for (std::size_t i = 0; i < bodyTriggers_.size(); ++i) {
    ColliderState& t = bodyTriggers_.at(i);
    const btVector3& lo = bodyTriggers_.lo(i);
    const btVector3& hi = bodyTriggers_.hi(i);
    const uint32_t stamp = ++queryStamp_;
    grid_.WalkBox(lo, hi, stamp, [&](ColliderState* c) { visit(t, *c->object); });
    movers_.WalkBox(lo, hi, LayerMask::All().bits, true,
                    [&](btCollisionObject* o, const btVector3& oLo, const btVector3& oHi) {
                      if (BoxesOverlap(lo, hi, oLo, oHi)) visit(t, *o);
                    });
  }
  bodyTriggers_.ForEachOverlap([&](ColliderState& a, ColliderState& b) { visit(a, *b.object); });
}

}  // namespace engine::physics_detail
