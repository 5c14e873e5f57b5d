#pragma once
// Trigger and collision events. After each step the pairs in contact are read from Bullet's
// contact manifolds and compared with those of the step before; what began, went on and ended is
// then delivered to the components of both sides, in a fixed order: exits first (leaving one
// volume and entering the next in one step reads in that order), then trigger enters, trigger
// stays and collision enters, each group in pair order (the colliders' creation serials, smaller
// first). A collider that leaves the world ends its trigger pairs: the exits wait for the end of
// the current step's events, or of the frame, because the leaving may happen inside a handler.
#include <functional>
#include <vector>

#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

/// Metres: a contact at this distance or nearer counts as touching.
constexpr float kTouchDistance = 1e-3f;

class ContactEvents {
 public:
  /// Where the frame is: removals late in a frame (after the physics system's EndOfFrame) deliver
  /// their exits at once, because destroyed colliders are freed before the next frame.
  enum class Phase { Between, Early, Late };
  void SetPhase(Phase p) { phase_ = p; }

  /// Reads the pairs in contact after a step from Bullet's manifolds, adds `triggerPairs` (those of
  /// the triggers outside Bullet's world, found by the spatial index), and delivers the events of the step.
  void CollectAndDeliver(btDispatcher& dispatcher,
                         const std::vector<std::pair<ColliderState*, ColliderState*>>& triggerPairs);
  /// A collider leaves the world: its pairs end, and the trigger exits it owes are queued.
  void QueueExitsOf(ColliderState& s);
  /// Delivers the queued exits (no-op while events are being delivered).
  void DrainPendingExits();
  /// Delivers the queued exits at once when the frame is past the physics system's EndOfFrame.
  void DrainIfLate();
  /// A scene starts unloading (`unloading`: no exits are owed to objects that go with it) or has loaded.
  void Reset(bool unloading);

  /// Pairs known now (tests and the churn bench check that removal leaves none behind).
  std::size_t triggerPairCount() const { return triggerPairs_.size(); }
  std::size_t touchingCount() const { return touching_.size(); }

 private:
  struct PendingExit {
    Collider* a;  // memory valid until the end of the frame, even when destroyed
    Collider* b;
    Ref<SceneObject> objA, bodyObjA, objB, bodyObjB;
    uint8_t told;  // which sides were told of the enter: 1 = a, 2 = b
  };
  struct TriggerPair {
    PairKey key;
    ColliderState* a;
    ColliderState* b;
    uint8_t told = 0;
  };
  struct TouchingPair {
    PairKey key;
    ColliderState* a;
    ColliderState* b;
  };
  /// One contact found after a step: a manifold's point, or a pair of a trigger outside Bullet's world.
  struct Found {
    PairKey key;
    ColliderState* a;  // the smaller serial
    ColliderState* b;
    bool trigger;
    int contact;  // index in contacts_, or -1
    uint32_t seq;  // its place in the order found
  };
  enum class EventKind { TriggerExit, TriggerEnter, TriggerStay, CollisionEnter };
  struct Event {
    EventKind kind;
    PairKey key;
    Collider* a;
    Collider* b;
    Ref<SceneObject> objA, bodyObjA, objB, bodyObjB;
    uint8_t told = 0;
    Ref<Rigidbody> rbA, rbB;
    std::vector<ContactPoint> contactsOnA;  // CollisionEnter: as seen from a
    Vec3 velocityA, velocityB;
  };

  void DeliverEvents(std::vector<Event>& events);
  /// Calls fn on the components of obj and bodyObj, but not on those whose `hook` was found not overridden.
  void Deliver(const Ref<SceneObject>& obj, const Ref<SceneObject>& bodyObj, Component::HookBits hook,
               const std::function<void(Component&)>& fn);

  /// Tells the sides that were told of the enter (an Event or a PendingExit) that the pair ended.
  template <class Exit>
  void DeliverExit(const Exit& e);

  /// The pair of that key in triggerPairs_, or null.
  TriggerPair* FindTriggerPair(PairKey key);

  // Sorted vectors by key: the step rebuilds them whole, and a walk of a vector is far cheaper
  // than the nodes of a tree.
  std::vector<TriggerPair> triggerPairs_;  // overlapping now
  std::vector<TouchingPair> touching_;     // solid pairs in contact now
  // The step's scratch, kept so that each step does not allocate them again.
  std::vector<Found> found_;
  std::vector<ContactPoint> contacts_;
  std::vector<TriggerPair> nextTriggers_;
  std::vector<TouchingPair> nextTouching_;
  std::vector<PendingExit> pendingExits_;
  std::vector<Event> events_, stays_, collisions_;  // the step's events, by kind while gathered
  bool delivering_ = false;
  bool unloading_ = false;
  Phase phase_ = Phase::Between;
};

}  // namespace engine::physics_detail
