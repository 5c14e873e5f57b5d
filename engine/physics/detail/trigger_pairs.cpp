// The pairs of the triggers that move with rigid bodies. Those triggers are not in Bullet's world
// (spatial_index.h says why): each step the spatial index lists what their boxes overlap, the pair
// rules say which of those may touch, and Bullet's collision algorithms test each such pair once.
// A pair touches when the shapes come as near as counts for Bullet's own contacts.
//
// Many of those pairs are a bullet's small capsule and a large box (a zone it flies through): a box
// test decides them when the answer is plain, and Bullet's exact test is left for the pairs near
// the boundary. A bullet that hit something rests on its surface, where only Bullet's test can
// tell: its answer is kept while neither side moves.
#include <algorithm>
#include <cstring>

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

bool SamePose(const btTransform& a, const btTransform& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// Bullet's exact test of a trigger against a static collider, asked again only when one of the
/// two moved or changed its shape since it was last asked (`step`: this step's count). Bullet's
/// answer depends on nothing else, and a bullet resting where it hit the ground is asked about
/// the ground at every step until it goes.
bool RememberedTouch(btCollisionWorld& world, TouchTest& test, ColliderState& trigger, ColliderState& other,
                     uint32_t step) {
  const btTransform& selfPose = trigger.object->getWorldTransform();
  const btTransform& otherPose = other.object->getWorldTransform();
  auto ask = [&](TouchAnswer& a) {
    test.self = trigger.object.get();
    test.found.clear();
    world.contactPairTest(trigger.object.get(), other.object.get(), test);
    a.otherSerial = other.serial;
    a.selfKey = trigger.key;
    a.otherKey = other.key;
    a.selfPose = selfPose;
    a.otherPose = otherPose;
    a.step = step;
    a.touched = !test.found.empty();
    return a.touched;
  };
  std::vector<TouchAnswer>& answers = trigger.touchAnswers;
  for (TouchAnswer& a : answers) {
    if (a.otherSerial != other.serial) continue;
    if (SamePose(a.selfPose, selfPose) && SamePose(a.otherPose, otherPose) && a.selfKey == trigger.key &&
        a.otherKey == other.key) {
      a.step = step;
      return a.touched;
    }
    return ask(a);
  }
  // Answers about colliders it has left behind go.
  answers.erase(std::remove_if(answers.begin(), answers.end(), [step](const TouchAnswer& a) { return step - a.step > 1; }),
                answers.end());
  return ask(answers.emplace_back());
}

}  // namespace

void PhysicsWorld::FindBodyTriggerPairs(std::vector<std::pair<ColliderState*, ColliderState*>>& out) {
  out.clear();
  ++triggerPairStep_;
  TouchTest test;
  index_->ForEachTriggerPair([&](ColliderState& trigger, btCollisionObject& other) {
    Entry* e = EntryOf(&other);
    if (!e || !ShouldPair(trigger.entry, *e)) return;
    if (e->kind == Entry::kStatic) {
      const std::optional<bool> plain = PlainTouch(*trigger.object, other);
      if (plain ? *plain : RememberedTouch(*world_, test, trigger, *e->collider, triggerPairStep_)) {
        out.emplace_back(&trigger, e->collider);
      }
      return;
    }
    test.self = trigger.object.get();
    test.found.clear();
    world_->contactPairTest(trigger.object.get(), &other, test);
    for (ColliderState* c : test.found) out.emplace_back(&trigger, c);
  });
}

}  // namespace engine::physics_detail
