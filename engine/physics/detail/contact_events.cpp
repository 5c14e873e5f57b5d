// Contact and trigger events: the pairs in contact after each step, compared with those of the
// step before, delivered once the step is over (no game code runs inside Bullet).
#include "engine/physics/detail/contact_events.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/core/runtime_internal.h"

namespace engine::physics_detail {
namespace {


/// The object of the collider's rigidbody when that is another object, else null.
Ref<SceneObject> BodyObjectOf(const ColliderState& s) {
  // Null for the collider's own object too, so Deliver gets a second target only when the body
  // sits on another object.
  if (!s.body || &s.body->rb->object() == &s.collider->object()) return nullptr;
  return Ref<SceneObject>(&s.body->rb->object());
}

}  // namespace

// Binary search, so it relies on triggerPairs_ staying sorted by key. The pointer holds only until
// the list changes; DeliverEvents therefore looks the pair up again after running handlers.
ContactEvents::TriggerPair* ContactEvents::FindTriggerPair(PairKey key) {
  auto it = std::lower_bound(triggerPairs_.begin(), triggerPairs_.end(), key,
                             [](const TriggerPair& p, const PairKey& k) { return p.key < k; });
  return it != triggerPairs_.end() && it->key == key ? &*it : nullptr;
}

// Takes s out of both pair lists, so neither keeps a pointer to its state. The exits are only
// queued here, because the removal may come from inside a handler.
void ContactEvents::QueueExitsOf(ColliderState& s) {
  if (s.pairs == 0) return;  // in no pair: nothing to look through
  auto ends = [&s](const auto& p) { return p.a == &s || p.b == &s; };
  for (TriggerPair& p : triggerPairs_) {
    if (!ends(p)) continue;
    // A pair with told at 0 never had an enter delivered to either side, so it owes no exit. While
    // unloading, the pair is still erased and uncounted below, just without an exit.
    if (!unloading_ && p.told) {
      // The entry holds colliders and object references instead of ColliderState pointers, since
      // it is delivered after the pair itself is gone.
      pendingExits_.push_back({p.a->collider, p.b->collider, Ref<SceneObject>(&p.a->collider->object()),
                               BodyObjectOf(*p.a), Ref<SceneObject>(&p.b->collider->object()), BodyObjectOf(*p.b),
                               p.told});
    }
    // The partner loses the pair as well; its count must match the lists, or the early return
    // above would go wrong for it later.
    --p.a->pairs;
    --p.b->pairs;
  }
  // remove_if keeps the order of what remains, so the list stays sorted for FindTriggerPair.
  triggerPairs_.erase(std::remove_if(triggerPairs_.begin(), triggerPairs_.end(), ends), triggerPairs_.end());
  // Solid pairs go without an event: there is no kind for the end of a collision.
  for (TouchingPair& p : touching_) {
    if (!ends(p)) continue;
    --p.a->pairs;
    --p.b->pairs;
  }
  touching_.erase(std::remove_if(touching_.begin(), touching_.end(), ends), touching_.end());
}

// Gathers the contacts, sorts them by pair, then walks them beside the sorted lists of the step
// before to tell new, lasting and ended pairs apart. The lists and counts are brought up to date
// before anything is delivered, so a handler that removes a collider works on the current pairs.
void ContactEvents::CollectAndDeliver(btDispatcher& dispatcher,
                                      const std::vector<std::pair<ColliderState*, ColliderState*>>& triggerPairs) {
  // Every contact found, in the order found; then by pair, the first found of a pair saying what
  // the pair is and its first points (up to 8) its contacts.
  found_.clear();
  contacts_.clear();
  // Side a is the smaller serial whichever way Bullet ordered the bodies, so a pair has the same
  // key and the same sides at every step. seq is the index before the sort and later breaks ties.
  auto find = [this](ColliderState* c0, ColliderState* c1, bool trigger, int contact) {
    ColliderState* a = c0->serial < c1->serial ? c0 : c1;
    found_.push_back({MakeKey(c0->serial, c1->serial), a, a == c0 ? c1 : c0, trigger, contact,
                      static_cast<uint32_t>(found_.size())});
  };
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // A manifold can keep points whose surfaces are still apart. A distance of 0.002 is skipped;
      // 0.0005, or a negative one (overlap), counts.
      if (pt.getDistance() > kTouchDistance) continue;
      ColliderState* c0 = physics_detail::ColliderOf(m->getBody0(), pt.m_index0);
      ColliderState* c1 = physics_detail::ColliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool trigger = c0->trigger || c1->trigger;
      int contact = -1;
      if (!trigger) {
        const bool aIs0 = c0->serial < c1->serial;
        ContactPoint cp;
        cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
        // The stored normal points from the other collider towards a. With serial 7 on body 0 and
        // 3 on body 1, a is body 1, so the normal is flipped to point towards body 1.
        Vec3 normalOnB = FromBt(pt.m_normalWorldOnB);  // from body 1 towards body 0
        cp.normal = aIs0 ? normalOnB : -normalOnB;
        cp.separation = pt.getDistance();
        cp.thisCollider = (aIs0 ? c0 : c1)->ref;
        cp.otherCollider = (aIs0 ? c1 : c0)->ref;
        // Taken before the push, so it is the index the new contact gets.
        contact = static_cast<int>(contacts_.size());
        contacts_.push_back(std::move(cp));
      }
      find(c0, c1, trigger, contact);
    }
  }
  // These pairs come without a manifold, hence no contact (-1).
  for (auto [c0, c1] : triggerPairs) {
    if (c0 != c1) find(c0, c1, true, -1);
  }
  // By pair, each pair's contacts in the order found (a plain sort on both: a stable sort would
  // take a buffer from the heap at every step).
  std::sort(found_.begin(), found_.end(),
            [](const Found& x, const Found& y) { return x.key != y.key ? x.key < y.key : x.seq < y.seq; });

  // Exits first (leaving one volume and entering the next in one step reads in that order), then
  // enters, stays and collisions, each in pair order: each kind is gathered on its own list in that
  // order. The lists are taken out of the kept ones for the step and put back after it.
  std::vector<Event> events = std::move(events_);
  std::vector<Event> stays = std::move(stays_);
  std::vector<Event> collisions = std::move(collisions_);
  events.clear();
  stays.clear();
  collisions.clear();
  // Copies what delivery needs out of the collider states, because a handler may take either
  // collider out of the world before its event's turn.
  auto make = [this](EventKind kind, PairKey key, ColliderState* a, ColliderState* b) {
    Event e;
    e.kind = kind;
    e.key = key;
    e.a = a->collider;
    e.b = b->collider;
    e.objA = Ref<SceneObject>(&a->collider->object());
    e.bodyObjA = BodyObjectOf(*a);
    e.objB = Ref<SceneObject>(&b->collider->object());
    e.bodyObjB = BodyObjectOf(*b);
    e.rbA = a->body ? a->body->ref : Ref<Rigidbody>();
    e.rbB = b->body ? b->body->ref : Ref<Rigidbody>();
    return e;
  };
  // Trigger pairs of the step before that are not trigger pairs now end (both lists by key).
  {
    // One forward pass over two sorted lists; f never goes back. It stops at the first entry of a
    // key, the one that says what the pair is. A pair still touching but now solid fails the
    // trigger test, so it gets an exit here and can get a collision enter below.
    std::size_t f = 0;
    for (const TriggerPair& pair : triggerPairs_) {
      while (f < found_.size() && found_[f].key < pair.key) ++f;
      if (f < found_.size() && found_[f].key == pair.key && found_[f].trigger) continue;
      Event e = make(EventKind::TriggerExit, pair.key, pair.a, pair.b);
      // The ended pair will not be in triggerPairs_ at delivery, so the event carries its told
      // bits.
      e.told = pair.told;
      events.push_back(std::move(e));
    }
  }
  nextTriggers_.clear();
  nextTouching_.clear();
  std::size_t oldTrigger = 0, oldTouching = 0;
  // Each turn handles one pair: f up to end is the run of entries with the same key.
  for (std::size_t f = 0; f < found_.size();) {
    const Found& cur = found_[f];
    std::size_t end = f + 1;
    while (end < found_.size() && found_[end].key == cur.key) ++end;
    if (cur.trigger) {
      while (oldTrigger < triggerPairs_.size() && triggerPairs_[oldTrigger].key < cur.key) ++oldTrigger;
      const bool stay = oldTrigger < triggerPairs_.size() && triggerPairs_[oldTrigger].key == cur.key;
      // A lasting pair keeps its told bits: 3 stays 3, so both sides still hear the exit later. A
      // new pair starts at 0 and gains its bits as DeliverEvents reaches each side.
      nextTriggers_.push_back({cur.key, cur.a, cur.b, stay ? triggerPairs_[oldTrigger].told : uint8_t(0)});
      (stay ? stays : events).push_back(make(stay ? EventKind::TriggerStay : EventKind::TriggerEnter, cur.key, cur.a, cur.b));
    } else {
      nextTouching_.push_back({cur.key, cur.a, cur.b});
      while (oldTouching < touching_.size() && touching_[oldTouching].key < cur.key) ++oldTouching;
      // Only a pair absent from the step before makes an event; one that goes on touching is just
      // carried over in nextTouching_.
      if (oldTouching == touching_.size() || !(touching_[oldTouching].key == cur.key)) {
        Event e = make(EventKind::CollisionEnter, cur.key, cur.a, cur.b);
        for (std::size_t k = f; k < end && e.contactsOnA.size() < 8; ++k) {
          if (found_[k].contact >= 0) e.contactsOnA.push_back(contacts_[found_[k].contact]);
        }
        // A collider without a body counts as standing still.
        e.velocityA = cur.a->body ? cur.a->body->velocityBeforeStep : Vec3{};
        e.velocityB = cur.b->body ? cur.b->body->velocityBeforeStep : Vec3{};
        collisions.push_back(std::move(e));
      }
    }
    f = end;
  }
  auto count = [](ColliderState* a, ColliderState* b, int by) {
    a->pairs += by;
    b->pairs += by;
  };
  // The old lists are uncounted before the swap and the new ones counted after it. A pair in both
  // goes down and up by one and so keeps its count.
  for (const TriggerPair& p : triggerPairs_) count(p.a, p.b, -1);
  for (const TouchingPair& p : touching_) count(p.a, p.b, -1);
  triggerPairs_.swap(nextTriggers_);
  touching_.swap(nextTouching_);
  for (const TriggerPair& p : triggerPairs_) count(p.a, p.b, 1);
  for (const TouchingPair& p : touching_) count(p.a, p.b, 1);
  for (Event& e : stays) events.push_back(std::move(e));
  for (Event& e : collisions) events.push_back(std::move(e));
  DeliverEvents(events);
  // Clearing lets go of the object references but keeps the buffers, which then go back to the
  // members for the next step.
  events.clear();
  stays.clear();
  collisions.clear();
  events_ = std::move(events);
  stays_ = std::move(stays);
  collisions_ = std::move(collisions);
}

// Calls the collider's object first, then the body's. An object noted as having no component for
// the hook is passed over without a walk.
void ContactEvents::Deliver(const Ref<SceneObject>& obj, const Ref<SceneObject>& bodyObj, Component::HookBits hook,
                            const std::function<void(Component&)>& fn) {
  for (const Ref<SceneObject>* target : {&obj, &bodyObj}) {
    SceneObject* o = target->get();
    if (!o || !o->activeInHierarchy()) continue;
    if (target == &bodyObj && o == obj.get()) continue;
    if (o->NoComponentHandles(hook)) continue;
    const auto& comps = o->components();
    const std::size_t n = comps.size();
    const uint64_t version = o->componentsVersion();
    bool handled = false;
    // comps is the live list, which handlers may change: n keeps components added during the walk
    // from being called, and the check against the present size keeps the index in range after
    // removals.
    for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (!c->alive() || c->HookMissing(hook)) continue;
      RuntimeInternal::Guard(c, [&] { fn(*c); });
      // Asked again after the call, because a hook can be found missing by calling it; such a
      // component does not count as handling it.
      handled = handled || !c->HookMissing(hook);
    }
    // The note is made only if the component list is unchanged since the walk began; otherwise it
    // could cover a component that was not looked at.
    if (!handled && o->componentsVersion() == version) o->NoteNoComponentHandles(hook);
  }
}

template <class Exit>
void ContactEvents::DeliverExit(const Exit& e) {
  // With told at 1 only a's side hears the exit, at 2 only b's, at 3 both. Each side is handed the
  // other's collider.
  if (e.told & 1) Deliver(e.objA, e.bodyObjA, Component::kTriggerExitHook, [&](Component& c) { c.OnTriggerExit(*e.b); });
  if (e.told & 2) Deliver(e.objB, e.bodyObjB, Component::kTriggerExitHook, [&](Component& c) { c.OnTriggerExit(*e.a); });
}

// While delivering_ is set, exits queued by handlers wait. Only the outermost call clears the
// flag, so a nested one does not open the queue early.
void ContactEvents::DeliverEvents(std::vector<Event>& events) {
  bool outer = !delivering_;
  delivering_ = true;
  for (Event& e : events) {
    switch (e.kind) {
      case EventKind::TriggerExit:
        DeliverExit(e);
        break;
      case EventKind::TriggerEnter:
      case EventKind::TriggerStay: {
        bool enter = e.kind == EventKind::TriggerEnter;
        const Component::HookBits hook = enter ? Component::kTriggerEnterHook : Component::kTriggerStayHook;
        TriggerPair* pair = FindTriggerPair(e.key);
        if (!pair) break;  // one side left the world meanwhile
        // Set before the call: if a's handler removes a collider, the queued exit has told at 1.
        // The second lookup then finds nothing, b never hears the enter, and the exit goes to a's
        // side alone.
        pair->told |= 1;
        Deliver(e.objA, e.bodyObjA, hook, [&](Component& c) {
          if (enter) c.OnTriggerEnter(*e.b);
          else c.OnTriggerStay(*e.b);
        });
        pair = FindTriggerPair(e.key);
        if (!pair) break;
        pair->told |= 2;
        Deliver(e.objB, e.bodyObjB, hook, [&](Component& c) {
          if (enter) c.OnTriggerEnter(*e.a);
          else c.OnTriggerStay(*e.a);
        });
        break;
      }
      case EventKind::CollisionEnter: {
        Collision forA;
        forA.collider = Ref<Collider>(e.b);
        forA.object = e.objB;
        forA.rigidbody = e.rbB;
        forA.contacts = e.contactsOnA;
        forA.relativeVelocity = e.velocityA - e.velocityB;
        Collision forB;
        forB.collider = Ref<Collider>(e.a);
        forB.object = e.objA;
        forB.rigidbody = e.rbA;
        // A copy of each contact turned round for b: the normal is reversed and the colliders
        // swapped, while point and separation are the same from both sides.
        for (ContactPoint cp : e.contactsOnA) {
          cp.normal = -cp.normal;
          std::swap(cp.thisCollider, cp.otherCollider);
          forB.contacts.push_back(cp);
        }
        // With a moving at (0, -3, 0) and b at rest, a's side gets (0, -3, 0) and b's side (0, 3,
        // 0).
        forB.relativeVelocity = e.velocityB - e.velocityA;
        Deliver(e.objA, e.bodyObjA, Component::kCollisionEnterHook, [&](Component& c) { c.OnCollisionEnter(forA); });
        Deliver(e.objB, e.bodyObjB, Component::kCollisionEnterHook, [&](Component& c) { c.OnCollisionEnter(forB); });
        break;
      }
    }
  }
  if (outer) delivering_ = false;
}

void ContactEvents::DrainPendingExits() {
  if (delivering_) return;
  delivering_ = true;
  while (!pendingExits_.empty()) {
    // The batch is taken out first, so exits queued by its handlers go to the emptied list instead
    // of the one being walked; the loop runs until none are left.
    auto batch = std::move(pendingExits_);
    pendingExits_.clear();
    for (const PendingExit& e : batch) DeliverExit(e);
  }
  delivering_ = false;
}

void ContactEvents::DrainIfLate() {
  // During a delivery the exits stay queued; if that delivery is a drain, its loop picks them up.
  if (phase_ == Phase::Late && !delivering_) DrainPendingExits();
}

// Drops queued exits both when unloading starts and after loading. The pair lists are left alone:
// they empty as colliders leave through QueueExitsOf.
void ContactEvents::Reset(bool unloading) {
  unloading_ = unloading;
  pendingExits_.clear();
}

}  // namespace engine::physics_detail
