// The world's queries: rays (with our own ray-shape tests, so that a ray starting inside a
// convex collider skips it), sphere sweeps and sphere overlaps (over Bullet's), and the public
// Physics:: functions.
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cstring>

#include "engine/physics/detail/world.h"
#include "engine/platform/log.h"

namespace engine::physics_detail {
namespace {

Entry* EntryOf(const btCollisionObject* o) { return o ? static_cast<Entry*>(o->getUserPointer()) : nullptr; }

/// Nearest entry of a ray into a shape, in the shape's own frame. `o` is the local origin, `d` the
/// local unit direction; reports (t, local normal, compound child index). Rays that start inside a
/// convex shape report nothing for it.
struct RayShape {
  using Emit = std::function<void(float t, const btVector3& normal, int child)>;
  static void Test(const btCollisionShape* shape, const btVector3& o, const btVector3& d, float maxT, int child,
                   const Emit& emit) {
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE: {
        btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        float tmin = -BT_LARGE_FLOAT, tmax = BT_LARGE_FLOAT;
        int axis = -1;
        float sign = 1;
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
          if (o[i] < -h[i] || o[i] > h[i]) inside = false;
          if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return;
            continue;
          }
          float inv = 1.0f / d[i];
          float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
          float s = -1;  // entering through the -h face
          if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
          }
          if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
          }
          tmax = std::min(tmax, t2);
          if (tmin > tmax) return;
        }
        if (inside || axis < 0 || tmin < 0 || tmin > maxT) return;
        btVector3 n(0, 0, 0);
        n[axis] = sign;
        emit(tmin, n, child);
        return;
      }
      case SPHERE_SHAPE_PROXYTYPE: {
        float r = static_cast<const btSphereShape*>(shape)->getRadius();
        float b = o.dot(d), c = o.dot(o) - r * r;
        if (c <= 0) return;  // inside
        float disc = b * b - c;
        if (disc < 0) return;
        float t = -b - std::sqrt(disc);
        if (t < 0 || t > maxT) return;
        emit(t, (o + d * t) / r, child);
        return;
      }
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        int up = cap->getUpAxis();
        float r = cap->getRadius(), hh = cap->getHalfHeight();
        btVector3 a(0, 0, 0);
        a[up] = 1;
        // Inside: distance from the origin to the core segment.
        float oy = o.dot(a);
        btVector3 nearest = a * Clamp(oy, -hh, hh);
        if ((o - nearest).length2() <= r * r) return;
        float best = BT_LARGE_FLOAT;
        btVector3 bestN;
        btVector3 op = o - a * oy, dp = d - a * d.dot(a);
        float A = dp.dot(dp), B = op.dot(dp), C = op.dot(op) - r * r;
        if (A > 1e-12f) {
          float disc = B * B - A * C;
          if (disc >= 0) {
            float t = (-B - std::sqrt(disc)) / A;
            float y = oy + t * d.dot(a);
            if (t >= 0 && std::fabs(y) <= hh) {
              best = t;
              btVector3 p = o + d * t;
              bestN = (p - a * p.dot(a)) / r;
            }
          }
        }
        for (float end : {-hh, hh}) {
          btVector3 oc = o - a * end;
          float b = oc.dot(d), c = oc.dot(oc) - r * r;
          float disc = b * b - c;
          if (disc < 0) continue;
          float t = -b - std::sqrt(disc);
          if (t >= 0 && t < best) {
            best = t;
            bestN = (oc + d * t) / r;
          }
        }
        if (best <= maxT) emit(best, bestN, child);
        return;
      }
      case COMPOUND_SHAPE_PROXYTYPE: {
        auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
          const btTransform& ct = compound->getChildTransform(i);
          btVector3 lo = ct.invXform(o);
          btVector3 ld = ct.getBasis().transpose() * d;
          Test(compound->getChildShape(i), lo, ld, maxT, i,
               [&](float t, const btVector3& n, int) { emit(t, ct.getBasis() * n, i); });
        }
        return;
      }
      case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
        struct Callback : btTriangleRaycastCallback {
          Callback(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
          btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
            if (fraction < best) {
              best = fraction;
              bestN = normal;
            }
            return fraction;
          }
          float best = 2;
          btVector3 bestN;
        };
        btVector3 to = o + d * maxT;
        Callback cb(o, to);
        const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape))->performRaycast(&cb, o, to);
        if (cb.best <= 1) {
          btVector3 n = cb.bestN.normalized();
          if (n.dot(d) > 0) n = -n;
          emit(cb.best * maxT, n, child);
        }
        return;
      }
      default:
        return;
    }
  }
};

struct RayCollector : btBroadphaseRayCallback {
  RayCollector(PhysicsWorld& w, const btVector3& from, const btVector3& dir, float length)
      : world(w), from(from), dir(dir), length(length) {
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = length;
  }
  bool process(const btBroadphaseProxy* proxy) override {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    Entry* e = EntryOf(object);
    if (!e) return true;
    if (e->kind == Entry::kBody) {
      if (e->body == skipBody) return true;
    } else {
      if (e->body && e->body == skipBody) return true;
      ColliderState* c = e->collider;
      if (c->trigger && !triggers) return true;
      if (!mask.Contains(c->layer)) return true;
      if (filter && !filter(*c)) return true;
    }
    const btTransform& t = object->getWorldTransform();
    btVector3 o = t.invXform(from);
    btVector3 d = t.getBasis().transpose() * dir;
    float limit = all ? length : bestT;
    RayShape::Test(object->getCollisionShape(), o, d, limit, -1, [&](float tHit, const btVector3& nLocal, int child) {
      ColliderState* c = e->kind == Entry::kBody ? world.ColliderOf(object, child) : e->collider;
      if (!c) return;
      if (e->kind == Entry::kBody) {
        if (!mask.Contains(c->layer)) return;
        if (filter && !filter(*c)) return;
      }
      Vec3 n = FromBt((t.getBasis() * nLocal).normalized());
      if (all) {
        for (auto& h : hits) {
          if (h.collider == c) {
            if (tHit < h.distance) h = {c, tHit, FromBt(from + dir * tHit), n};
            return;
          }
        }
        hits.push_back({c, tHit, FromBt(from + dir * tHit), n});
      } else if (tHit < bestT || (tHit == bestT && best.collider && c->serial < best.collider->serial)) {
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
  btVector3 from, dir;
  float length;
  LayerMask mask = LayerMask::All();
  bool triggers = false;
  bool all = false;
  const BodyState* skipBody = nullptr;
  std::function<bool(const ColliderState&)> filter;
  float bestT = BT_LARGE_FLOAT;
  Hit best;
  std::vector<Hit> hits;
};

bool CheckQuery(const char* query, Vec3 origin, Vec3 direction, float maxDistance) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
    log::Error(std::string("Physics: ") + query + ": origin " + Format(origin) + ", direction " + Format(direction) +
               " and distance " + std::to_string(maxDistance) + " must be finite; no hit");
    return false;
  }
  return true;
}

}  // namespace

float PhysicsWorld::QueryLength(Vec3 origin, float maxDistance) const {
  if (std::isfinite(maxDistance)) return maxDistance;
  // "Infinite": far enough to leave everything in the world behind.
  btVector3 lo, hi;
  broadphase_->getBroadphaseAabb(lo, hi);
  float far = 0;
  for (int i = 0; i < 8; ++i) {
    btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
    far = std::max(far, (corner - ToBt(origin)).length());
  }
  return std::isfinite(far) ? far + 1 : 1e6f;
}

RaycastHit PhysicsWorld::MakeHit(const RayHitRaw& raw) const {
  RaycastHit h;
  h.point = raw.point;
  h.normal = raw.normal;
  h.distance = raw.distance;
  Collider* c = raw.collider->collider;
  h.collider = Ref<Collider>(c);
  h.object = Ref<SceneObject>(&c->object());
  if (raw.collider->body) {
    h.rigidbody = raw.collider->body->ref;
    h.transform = Ref<Transform>(&raw.collider->body->rb->transform());
  } else {
    h.transform = Ref<Transform>(&c->transform());
  }
  return h;
}

void PhysicsWorld::RayQuery(Vec3 origin, Vec3 dir, float length, LayerMask mask, bool triggers, bool all,
                            const BodyState* skipBody, std::vector<RayHitRaw>& hits) {
  RayCollector cb(*this, ToBt(origin), ToBt(dir), length);
  cb.mask = mask;
  cb.triggers = triggers;
  cb.all = all;
  cb.skipBody = skipBody;
  cb.bestT = length;
  btVector3 to = ToBt(origin + dir * length);
  broadphase_->rayTest(ToBt(origin), to, cb);
  if (all) {
    for (auto& h : cb.hits) hits.push_back({h.collider, h.distance, h.point, h.normal});
  } else if (cb.best.collider) {
    hits.push_back({cb.best.collider, cb.best.distance, cb.best.point, cb.best.normal});
  }
}

void PhysicsWorld::RayQueryFiltered(Vec3 origin, Vec3 dir, float length,
                                    const std::function<bool(const ColliderState&)>& filter,
                                    std::vector<RayHitRaw>& hits) {
  RayCollector cb(*this, ToBt(origin), ToBt(dir), length);
  cb.bestT = length;
  cb.filter = filter;
  broadphase_->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
  if (cb.best.collider) hits.push_back({cb.best.collider, cb.best.distance, cb.best.point, cb.best.normal});
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask,
                                                bool triggers) {
  if (!CheckQuery("Raycast", origin, dir, maxDistance)) return std::nullopt;
  Vec3 d = dir.Normalized();
  if (d.SqrLength() == 0 || !(maxDistance >= 0)) return std::nullopt;
  Sync();
  std::vector<RayHitRaw> hits;
  RayQuery(origin, d, QueryLength(origin, maxDistance), mask, triggers, false, nullptr, hits);
  if (hits.empty()) return std::nullopt;
  return MakeHit(hits.front());
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask,
                                                 bool triggers) {
  std::vector<RaycastHit> out;
  if (!CheckQuery("RaycastAll", origin, dir, maxDistance)) return out;
  Vec3 d = dir.Normalized();
  if (d.SqrLength() == 0 || !(maxDistance >= 0)) return out;
  Sync();
  std::vector<RayHitRaw> hits;
  RayQuery(origin, d, QueryLength(origin, maxDistance), mask, triggers, true, nullptr, hits);
  std::sort(hits.begin(), hits.end(), [](const RayHitRaw& a, const RayHitRaw& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider->serial < b.collider->serial;
  });
  for (const auto& h : hits) out.push_back(MakeHit(h));
  return out;
}

const btCollisionObject* PhysicsWorld::CastWheelRay(const BodyState& body, const btVector3& from, const btVector3& to,
                                                    btVector3& point, btVector3& normal, float& fraction) {
  btVector3 delta = to - from;
  float length = delta.length();
  if (length <= 0) return nullptr;
  RayCollector cb(*this, from, delta / length, length);
  cb.bestT = length;
  cb.skipBody = &body;
  int layer = body.layer;
  cb.filter = [this, &body, layer](const ColliderState& c) {
    if (LayersIgnored(layer, c.layer)) return false;
    if (c.character && !static_cast<const CharacterController*>(c.collider)->detectCollisions) return false;
    for (const ColliderState* own : body.children) {
      if (IsIgnored(*own->collider, *c.collider)) return false;
    }
    return true;
  };
  broadphase_->rayTest(from, to, cb);
  if (!cb.best.collider) return nullptr;
  point = ToBt(cb.best.point);
  normal = ToBt(cb.best.normal);
  fraction = cb.best.distance / length;
  ColliderState* c = cb.best.collider;
  if (c->object && c->inWorld) return c->object.get();
  return c->body ? c->body->body.get() : nullptr;
}

namespace {

/// Every collider touching a convex object placed in the world (not added to it).
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  OverlapCollector(PhysicsWorld& w, const btCollisionObject* self) : world(w), self(self) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    Entry* e = EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!e) return false;
    if (e->kind != Entry::kBody) {
      if (e->collider->trigger && !triggers) return false;
      if (!mask.Contains(e->collider->layer)) return false;
    }
    return true;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 1e-4f) return 0;
    bool selfIs0 = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
    int index = selfIs0 ? index1 : index0;
    ColliderState* c = world.ColliderOf(other, index);
    if (!c) return 0;
    if (c->trigger && !triggers) return 0;
    if (!mask.Contains(c->layer)) return 0;
    found.insert(c);
    return 0;
  }
  PhysicsWorld& world;
  const btCollisionObject* self;
  LayerMask mask = LayerMask::All();
  bool triggers = false;
  std::set<ColliderState*> found;
};

/// The nearest hit of a swept convex shape, skipping what it overlaps at the start.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(PhysicsWorld& w, const btVector3& dir) : world(w), dir(dir) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    Entry* e = EntryOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!e) return false;
    if (e->kind != Entry::kBody) {
      if (e->collider->trigger && !triggers) return false;
      if (!mask.Contains(e->collider->layer)) return false;
      if (skip.count(e->collider)) return false;
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderState* c = world.ColliderOf(r.m_hitCollisionObject, index);
    if (!c || skip.count(c)) return m_closestHitFraction;
    if (c->trigger && !triggers) return m_closestHitFraction;
    if (!mask.Contains(c->layer)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) > 0) n = -n;
    if (r.m_hitFraction < m_closestHitFraction ||
        (r.m_hitFraction == m_closestHitFraction && hit && c->serial < hit->serial)) {
      m_closestHitFraction = r.m_hitFraction;
      hit = c;
      normal = n.normalized();
      point = r.m_hitPointLocal;  // world space for convex sweeps
    }
    return m_closestHitFraction;
  }
  PhysicsWorld& world;
  btVector3 dir;
  LayerMask mask = LayerMask::All();
  bool triggers = false;
  std::set<const ColliderState*> skip;
  ColliderState* hit = nullptr;
  btVector3 normal, point;
};

}  // namespace

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerMask mask, bool triggers) {
  std::vector<Ref<Collider>> out;
  if (!Finite(center) || !Finite(radius) || radius < 0) {
    log::Error("Physics: OverlapSphere: centre " + Format(center) + " and radius " + std::to_string(radius) +
               " must be finite, the radius >= 0; nothing found");
    return out;
  }
  Sync();
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCollector cb(*this, &probe);
  cb.mask = mask;
  cb.triggers = triggers;
  world_->contactTest(&probe, cb);
  std::vector<ColliderState*> found(cb.found.begin(), cb.found.end());
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
  for (ColliderState* c : found) out.push_back(c->ref);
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
  if (radius == 0) return Raycast(origin, d, maxDistance, mask, triggers);
  Sync();
  float length = QueryLength(origin, maxDistance);
  btSphereShape sphere(radius);
  // What the sphere overlaps where it starts is not reported.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
  OverlapCollector start(*this, &probe);
  start.triggers = true;
  world_->contactTest(&probe, start);

  SweepCollector cb(*this, ToBt(d));
  cb.mask = mask;
  cb.triggers = triggers;
  cb.skip.insert(start.found.begin(), start.found.end());
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * length));
  world_->convexSweepTest(&sphere, from, to, cb, 0);
  if (!cb.hit) return std::nullopt;
  RayHitRaw raw{cb.hit, cb.m_closestHitFraction * length, FromBt(cb.point), FromBt(cb.normal)};
  return MakeHit(raw);
}

}  // namespace engine::physics_detail

// ---- the public functions -----------------------------------------------------------------------

namespace engine::Physics {
namespace {
physics_detail::PhysicsWorld* World() {
  auto* w = physics_detail::PhysicsWorld::Current();
  if (!w) log::Error("Physics: no physics world is running");
  return w;
}
}  // namespace

LayerMask DefaultRaycastLayers() {
  int ignore = NameToLayer("Ignore Raycast");
  return LayerMask::All().Without(ignore);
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
  if (!physics_detail::Finite(from) || !physics_detail::Finite(to)) {
    log::Error("Physics: Linecast: from " + physics_detail::Format(from) + " to " + physics_detail::Format(to) +
               " must be finite; no hit");
    return std::nullopt;
  }
  Vec3 d = to - from;
  float length = d.Length();
  if (length == 0) return std::nullopt;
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
    w->Sync();
    w->SyncTransformsOnly();
  }
}

}  // namespace engine::Physics
