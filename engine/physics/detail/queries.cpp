// The world's queries: rays (our own ray-shape tests over the spatial index's candidates, so that
// a ray starting inside a convex collider skips it), sphere sweeps (over Bullet's) and sphere
// overlaps (exact closest points over the index's candidates), all through one QueryFilter.
#include <algorithm>
#include <cstring>

#include "engine/physics/detail/query_filter.h"
#include "engine/physics/detail/shape_tests.h"
#include "engine/physics/detail/world.h"
#include "engine/platform/log.h"

namespace engine::physics_detail {
namespace {

/// Tests a ray against candidate objects and keeps the nearest hit (or every hit).
struct RayCollector {
  // bestT isn't set from length here. A caller after the nearest hit must assign it before the
  // walk, or hits beyond the ray's end would count.
  RayCollector(PhysicsWorld& w, const btVector3& from, const btVector3& dir, float length)
      : world(w), from(from), dir(dir), length(length) {}
  // Takes the ray into the object's frame, tests the shape there and turns each hit back into
  // world space. Results gather in best or hits; the return value is true in every case.
  bool process(const btCollisionObject* object) {
    Entry* e = EntryOf(object);
    // For an object that stands for a single collider this is the whole filter, extra rule
    // included. For a body it only rules out the skipped one, so its children are judged in the
    // callback below.
    if (!e || !filter.MayHold(*e)) return true;
    const btTransform& t = object->getWorldTransform();
    btVector3 o = t.invXform(from);
    // The transpose serves as the inverse because the basis is a pure rotation. Lengths survive
    // the change of frame, so tHit is also the distance along the world ray.
    btVector3 d = t.getBasis().transpose() * dir;
    // When only the nearest hit counts, a shape need not be searched beyond the best one so far.
    float limit = all ? length : bestT;
    RayShape::Test(object->getCollisionShape(), o, d, limit, [&](float tHit, const btVector3& nLocal, int child) {
      // A body's compound carries many colliders, and the child index tells which was struck; the
      // other kinds have just one.
      ColliderState* c = e->kind == Entry::kBody ? world.ColliderOf(object, child) : e->collider;
      if (!c || (e->kind == Entry::kBody && !filter.Admits(*c))) return;
      Vec3 n = FromBt((t.getBasis() * nLocal).normalized());
      if (all) {
        // Keeps one entry per collider: if the same one is reported at 5 and then at 2, its entry
        // ends at 2.
        for (auto& h : hits) {
          if (h.collider == c) {
            if (tHit < h.distance) h = {c, tHit, FromBt(from + dir * tHit), n};
            return;
          }
        }
        hits.push_back({c, tHit, FromBt(from + dir * tHit), n});
      } else if (tHit < bestT || (tHit == bestT && best.collider && c->serial < best.collider->serial)) {
        // An exact tie goes to the lower serial, which makes the answer independent of the order
        // in which candidates arrive.
        bestT = tHit;
        best = {c, tHit, FromBt(from + dir * tHit), n};
      }
    });
    return true;
  }

  struct Hit {
    ColliderState* collider = nullptr;
    float distance = 0;
    Vec3 point, normal;
  };
  PhysicsWorld& world;
  // World space; dir must have unit length, since hit points are from + dir * t with t taken as a
  // distance.
  btVector3 from, dir;
  float length;
  QueryFilter filter;
  bool all = false;
  float bestT = BT_LARGE_FLOAT;
  Hit best;
  std::vector<Hit> hits;
};

// An infinite maxDistance passes, because QueryLength later replaces it with a finite length; NaN
// does not. A zero direction is left to the callers, which answer it without logging.
bool CheckQuery(const char* query, Vec3 origin, Vec3 direction, float maxDistance) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
    log::Error(std::string("Physics: ") + query + ": origin " + Format(origin) + ", direction " + Format(direction) +
               " and distance " + std::to_string(maxDistance) + " must be finite; no hit");
    return false;
  }
  return true;
}

}  // namespace

// Gives a finite length for any query, which the sweep's end point and box need. A finite
// maxDistance comes back unchanged, so callers refuse negative ones first.
float PhysicsWorld::QueryLength(Vec3 origin, float maxDistance) const {
  if (std::isfinite(maxDistance)) return maxDistance;
  // "Infinite": far enough to leave everything in the world behind.
  btVector3 lo, hi;
  broadphase_->getBroadphaseAabb(lo, hi);
  float far = 0;
  // The three low bits of i choose lo or hi on each axis: i = 5 gives hi.x, lo.y, hi.z. No point
  // of a box is farther from the origin than its farthest corner, so the eight corners are enough.
  for (int i = 0; i < 8; ++i) {
    btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
    far = std::max(far, (corner - ToBt(origin)).length());
  }
  // From the middle of a cube with side 20 the corners are about 17.3 away, giving 18.3. If the
  // bounds are so large that the length overflows, a fixed length is used instead.
  return std::isfinite(far) ? far + 1 : 1e6f;
}

// Needs a raw hit with a collider that is still registered, as it reads the component through the
// record.
RaycastHit PhysicsWorld::MakeHit(const RayHitRaw& raw) const {
  RaycastHit h;
  h.point = raw.point;
  h.normal = raw.normal;
  h.distance = raw.distance;
  Collider* c = raw.collider->collider;
  h.collider = Ref<Collider>(c);
  h.object = Ref<SceneObject>(&c->object());
  // For a collider that moves with a body, the reported transform is the rigidbody's, not that of
  // the child object holding the collider.
  if (raw.collider->body) {
    h.rigidbody = raw.collider->body->ref;
    h.transform = Ref<Transform>(&raw.collider->body->rb->transform());
  } else {
    h.transform = Ref<Transform>(&c->transform());
  }
  return h;
}

// Appends to hits without clearing it: at most one entry, or with all one per collider in no set
// order. It does not call Sync and expects a unit dir; the public queries see to both.
void PhysicsWorld::RayQuery(Vec3 origin, Vec3 dir, float length, LayerMask mask, bool triggers, bool all,
                            const BodyState* skipBody, std::vector<RayHitRaw>& hits) {
  RayCollector cb(*this, ToBt(origin), ToBt(dir), length);
  cb.filter.mask = mask;
  cb.filter.triggers = triggers;
  cb.filter.skipBody = skipBody;
  cb.all = all;
  cb.bestT = length;
  // The conditional names one of two members, not a temporary. That matters where the limit is
  // taken by reference, as in QueryGrid::WalkRay: each nearer hit lowers bestT and can end the
  // walk early.
  index_->ForEachRayCandidate(ToBt(origin), ToBt(dir), cb.all ? cb.length : cb.bestT, mask, triggers,
                              [&cb](const btCollisionObject* o) { cb.process(o); });
  if (all) {
    for (auto& h : cb.hits) hits.push_back({h.collider, h.distance, h.point, h.normal});
  } else if (cb.best.collider) {
    hits.push_back({cb.best.collider, cb.best.distance, cb.best.point, cb.best.normal});
  }
}

// Nearest hit only, on any layer and without triggers, since the filter's mask and triggers keep
// their defaults; the caller's rule is the one added condition.
void PhysicsWorld::RayQueryFiltered(Vec3 origin, Vec3 dir, float length,
                                    const std::function<bool(const ColliderState&)>& filter,
                                    std::vector<RayHitRaw>& hits) {
  RayCollector cb(*this, ToBt(origin), ToBt(dir), length);
  cb.bestT = length;
  cb.filter.extra = filter;
  index_->ForEachRayCandidate(ToBt(origin), ToBt(dir), cb.bestT, cb.filter.mask, cb.filter.triggers,
                              [&cb](const btCollisionObject* o) { cb.process(o); });
  if (cb.best.collider) hits.push_back({cb.best.collider, cb.best.distance, cb.best.point, cb.best.normal});
}

// Same answer as RayQueryFiltered, but over a list the caller has gathered, which saves walking
// the index for many similar rays. The boxes are taken as given: one that no longer encloses its
// object can lose a hit.
void PhysicsWorld::RayQueryFilteredAmong(Vec3 origin, Vec3 dir, float length,
                                         const std::function<bool(const ColliderState&)>& filter,
                                         const std::vector<BoxedObject>& among, std::vector<RayHitRaw>& hits) {
  RayCollector cb(*this, ToBt(origin), ToBt(dir), length);
  cb.bestT = length;
  cb.filter.extra = filter;
  // The spatial index's test for each candidate; the nearest hit (the lower serial on a tie) does
  // not depend on the order.
  const btVector3 from = ToBt(origin), inv = InverseDirection(ToBt(dir));
  for (const BoxedObject& b : among) {
    // bestT is read afresh for each box, so once something is hit at 3, a box entered at 5 is
    // passed over without testing its shape.
    if (EnterBox(b.lo, b.hi, from, inv, cb.bestT) >= 0) cb.process(b.object);
  }
  if (cb.best.collider) hits.push_back({cb.best.collider, cb.best.distance, cb.best.point, cb.best.normal});
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask,
                                                bool triggers) {
  if (!CheckQuery("Raycast", origin, dir, maxDistance)) return std::nullopt;
  Vec3 d = dir.Normalized();
  // A zero direction or a negative distance is answered with no hit and no log entry. A distance
  // of 0 is allowed.
  if (d.SqrLength() == 0 || !(maxDistance >= 0)) return std::nullopt;
  // Comes before QueryLength as well as the walk, since that reads the broadphase's bounds.
  Sync();
  rayScratch_.clear();  // kept between calls: no allocation per ray
  RayQuery(origin, d, QueryLength(origin, maxDistance), mask, triggers, false, nullptr, rayScratch_);
  if (rayScratch_.empty()) return std::nullopt;
  // With all false RayQuery adds at most one hit, so the front is the nearest.
  return MakeHit(rayScratch_.front());
}

// Reports each collider once, at its nearest hit, sorted from near to far.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask,
                                                 bool triggers) {
  std::vector<RaycastHit> out;
  if (!CheckQuery("RaycastAll", origin, dir, maxDistance)) return out;
  Vec3 d = dir.Normalized();
  if (d.SqrLength() == 0 || !(maxDistance >= 0)) return out;
  Sync();
  std::vector<RayHitRaw> hits;
  RayQuery(origin, d, QueryLength(origin, maxDistance), mask, triggers, true, nullptr, hits);
  // Hits arrive in candidate order. The serial settles equal distances, so the same scene gives
  // the same list each time.
  std::sort(hits.begin(), hits.end(), [](const RayHitRaw& a, const RayHitRaw& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->serial < b.collider->serial;
  });
  for (const auto& h : hits) out.push_back(MakeHit(h));
  return out;
}

// Finds what a wheel's ray from `from` to `to` meets first. The three outputs are written only on
// a hit; on null they keep their old values. Triggers are not seen, as the filter's default
// stands.
const btCollisionObject* PhysicsWorld::CastWheelRay(const BodyState& body, const btVector3& from, const btVector3& to,
                                                    btVector3& point, btVector3& normal, float& fraction) {
  btVector3 delta = to - from;
  float length = delta.length();
  // Also guards the divisions by length below.
  if (length <= 0) return nullptr;
  RayCollector cb(*this, from, delta / length, length);
  cb.bestT = length;
  // Without this the ray would stop at the car's own colliders.
  cb.filter.skipBody = &body;
  int layer = body.layer;
  // The rule holds references to the caller's body, which is fine because the collector lives only
  // for this call.
  cb.filter.extra = [this, &body, layer](const ColliderState& c) {
    if (LayersIgnored(layer, c.layer)) return false;
    if (c.character && !static_cast<const CharacterController*>(c.collider)->detectCollisions) return false;
    // One ignored pair is enough: if any solid collider of the car ignores this one, the wheel
    // passes through it too.
    for (const ColliderState* own : body.children) {
      if (IsIgnored(*own->collider, *c.collider)) return false;
    }
    return true;
  };
  index_->ForEachRayCandidate(from, delta / length, cb.bestT, cb.filter.mask, cb.filter.triggers,
                              [&cb](const btCollisionObject* o) { cb.process(o); });
  if (!cb.best.collider) return nullptr;
  point = ToBt(cb.best.point);
  normal = ToBt(cb.best.normal);
  // A hit 0.3 along a ray of length 0.5 gives 0.6.
  fraction = cb.best.distance / length;
  ColliderState* c = cb.best.collider;
  // A collider with its own object answers with that; a solid child has none in use and answers
  // with its body's object.
  if (c->object && c->inWorld) return c->object.get();
  return c->body ? c->body->body.get() : nullptr;
}

namespace {

/// Every collider touching a convex object placed in the world (not added to it).
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  OverlapCollector(PhysicsWorld& w, const btCollisionObject* self) : world(w), self(self) {}
  // Replaces Bullet's own group and mask test, so that the QueryFilter alone decides which objects
  // are looked at.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    Entry* e = EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return e && filter.MayHold(*e);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet can also report points where the shapes are merely close. Gaps up to this small
    // tolerance count as touching.
    if (cp.getDistance() > 1e-4f) return 0;
    // The probe may come as either side of the pair, so the other object and its child index are
    // picked by comparing with self.
    bool selfIs0 = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
    int index = selfIs0 ? index1 : index0;
    ColliderState* c = world.ColliderOf(other, index);
    if (!c || !filter.Admits(*c)) return 0;
    // A pair can give several contact points; the set keeps the collider once.
    found.insert(c);
    return 0;
  }
  PhysicsWorld& world;
  const btCollisionObject* self;
  QueryFilter filter;
  std::set<ColliderState*> found;
};

/// The nearest hit of a swept convex shape, skipping what it overlaps at the start.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(PhysicsWorld& w, const btVector3& dir) : world(w), dir(dir) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    Entry* e = EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return e && filter.MayHold(*e);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // Bullet passes a compound's child index in m_triangleIndex. Without shape info there is no
    // child to name, hence -1.
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = world.ColliderOf(r.m_hitCollisionObject, index);
    // Returning the fraction unchanged leaves the sweep open, so a refused collider does not hide
    // one behind it.
    if (!c || !filter.Admits(*c)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Makes the normal face against the motion, whichever way round it was reported.
    if (n.dot(dir) > 0) n = -n;
    if (r.m_hitFraction < m_closestHitFraction ||
        (r.m_hitFraction == m_closestHitFraction && hit && c->serial < hit->serial)) {
      // The base class starts this at 1, the end of the sweep. Lowering it makes Bullet drop
      // farther hits in what remains of this sweep and in later ones that share the collector.
      m_closestHitFraction = r.m_hitFraction;
      hit = c;
      normal = n.normalized();
      point = r.m_hitPointLocal;  // world space for convex sweeps
    }
    return m_closestHitFraction;
  }
  PhysicsWorld& world;
  btVector3 dir;
  QueryFilter filter;
  std::set<const ColliderState*> skip;  // what the sphere overlaps at the start
  // Null until something admitted is hit; normal and point mean nothing before then.
  ColliderState* hit = nullptr;
  btVector3 normal, point;
};

}  // namespace

// Prefers the pose Bullet holds, so that closest points agree with the objects the index returned:
// first the collider's own object, then its place in the body's compound. Failing both, the pose
// is worked out from the component.
btTransform PhysicsWorld::ShapePose(const ColliderState& s) const {
  if (s.object && s.inWorld) return s.object->getWorldTransform();
  if (s.body && s.childIndex >= 0 && s.body->inWorld) {
    auto* compound = static_cast<const btCompoundShape*>(s.body->shape.get());
    return s.body->body->getWorldTransform() * compound->getChildTransform(s.childIndex);
  }
  btTransform t;
  Vec3 p;
  Quat q;
  ShapeWorldPose(*s.collider, s.desc, p, q);
  t = MakeTransform(p, q);
  return t;
}

Vec3 PhysicsWorld::ClosestPointOn(const ColliderState& s, Vec3 point) const {
  // With no shape to measure, the point itself is the answer.
  if (s.desc.kind == ShapeKind::None) return point;
  btTransform pose = ShapePose(s);
  // The search runs in the shape's own frame. A rigid pose keeps distances, so the nearest point
  // there is also the nearest in the world.
  return FromBt(pose * ClosestPointInShape(s.desc, s.meshVertices, s.meshIndices, pose.invXform(ToBt(point))));
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask, bool triggers) {
  std::vector<Ref<Collider>> out;
  if (!Finite(center) || !Finite(radius) || radius < 0) {
    log::Error("Physics: OverlapSphere: centre " + Format(center) + " and radius " + std::to_string(radius) +
               " must be finite, the radius >= 0; nothing found");
    return out;
  }
  Sync();
  std::vector<ColliderState*> found;
  QueryFilter filter;
  filter.mask = mask;
  filter.triggers = triggers;
  // The index only compares boxes, so this makes the real decision. With radius 1, a point at
  // offset (0.9, 0.9, 0.9) lies inside the query box but about 1.56 away, and is refused.
  auto consider = [&](ColliderState* s) {
    if (!filter.Admits(*s)) return;
    if (Distance(ClosestPointOn(*s, center), center) <= radius + 1e-4f) found.push_back(s);
  };
  btVector3 c = ToBt(center), r(radius, radius, radius);
  index_->ForEachBoxCandidate(c - r, c + r, mask, triggers, [&](const btCollisionObject* o) {
    Entry* e = EntryOf(o);
    if (!e) return;
    if (e->kind == Entry::kBody) {
      // The box of a body spans all its children, so some of them may be far from the sphere; each
      // is measured by itself.
      for (ColliderState* child : e->body->children) consider(child);
    } else {
      consider(e->collider);
    }
  });
  // unique drops only neighbouring repeats, so the sort must come first. It also puts the result
  // in order of serial.
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (ColliderState* s : found) out.push_back(s->ref);
  return out;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                                                   LayerMask mask, bool triggers) {
  if (!CheckQuery("SphereCast", origin, dir, maxDistance)) return std::nullopt;
  if (!Finite(radius) || radius < 0) {
    log::Error("Physics: SphereCast: radius " + std::to_string(radius) + " must be finite and >= 0; no hit");
    return std::nullopt;
  }
  Vec3 d = dir.Normalized();
  if (d.SqrLength() == 0 || !(maxDistance >= 0)) return std::nullopt;
  // A sphere of no size is a ray, and takes the ray path with its own shape tests.
  if (radius == 0) return Raycast(origin, d, maxDistance, mask, triggers);
  Sync();
  float length = QueryLength(origin, maxDistance);
  btSphereShape sphere(radius);
  // What the sphere overlaps where it starts is not reported.
  btCollisionObject probe;
  // The probe is never added to the world; it only lends the contact tests a shape and a pose.
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
  OverlapCollector start(*this, &probe);
  // Triggers are gathered whatever the caller asked for, and the mask stays at all layers. The set
  // only excludes, so extra entries change nothing: the sweep's own filter refuses those anyway.
  start.filter.triggers = true;
  world_->contactTest(&probe, start);
  // The triggers that move with bodies are not in Bullet's world: a cast that sees triggers tests
  // those along its path one by one.
  std::vector<btCollisionObject*> bodyTriggers;
  if (triggers) {
    // The box around the whole sweep: both end points, widened by the radius on every side.
    const btVector3 a = ToBt(origin), b = ToBt(origin + d * length), r(radius, radius, radius);
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    index_->ForEachBoxCandidate(lo - r, hi + r, mask, true, [&](const btCollisionObject* o) {
      // An object without a broadphase handle is not in Bullet's world. Those that have one are
      // covered by convexSweepTest and would be swept twice.
      if (!o->getBroadphaseHandle()) bodyTriggers.push_back(const_cast<btCollisionObject*>(o));
    });
    // contactTest could not reach these, so their overlap at the start is added here, before the
    // skip set is filled.
    for (btCollisionObject* o : bodyTriggers) world_->contactPairTest(&probe, o, start);
  }

  SweepCollector cb(*this, ToBt(d));
  cb.filter.mask = mask;
  cb.filter.triggers = triggers;
  cb.skip.insert(start.found.begin(), start.found.end());
  // Looks colliders up in the collector's own set, so cb must stay where it is while the rule is
  // in use.
  cb.filter.extra = [&cb](const ColliderState& c) { return cb.skip.count(&c) == 0; };
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * length));
  world_->convexSweepTest(&sphere, from, to, cb, 0);
  // Uses the same collector as the world sweep, so a trigger wins only if it is nearer than the
  // solid hit, or equally near with a lower serial.
  for (btCollisionObject* o : bodyTriggers) {
    const Entry* e = EntryOf(o);
    if (!e || !cb.filter.MayHold(*e)) continue;
    btCollisionWorld::objectQuerySingle(&sphere, from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb, 0);
  }
  if (!cb.hit) return std::nullopt;
  // The fraction becomes the distance the sphere's centre travels: 0.25 of a length of 8 is 2. The
  // point is the contact on the surface, not the centre.
  RayHitRaw raw{cb.hit, cb.m_closestHitFraction * length, FromBt(cb.point), FromBt(cb.normal)};
  return MakeHit(raw);
}

}  // namespace engine::physics_detail
