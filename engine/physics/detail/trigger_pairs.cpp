// The pairs of the triggers that move with rigid bodies. Those triggers are not in Bullet's world
// (spatial_index.h says why): each step the spatial index lists what their boxes overlap, the pair
// rules say which of those may touch, and Bullet's collision algorithms test each such pair once.
// A pair touches when the shapes come as near as counts for Bullet's own contacts.
//
// Many of those pairs are a bullet's small capsule and a large box (a zone it flies through): a box
// test decides them when the answer is plain, and Bullet's exact test is left for the pairs near
// the boundary.
#include <algorithm>

#include "engine/physics/detail/plain_touch.h"
#include "engine/physics/detail/world.h"

namespace engine::physics_detail {
namespace {

/// The colliders of the other object that the trigger touches (a body's children one by one).
struct TouchTest : btCollisionWorld::ContactResultCallback {
  TouchTest() { m_closestDistanceThreshold = kTouchDistance; }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > kTouchDistance) return 0;
    const bool selfIs0 = w0->getCollisionObject() == self;
    ColliderState* c = ColliderOf(selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject(), selfIs0 ? index1 : index0);
    if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
  const btCollisionObject* self = nullptr;
  std::vector<ColliderState*> found;
};

}  // namespace

void PhysicsWorld::FindBodyTriggerPairs(std::vector<std::pair<ColliderState*, ColliderState*>>& out) {
  out.clear();
  TouchTest test;
  index_->ForEachTriggerPair([&](ColliderState& trigger, btCollisionObject& other) {
    Entry* e = EntryOf(&other);
    if (!e || !ShouldPair(trigger.entry, *e)) return;
    if (e->kind == Entry::kStatic) {
      if (const std::optional<bool> touch = PlainTouch(*trigger.object, other)) {
        if (*touch) out.emplace_back(&trigger, e->collider);
        return;
      }
    }
    test.self = trigger.object.get();
    test.found.clear();
    world_->contactPairTest(trigger.object.get(), &other, test);
    for (ColliderState* c : test.found) out.emplace_back(&trigger, c);
  });
}

}  // namespace engine::physics_detail
