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

/// Nearest entry of a ray into a shape, in the shape's own frame. `o` is the local origin, `d` the
/// local unit direction; reports (t, local normal, compound child index). Rays that start inside a
/// convex shape report nothing for it.
struct RayShape {
  /// One shape that is not a compound: true and (t, local normal) when the ray enters it.
  static bool TestSingle(const btCollisionShape* shape, const btVector3& o, const btVector3& d, float maxT, float& tOut,
                         btVector3& nOut) {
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
            if (o[i] < -h[i] || o[i] > h[i]) return false;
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
          if (tmin > tmax) return false;
        }
        if (inside || axis < 0 || tmin < 0 || tmin > maxT) return false;
        nOut.setValue(0, 0, 0);
        nOut[axis] = sign;
        tOut = tmin;
        return true;
      }
      case SPHERE_SHAPE_PROXYTYPE: {
        float r = static_cast<const btSphereShape*>(shape)->getRadius();
        float b = o.dot(d), c = o.dot(o) - r * r;
        if (c <= 0) return false;  // inside
        float disc = b * b - c;
        if (disc < 0) return false;
        float t = -b - std::sqrt(disc);
        if (t < 0 || t > maxT) return false;
        tOut = t;
        nOut = (o + d * t) / r;
        return true;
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
        if ((o - nearest).length2() <= r * r) return false;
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
        if (best > maxT) return false;
        tOut = best;
        nOut = bestN;
        return true;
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
        if (cb.best > 1) return false;
        nOut = cb.bestN.normalized();
        if (nOut.dot(d) > 0) nOut = -nOut;
        tOut = cb.best * maxT;
        return true;
      }
      default:
        return false;
    }
  }

  /// Any shape: calls emit(t, local normal, child index) for the shape, or for each compound child
  /// the ray enters (child -1 for a plain shape). Compound children are never compounds themselves.
  template <class Emit>
  static void Test(const btCollisionShape* shape, const btVector3& o, const btVector3& d, float maxT, Emit&& emit) {
    float t;
    btVector3 n;
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
      if (TestSingle(shape, o, d, maxT, t, n)) emit(t, n, -1);
      return;
    }
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btTransform& ct = compound->getChildTransform(i);
      if (TestSingle(compound->getChildShape(i), ct.invXform(o), ct.getBasis().transpose() * d, maxT, t, n)) {
        emit(t, ct.getBasis() * n, i);
      }
    }
  }
};

/// Tests a ray against candidate objects and keeps the nearest hit (or every hit).
struct RayCollector {
  RayCollector(PhysicsWorld& w, const btVector3& from, const btVector3& dir, float length)
      : world(w), from(from), dir(dir), length(length) {}
  bool process(const btCollisionObject* object) {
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
    RayShape::Test(object->getCollisionShape(), o, d, limit, [&](float tHit, const btVector3& nLocal, int child) {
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

// ---- candidates ---------------------------------------------------------------------------------

namespace {

/// Entry distance of a ray (origin o, inverse direction inv) into a box within [0, limit], or -1.
inline float EnterBox(const btVector3& lo, const btVector3& hi, const btVector3& o, const btVector3& inv, float limit) {
  float x1 = (lo.x() - o.x()) * inv.x(), x2 = (hi.x() - o.x()) * inv.x();
  float y1 = (lo.y() - o.y()) * inv.y(), y2 = (hi.y() - o.y()) * inv.y();
  float z1 = (lo.z() - o.z()) * inv.z(), z2 = (hi.z() - o.z()) * inv.z();
  float tmin = std::max(std::max(std::min(x1, x2), std::min(y1, y2)), std::max(std::min(z1, z2), 0.0f));
  float tmax = std::min(std::min(std::max(x1, x2), std::max(y1, y2)), std::min(std::max(z1, z2), limit));
  return tmin <= tmax ? tmin : -1.0f;
}

inline bool BoxesOverlap(const btVector3& a0, const btVector3& a1, const btVector3& b0, const btVector3& b1) {
  return a0.x() <= b1.x() && b0.x() <= a1.x() && a0.y() <= b1.y() && b0.y() <= a1.y() && a0.z() <= b1.z() &&
         b0.z() <= a1.z();
}

}  // namespace

template <class Visit>
void QueryGrid::WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t stamp,
                        Visit&& visit) const {
  const btVector3 inv(dir.x() == 0 ? BT_LARGE_FLOAT : 1 / dir.x(), dir.y() == 0 ? BT_LARGE_FLOAT : 1 / dir.y(),
                      dir.z() == 0 ? BT_LARGE_FLOAT : 1 / dir.z());
  auto test = [&](const Item& i) {
    if (EnterBox(i.lo, i.hi, from, inv, limit) < 0 || i.collider->queryMark == stamp) return;
    i.collider->queryMark = stamp;
    visit(i.collider);
  };
  for (const Item& i : big_) test(i);
  if (nx_ == 0) return;
  // The ray's path over the grid's rectangle, then column by column (a 2D digital walk).
  const float x0 = ox_, z0 = oz_, x1 = ox_ + nx_ * cell_, z1 = oz_ + nz_ * cell_;
  float t0 = 0, t1 = limit;
  auto clip = [&](float o, float d, float lo, float hi) {
    if (std::fabs(d) < 1e-12f) return o >= lo && o < hi;
    float a = (lo - o) / d, b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(from.x(), dir.x(), x0, x1) || !clip(from.z(), dir.z(), z0, z1)) return;
  float px = from.x() + dir.x() * t0, pz = from.z() + dir.z() * t0;
  int ix = std::clamp(static_cast<int>((px - ox_) / cell_), 0, nx_ - 1);
  int iz = std::clamp(static_cast<int>((pz - oz_) / cell_), 0, nz_ - 1);
  const int sx = dir.x() > 0 ? 1 : -1, sz = dir.z() > 0 ? 1 : -1;
  const float big = BT_LARGE_FLOAT;
  float tMaxX = std::fabs(dir.x()) < 1e-12f ? big : (ox_ + (ix + (sx > 0)) * cell_ - from.x()) / dir.x();
  float tMaxZ = std::fabs(dir.z()) < 1e-12f ? big : (oz_ + (iz + (sz > 0)) * cell_ - from.z()) / dir.z();
  const float dX = std::fabs(dir.x()) < 1e-12f ? big : cell_ / std::fabs(dir.x());
  const float dZ = std::fabs(dir.z()) < 1e-12f ? big : cell_ / std::fabs(dir.z());
  while (true) {
    for (const Item& i : cells_[static_cast<std::size_t>(iz) * nx_ + ix]) test(i);
    float exit = std::min(tMaxX, tMaxZ);
    if (exit > limit || exit > t1) return;  // a hit nearer than this column's far side ends the walk
    if (tMaxX < tMaxZ) {
      ix += sx;
      tMaxX += dX;
      if (ix < 0 || ix >= nx_) return;
    } else {
      iz += sz;
      tMaxZ += dZ;
      if (iz < 0 || iz >= nz_) return;
    }
  }
}

template <class Visit>
void QueryGrid::WalkBox(const btVector3& lo, const btVector3& hi, uint32_t stamp, Visit&& visit) const {
  auto test = [&](const Item& i) {
    if (!BoxesOverlap(lo, hi, i.lo, i.hi) || i.collider->queryMark == stamp) return;
    i.collider->queryMark = stamp;
    visit(i.collider);
  };
  for (const Item& i : big_) test(i);
  if (nx_ == 0) return;
  int ax = std::clamp(static_cast<int>(std::floor((lo.x() - ox_) / cell_)), 0, nx_ - 1);
  int az = std::clamp(static_cast<int>(std::floor((lo.z() - oz_) / cell_)), 0, nz_ - 1);
  int bx = std::clamp(static_cast<int>(std::floor((hi.x() - ox_) / cell_)), 0, nx_ - 1);
  int bz = std::clamp(static_cast<int>(std::floor((hi.z() - oz_) / cell_)), 0, nz_ - 1);
  for (int z = az; z <= bz; ++z) {
    for (int x = ax; x <= bx; ++x) {
      for (const Item& i : cells_[static_cast<std::size_t>(z) * nx_ + x]) test(i);
    }
  }
}

template <class Visit>
void MoverTree::WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t layers,
                       bool triggers, Visit&& visit) const {
  const btVector3 inv(dir.x() == 0 ? BT_LARGE_FLOAT : 1 / dir.x(), dir.y() == 0 ? BT_LARGE_FLOAT : 1 / dir.y(),
                      dir.z() == 0 ? BT_LARGE_FLOAT : 1 / dir.z());
  ForTrees(layers, triggers, [&](const btDbvt& tree) {
    const float t = EnterBox(tree.m_root->volume.Mins(), tree.m_root->volume.Maxs(), from, inv, limit);
    if (t < 0) return;
    rayStack_.clear();
    rayStack_.emplace_back(tree.m_root, t);
    while (!rayStack_.empty()) {
      auto [node, enter] = rayStack_.back();
      rayStack_.pop_back();
      if (enter > limit) continue;  // a hit found meanwhile is nearer
      if (node->isleaf()) {
        visit(static_cast<btCollisionObject*>(node->data));
        continue;
      }
      const btDbvtNode* a = node->childs[0];
      const btDbvtNode* b = node->childs[1];
      float ta = EnterBox(a->volume.Mins(), a->volume.Maxs(), from, inv, limit);
      float tb = EnterBox(b->volume.Mins(), b->volume.Maxs(), from, inv, limit);
      if (ta >= 0 && tb >= 0 && tb < ta) {
        std::swap(a, b);
        std::swap(ta, tb);
      }
      // The nearer child goes on top, so it is walked first.
      if (tb >= 0) rayStack_.emplace_back(b, tb);
      if (ta >= 0) rayStack_.emplace_back(a, ta);
    }
  });
}

template <class Visit>
void MoverTree::WalkBox(const btVector3& lo, const btVector3& hi, uint32_t layers, bool triggers,
                       Visit&& visit) const {
  ForTrees(layers, triggers, [&](const btDbvt& tree) {
    boxStack_.clear();
    boxStack_.push_back(tree.m_root);
    while (!boxStack_.empty()) {
      const btDbvtNode* node = boxStack_.back();
      boxStack_.pop_back();
      if (!BoxesOverlap(lo, hi, node->volume.Mins(), node->volume.Maxs())) continue;
      if (node->isleaf()) {
        visit(static_cast<btCollisionObject*>(node->data));
      } else {
        boxStack_.push_back(node->childs[0]);
        boxStack_.push_back(node->childs[1]);
      }
    }
  });
}

template <class Visit>
void PhysicsWorld::ForEachRayCandidate(const btVector3& from, const btVector3& dir, const float& limit,
                                       LayerMask mask, bool triggers, Visit&& visit) {
  RebuildGridIfStale();
  const uint32_t stamp = ++queryStamp_;
  grid_.WalkRay(from, dir, limit, stamp, [&](ColliderState* c) { visit(c->object.get()); });
  const btVector3 inv(dir.x() == 0 ? BT_LARGE_FLOAT : 1 / dir.x(), dir.y() == 0 ? BT_LARGE_FLOAT : 1 / dir.y(),
                      dir.z() == 0 ? BT_LARGE_FLOAT : 1 / dir.z());
  movers_.WalkRay(from, dir, limit, mask.bits, triggers, [&](btCollisionObject* o) {
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (EnterBox(p->m_aabbMin, p->m_aabbMax, from, inv, limit) >= 0) visit(o);
  });
}

template <class Visit>
void PhysicsWorld::ForEachBoxCandidate(const btVector3& lo, const btVector3& hi, LayerMask mask, bool triggers,
                                       Visit&& visit) {
  RebuildGridIfStale();
  const uint32_t stamp = ++queryStamp_;
  grid_.WalkBox(lo, hi, stamp, [&](ColliderState* c) { visit(c->object.get()); });
  movers_.WalkBox(lo, hi, mask.bits, triggers, [&](btCollisionObject* o) {
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (BoxesOverlap(lo, hi, p->m_aabbMin, p->m_aabbMax)) visit(o);
  });
}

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
  ForEachRayCandidate(ToBt(origin), ToBt(dir), cb.all ? cb.length : cb.bestT, cb.mask, cb.triggers,
                      [&cb](const btCollisionObject* o) { cb.process(o); });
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
  ForEachRayCandidate(ToBt(origin), ToBt(dir), cb.bestT, cb.mask, cb.triggers,
                      [&cb](const btCollisionObject* o) { cb.process(o); });
  if (cb.best.collider) hits.push_back({cb.best.collider, cb.best.distance, cb.best.point, cb.best.normal});
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerMask mask,
                                                bool triggers) {
  if (!CheckQuery("Raycast", origin, dir, maxDistance)) return std::nullopt;
  Vec3 d = dir.Normalized();
  if (d.SqrLength() == 0 || !(maxDistance >= 0)) return std::nullopt;
  Sync();
  rayScratch_.clear();  // kept between calls: no allocation per ray
  RayQuery(origin, d, QueryLength(origin, maxDistance), mask, triggers, false, nullptr, rayScratch_);
  if (rayScratch_.empty()) return std::nullopt;
  return MakeHit(rayScratch_.front());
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
  ForEachRayCandidate(from, delta / length, cb.bestT, cb.mask, cb.triggers,
                      [&cb](const btCollisionObject* o) { cb.process(o); });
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

namespace {

/// The point of triangle abc nearest to p.
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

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
  const ShapeDesc& d = s.desc;
  btTransform pose = ShapePose(s);
  btVector3 l = pose.invXform(ToBt(point));
  btVector3 out = l;
  switch (d.kind) {
    case ShapeKind::None:
      return point;
    case ShapeKind::Box:
      for (int i = 0; i < 3; ++i) out[i] = Clamp(l[i], -d.halfExtents[i], d.halfExtents[i]);
      break;
    case ShapeKind::Sphere:
      if (l.length() > d.radius) out = l.normalized() * d.radius;
      break;
    case ShapeKind::Capsule:
    case ShapeKind::Character: {
      int axis = d.kind == ShapeKind::Character ? 1 : d.axis;
      float half = d.height / 2 - d.radius;
      btVector3 core(0, 0, 0);
      core[axis] = Clamp(l[axis], -half, half);
      btVector3 off = l - core;
      out = off.length() > d.radius ? core + off.normalized() * d.radius : l;
      break;
    }
    case ShapeKind::Mesh: {
      float best = BT_LARGE_FLOAT;
      for (std::size_t i = 0; i + 2 < s.meshIndices.size(); i += 3) {
        btVector3 q = ClosestOnTriangle(l, s.meshVertices[s.meshIndices[i]], s.meshVertices[s.meshIndices[i + 1]],
                                        s.meshVertices[s.meshIndices[i + 2]]);
        float dist = (q - l).length2();
        if (dist < best) {
          best = dist;
          out = q;
        }
      }
      break;
    }
  }
  return FromBt(pose * out);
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
  auto consider = [&](ColliderState* s) {
    if (s->trigger && !triggers) return;
    if (!mask.Contains(s->layer)) return;
    if (Distance(ClosestPointOn(*s, center), center) <= radius + 1e-4f) found.push_back(s);
  };
  btVector3 c = ToBt(center), r(radius, radius, radius);
  ForEachBoxCandidate(c - r, c + r, mask, triggers, [&](const btCollisionObject* o) {
    Entry* e = EntryOf(o);
    if (!e) return;
    if (e->kind == Entry::kBody) {
      for (ColliderState* child : e->body->children) consider(child);
    } else {
      consider(e->collider);
    }
  });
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
