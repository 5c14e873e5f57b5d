/*
 * Keeps Bullet's world, the static grid, the mover grid and the body trigger list in step as
 * objects join, move and leave. The collider's kind picks the index on the way in. Where a solid
 * object appears, goes or is moved, WakeAround wakes the dynamic bodies near its box, so each
 * removal reads that box before the object leaves Bullet.
 */
#include "engine/physics/detail/spatial_index.h"

namespace engine::physics_detail {
namespace {

constexpr int kAllGroups = -1;

/// Dynamic bodies whose box overlaps a region (to wake them when support goes away).
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // Forced activation also restarts the body's sleep timer; upcast gives null for objects that
    // are not rigid bodies.
    if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
    return true;
  }
};

}  // namespace

void SpatialIndex::BoxOf(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
  if (const btBroadphaseProxy* p = o.getBroadphaseHandle()) {
    lo = p->m_aabbMin;
    hi = p->m_aabbMax;
    return;
  }
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  const btVector3 grow(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= grow;
  hi += grow;
}

void SpatialIndex::AddOwnObject(ColliderState& s) {
  btCollisionObject& o = *s.object;
  if (MovesWithBody(s)) {
    bodyTriggers_.Add(s, gContactBreakingThreshold);
    return;
  }
  world_.addCollisionObject(&o, kAllGroups, kAllGroups);
  if (s.entry.kind == Entry::kStatic) {
    btVector3 lo, hi;
    // The grid holds the shape's bare box, without the contact threshold that BoxOf includes.
    s.shape->getAabb(o.getWorldTransform(), lo, hi);
    grid_.Insert(&s, lo, hi);
    WakeAround(lo, hi);  // a sleeping body it appears in or under takes notice
  } else {
    btVector3 lo, hi;
    // Read after the add, when the broadphase handle exists, so the mover grid gets the very box
    // Bullet holds.
    BoxOf(o, lo, hi);
    movers_.Insert(&o, {s.layer, s.trigger, false}, lo, hi);
  }
}

void SpatialIndex::RemoveOwnObject(ColliderState& s) {
  btCollisionObject& o = *s.object;
  if (s.bodyTriggerSlot >= 0) {
    bodyTriggers_.Remove(s);
    return;  // a trigger holds nothing up: no one to wake
  }
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  world_.removeCollisionObject(&o);
  grid_.Remove(&s);
  movers_.Remove(&o);
  WakeAround(lo, hi);
}

void SpatialIndex::AddBody(btRigidBody& body, const MoverGrid::Group* group, bool simulate) {
  if (simulate) {
    world_.addRigidBody(&body, kAllGroups, kAllGroups);
    if (!body.isStaticOrKinematicObject()) ++dynamicBodies_;
  }
  if (group) {
    btVector3 lo, hi;
    BoxOf(body, lo, hi);
    movers_.Insert(&body, *group, lo, hi);
  }
}

void SpatialIndex::RemoveBody(btRigidBody& body) {
  if (!body.getBroadphaseHandle()) return;  // never told to Bullet
  btVector3 lo, hi;
  body.getAabb(lo, hi);
  world_.removeRigidBody(&body);
  // Counted down before WakeAround, so removing the last dynamic body skips the broadphase search.
  // The count stays right only if the body is static or kinematic now exactly when it was at
  // AddBody.
  if (!body.isStaticOrKinematicObject()) --dynamicBodies_;
  movers_.Remove(&body);
  WakeAround(lo, hi);
}

void SpatialIndex::MoveStatic(ColliderState& s, const btTransform& pose) {
  btCollisionObject& o = *s.object;
  btVector3 lo, hi;
  // The old box has to be taken before the pose is overwritten; lo and hi are then reused for the
  // new one.
  s.shape->getAabb(o.getWorldTransform(), lo, hi);
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  world_.updateSingleAabb(&o);
  WakeAround(lo, hi);
  s.shape->getAabb(pose, lo, hi);
  WakeAround(lo, hi);
  grid_.Move(&s, lo, hi);
}

// Removal drops the object's cached pairs, and the add builds them anew. The query indexes and
// dynamicBodies_ stay untouched, as the object is back at once.
void SpatialIndex::Refilter(btCollisionObject& o) {
  if (!o.getBroadphaseHandle()) return;
  if (auto* rb = btRigidBody::upcast(&o)) {
    world_.removeRigidBody(rb);
    world_.addRigidBody(rb, kAllGroups, kAllGroups);
  } else {
    world_.removeCollisionObject(&o);
    world_.addCollisionObject(&o, kAllGroups, kAllGroups);
  }
}

void SpatialIndex::WakeAround(const btVector3& lo, const btVector3& hi) {
  if (dynamicBodies_ == 0) return;  // nothing that sleeps (soldiers' moving hit boxes in a level of statics)
  WakeCallback cb;
  // The margin reaches bodies resting with a small gap: a box topping out at y = 1 still wakes a
  // body whose box starts at 1.04.
  world_.getBroadphase()->aabbTest(lo - btVector3(0.05f, 0.05f, 0.05f), hi + btVector3(0.05f, 0.05f, 0.05f), cb);
}

}  // namespace engine::physics_detail
