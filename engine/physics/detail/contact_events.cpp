// Contact and trigger events: the pairs in contact after each step, compared with those of the
// step before, delivered once the step is over (no game code runs inside Bullet).
#include "engine/physics/detail/contact_events.h"

#include "engine/core/runtime.h"
#include "engine/core/runtime_internal.h"

namespace engine::physics_detail {
namespace {


/// The object of the collider's rigidbody when that is another object, else null.
Ref<SceneObject> BodyObjectOf(const ColliderState& s) {
  if (!s.body || &s.body->rb->object() == &s.collider->object()) return nullptr;
  return Ref<SceneObject>(&s.body->rb->object());
}

}  // namespace

void ContactEvents::QueueExitsOf(ColliderState& s) {
  if (s.pairs == 0) return;  // in no pair: nothing to look through
  for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
    TriggerPair& p = it->second;
    if (p.a != &s && p.b != &s) {
      ++it;
      continue;
    }
    if (!unloading_ && p.told) {
      pendingExits_.push_back({p.a->collider, p.b->collider, Ref<SceneObject>(&p.a->collider->object()),
                               BodyObjectOf(*p.a), Ref<SceneObject>(&p.b->collider->object()), BodyObjectOf(*p.b),
                               p.told});
    }
    --p.a->pairs;
    --p.b->pairs;
    it = triggerPairs_.erase(it);
  }
  for (auto it = touching_.begin(); it != touching_.end();) {
    auto [a, b] = it->second;
    if (a != &s && b != &s) {
      ++it;
      continue;
    }
    --a->pairs;
    --b->pairs;
    it = touching_.erase(it);
  }
}

void ContactEvents::CollectAndDeliver(btDispatcher& dispatcher,
                                      const std::vector<std::pair<ColliderState*, ColliderState*>>& triggerPairs) {
  struct Current {
    ColliderState* a;
    ColliderState* b;
    bool trigger;
    std::vector<ContactPoint> contacts;  // as seen from a
  };
  std::map<PairKey, Current> current;
  const int n = dispatcher.getNumManifolds();

  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kTouchDistance) continue;
      ColliderState* c0 = physics_detail::ColliderOf(m->getBody0(), pt.m_index0);
      ColliderState* c1 = physics_detail::ColliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      PairKey key = MakeKey(c0->serial, c1->serial);
      auto [it, fresh] = current.try_emplace(key);
      Current& cur = it->second;
      if (fresh) {
        cur.a = c0->serial < c1->serial ? c0 : c1;
        cur.b = cur.a == c0 ? c1 : c0;
        cur.trigger = c0->trigger || c1->trigger;
      }
      if (!cur.trigger && cur.contacts.size() < 8) {
        bool aIs0 = cur.a == c0;
        ContactPoint cp;
        cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
        Vec3 normalOnB = FromBt(pt.m_normalWorldOnB);  // from body 1 towards body 0
        cp.normal = aIs0 ? normalOnB : -normalOnB;
        cp.separation = pt.getDistance();
        cp.thisCollider = cur.a->ref;
        cp.otherCollider = cur.b->ref;
        cur.contacts.push_back(cp);
      }
    }
  }

  for (auto [c0, c1] : triggerPairs) {
    if (c0 == c1) continue;
    auto [it, fresh] = current.try_emplace(MakeKey(c0->serial, c1->serial));
    if (!fresh) continue;
    Current& cur = it->second;
    cur.a = c0->serial < c1->serial ? c0 : c1;
    cur.b = cur.a == c0 ? c1 : c0;
    cur.trigger = true;
  }

  std::vector<Event> events;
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
  for (auto& [key, pair] : triggerPairs_) {
    auto it = current.find(key);
    if (it == current.end() || !it->second.trigger) {
      Event e = make(EventKind::TriggerExit, key, pair.a, pair.b);
      e.told = pair.told;
      events.push_back(std::move(e));
    }
  }
  std::map<PairKey, TriggerPair> nextTriggers;
  std::map<PairKey, std::pair<ColliderState*, ColliderState*>> nextTouching;
  for (auto& [key, cur] : current) {
    if (cur.trigger) {
      auto old = triggerPairs_.find(key);
      bool stay = old != triggerPairs_.end();
      nextTriggers[key] = TriggerPair{cur.a, cur.b, stay ? old->second.told : uint8_t(0)};
      events.push_back(make(stay ? EventKind::TriggerStay : EventKind::TriggerEnter, key, cur.a, cur.b));
    } else {
      nextTouching.emplace(key, std::make_pair(cur.a, cur.b));
      if (!touching_.count(key)) {
        Event e = make(EventKind::CollisionEnter, key, cur.a, cur.b);
        e.contactsOnA = std::move(cur.contacts);
        e.velocityA = cur.a->body ? cur.a->body->velocityBeforeStep : Vec3{};
        e.velocityB = cur.b->body ? cur.b->body->velocityBeforeStep : Vec3{};
        events.push_back(std::move(e));
      }
    }
  }
  auto count = [](ColliderState* a, ColliderState* b, int by) {
    a->pairs += by;
    b->pairs += by;
  };
  for (auto& [key, p] : triggerPairs_) count(p.a, p.b, -1);
  for (auto& [key, p] : touching_) count(p.first, p.second, -1);
  triggerPairs_ = std::move(nextTriggers);
  touching_ = std::move(nextTouching);
  for (auto& [key, p] : triggerPairs_) count(p.a, p.b, 1);
  for (auto& [key, p] : touching_) count(p.first, p.second, 1);
  // Exits first (leaving one volume and entering the next in one step reads in that order), then
  // enters, stays and collisions, each in pair order.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& x, const Event& y) { return static_cast<int>(x.kind) < static_cast<int>(y.kind); });
  DeliverEvents(events);
}

void ContactEvents::Deliver(const Ref<SceneObject>& obj, const Ref<SceneObject>& bodyObj,
                           const std::function<void(Component&)>& fn) {
  for (const Ref<SceneObject>* target : {&obj, &bodyObj}) {
    SceneObject* o = target->get();
    if (!o || !o->activeInHierarchy()) continue;
    if (target == &bodyObj && o == obj.get()) continue;
    const auto& comps = o->components();
    const std::size_t n = comps.size();
    for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (!c->alive()) continue;
      RuntimeInternal::Guard(c, [&] { fn(*c); });
    }
  }
}

void ContactEvents::DeliverEvents(std::vector<Event>& events) {
  bool outer = !delivering_;
  delivering_ = true;
  for (Event& e : events) {
    switch (e.kind) {
      case EventKind::TriggerExit:
        if (e.told & 1) Deliver(e.objA, e.bodyObjA, [&](Component& c) { c.OnTriggerExit(*e.b); });
        if (e.told & 2) Deliver(e.objB, e.bodyObjB, [&](Component& c) { c.OnTriggerExit(*e.a); });
        break;
      case EventKind::TriggerEnter:
      case EventKind::TriggerStay: {
        bool enter = e.kind == EventKind::TriggerEnter;
        auto it = triggerPairs_.find(e.key);
        if (it == triggerPairs_.end()) break;  // one side left the world meanwhile
        it->second.told |= 1;
        Deliver(e.objA, e.bodyObjA, [&](Component& c) {
          if (enter) c.OnTriggerEnter(*e.b);
          else c.OnTriggerStay(*e.b);
        });
        it = triggerPairs_.find(e.key);
        if (it == triggerPairs_.end()) break;
        it->second.told |= 2;
        Deliver(e.objB, e.bodyObjB, [&](Component& c) {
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
        for (ContactPoint cp : e.contactsOnA) {
          cp.normal = -cp.normal;
          std::swap(cp.thisCollider, cp.otherCollider);
          forB.contacts.push_back(cp);
        }
        forB.relativeVelocity = e.velocityB - e.velocityA;
        Deliver(e.objA, e.bodyObjA, [&](Component& c) { c.OnCollisionEnter(forA); });
        Deliver(e.objB, e.bodyObjB, [&](Component& c) { c.OnCollisionEnter(forB); });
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
    auto batch = std::move(pendingExits_);
    pendingExits_.clear();
    for (PendingExit& e : batch) {
      if (e.told & 1) Deliver(e.objA, e.bodyObjA, [&](Component& c) { c.OnTriggerExit(*e.b); });
      if (e.told & 2) Deliver(e.objB, e.bodyObjB, [&](Component& c) { c.OnTriggerExit(*e.a); });
    }
  }
  delivering_ = false;
}

void ContactEvents::DrainIfLate() {
  if (phase_ == Phase::Late && !delivering_) DrainPendingExits();
}

void ContactEvents::Reset(bool unloading) {
  unloading_ = unloading;
  pendingExits_.clear();
}

}  // namespace engine::physics_detail
