// The character mover: collide-and-slide of an upright capsule with Bullet's convex sweeps.
//
// One Move runs three passes: up (the upward part of the motion, then a raise by the step offset
// when walking on the ground), sideways (the horizontal part, sliding along what it meets: walkable
// slopes are climbed, steeper surfaces are walls), and down (the downward part plus the raise,
// ending on the first walkable surface, sliding down steep ones). A move whose raise put the
// capsule onto a steep surface, or onto ground higher than a step, is redone without the raise, so
// steep slopes and high ledges cannot be climbed in steps. Walkability is judged by the surface under the contact (a short ray), not by the contact
// normal, so that stepping over an edge counts as standing on the step. The capsule keeps
// `skinWidth` from what it touches; an overlap at the start (something moved into it, or the
// capsule grew) is pushed out first.
#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransformUtil.h>

#include "engine/physics/detail/world.h"
#include "engine/platform/log.h"

namespace engine::physics_detail {

struct CharacterMover {
  PhysicsWorld& world;
  ColliderState& self;
  CharacterController& cc;
  btConvexShape* shape;
  float skin, cosSlope, stepOffset, halfHeight;

  /// What could block the move, gathered once from our indexes for the whole reach of the move
  /// (`reachLo..reachHi`) with the boxes the indexes hold: the overlap test and every sweep of the
  /// move look through these few instead of walking the indexes or Bullet's broadphase again.
  using Nearby = PhysicsWorld::BoxedObject;
  std::vector<Nearby>& nearby;
  bool haveNearby = false;
  struct SweepCallback;
  btVector3 reachLo{0, 0, 0}, reachHi{0, 0, 0};

  struct Hit {
    bool hit = false;
    float distance = 0;  // along the motion
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
  };

  /// False when no collider of the body can block: the body is on the mover's own object or below
  /// it (a soldier's ragdoll bones). Saves testing the shapes of what Blocks would refuse anyway.
  bool BodyMayBlock(const BodyState& b) const {
    const SceneObject& mine = cc.object();
    const uint64_t now = Transform::hierarchyVersion();
    if (b.moverAsked != &mine || b.moverAskedAt != now) {
      b.moverAsked = &mine;
      b.moverAskedAt = now;
      b.moverOwns = &b.rb->object() == &mine || b.rb->transform().IsChildOf(mine.transform());
    }
    return !b.moverOwns;
  }

  bool Blocks(const ColliderState& c) const {
    if (&c == &self || c.trigger) return false;
    const SceneObject& mine = cc.object();
    if (&c.collider->object() == &mine || c.collider->transform().IsChildOf(mine.transform())) return false;
    if (c.character && !static_cast<const CharacterController*>(c.collider)->detectCollisions) return false;
    if (world.LayersIgnored(self.layer, c.layer)) return false;
    if (world.IsIgnored(*self.collider, *c.collider)) return false;
    return true;
  }

  /// Whether anything that could push the mover out (a static or kinematic collider that blocks it)
  /// overlaps the box lo..hi, the mover's own, by more than rounding on every axis. Our own
  /// indexes answer it; when nothing does, nothing can overlap the capsule by the depth a push
  /// needs, and Bullet's contact test, which would find nothing to push, is skipped (a soldier
  /// standing on the ground touches it, and overlaps nothing).
  bool AnyOverlapToPush(btVector3 lo, btVector3 hi) const {
    const btVector3 rounding(kRounding, kRounding, kRounding);
    lo += rounding;
    hi -= rounding;
    bool any = false;
    auto consider = [&](const btCollisionObject* o) {
      if (any || o == self.object.get()) return;
      const Entry* e = EntryOf(o);
      if (!e) return;
      any = e->kind == Entry::kBody ? e->body->kinematic && BodyMayBlock(*e->body) : Blocks(*e->collider);
    };
    if (haveNearby && Inside(lo, hi)) {
      for (const Nearby& n : nearby) {
        if (BoxesOverlap(lo, hi, n.lo, n.hi)) consider(n.object);
      }
      return any;
    }
    world.index_->ForEachBoxCandidate(lo, hi, LayerMask::All(), false, consider);
    return any;
  }

  /// Gathers what lies in lo..hi (grown by kReachMargin) for the move's overlap test and sweeps.
  void GatherNearby(btVector3 lo, btVector3 hi) {
    const btVector3 margin(kReachMargin, kReachMargin, kReachMargin);
    reachLo = lo - margin;
    reachHi = hi + margin;
    nearby.clear();
    world.index_->ForEachBoxCandidateWithBox(
        reachLo, reachHi, [this](const btCollisionObject* o, const btVector3& oLo, const btVector3& oHi) {
          if (o != self.object.get()) nearby.push_back({o, oLo, oHi});
        });
    haveNearby = true;
  }
  /// Whether lo..hi lies within what GatherNearby looked at.
  bool Inside(const btVector3& lo, const btVector3& hi) const {
    return lo.x() >= reachLo.x() && lo.y() >= reachLo.y() && lo.z() >= reachLo.z() && hi.x() <= reachHi.x() &&
           hi.y() <= reachHi.y() && hi.z() <= reachHi.z();
  }
  // Metres: far more than the distance at which Bullet's sweep reports a touch.
  static constexpr btScalar kTouchReach = 0.05f;
  // Metres gathered around the reach of a move: what a sweep could touch, and the short rays below
  // a contact (SurfaceNormal).
  static constexpr btScalar kReachMargin = 0.1f;

  /// Bullet's convex sweep from a to b over the gathered objects instead of its broadphase: the
  /// objects whose broadphase box the sweep reaches (the broadphase's own test, on the boxes it
  /// holds), that may block and whose shape comes near the sweep are the ones Bullet's sweep could
  /// find. With one of them (a soldier standing on the ground) the sweep against it is Bullet's
  /// whole answer. False when the sweep reaches past what was gathered, or when several could
  /// block: which of two hits at the same distance wins depends on the order Bullet's broadphase
  /// walks them in, so Bullet sweeps.
  bool SweepNearby(const btTransform& a, const btTransform& b, SweepCallback& cb) const {
    if (!haveNearby) return false;
    btVector3 aLo, aHi, bLo, bHi;
    shape->getAabb(a, aLo, aHi);
    shape->getAabb(b, bLo, bHi);
    aLo.setMin(bLo);
    aHi.setMax(bHi);
    const btVector3 clear(kTouchReach, kTouchReach, kTouchReach);
    const btVector3 sweptLo = aLo - clear, sweptHi = aHi + clear;
    if (!Inside(sweptLo, sweptHi)) return false;
    // The cast shape's box and the ray as btCollisionWorld::convexSweepTest hands them to the broadphase.
    btVector3 castLo, castHi;
    {
      btVector3 linVel, angVel;
      btTransformUtil::calculateVelocity(a, b, 1.0f, linVel, angVel);
      btTransform r;
      r.setIdentity();
      r.setRotation(a.getRotation());
      shape->calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.0f, castLo, castHi);
    }
    const btVector3 rayFrom = a.getOrigin();
    const btVector3 unit = b.getOrigin() - rayFrom;
    const btVector3 rayDir = unit.fuzzyZero() ? btVector3(0, 0, 0) : unit.normalized();
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
      inverse[i] = rayDir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / rayDir[i];
      signs[i] = inverse[i] < 0;
    }
    const btScalar lambdaMax = rayDir.dot(unit);
    // An object whose box stays clear of the swept box cannot be hit, whatever Bullet's broadphase
    // holds for it: passed over without reading its memory.
    btCollisionObject* only = nullptr;
    for (const Nearby& n : nearby) {
      if (!BoxesOverlap(sweptLo, sweptHi, n.lo, n.hi)) continue;
      btBroadphaseProxy* proxy = const_cast<btCollisionObject*>(n.object)->getBroadphaseHandle();
      if (!proxy) continue;
      btVector3 leafLo, leafHi;
      GridBroadphase::WalkedBox(proxy, leafLo, leafHi);
      const btVector3 bounds[2] = {leafLo - castHi, leafHi - castLo};
      btScalar tmin = 1;
      if (!btRayAabb2(rayFrom, inverse, signs, bounds, tmin, 0, lambdaMax)) continue;
      if (!cb.needsCollision(proxy)) continue;
      if (only) return false;
      only = static_cast<btCollisionObject*>(proxy->m_clientObject);
    }
    if (only) {
      btCollisionWorld::objectQuerySingle(shape, a, b, only, only->getCollisionShape(), only->getWorldTransform(), cb, 0);
    }
    return true;
  }
  // Metres: well below the 0.1 mm a push needs, well above the rounding of boxes a few hundred
  // metres from the origin.
  static constexpr btScalar kRounding = 2e-5f;

  struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const CharacterMover& m, const btVector3& dir) : mover(m), dir(dir) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      auto* e = static_cast<Entry*>(o->getUserPointer());
      if (!e || o == mover.self.object.get()) return false;
      if (e->kind != Entry::kBody) return mover.Blocks(*e->collider);
      return mover.BodyMayBlock(*e->body);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
      int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* c = mover.world.ColliderOf(r.m_hitCollisionObject, index);
      if (!c || !mover.Blocks(*c)) return m_closestHitFraction;
      btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (n.fuzzyZero()) return m_closestHitFraction;
      n.normalize();
      if (n.dot(dir) > -1e-4f) return m_closestHitFraction;  // moving away from it or along it
      if (r.m_hitFraction < m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        normal = n;
        point = r.m_hitPointLocal;
        found = true;
      }
      return m_closestHitFraction;
    }
    const CharacterMover& mover;
    btVector3 dir;
    btVector3 normal{0, 1, 0}, point{0, 0, 0};
    bool found = false;
  };

  Hit Sweep(const btVector3& from, const btVector3& motion) const {
    Hit h;
    float length = motion.length();
    if (length < 1e-7f) return h;
    btVector3 dir = motion / length;
    btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + motion);
    SweepCallback nearbyCb(*this, dir), bulletCb(*this, dir);
    const bool nearbyDone = SweepNearby(a, b, nearbyCb);
    if (!nearbyDone) world.bullet().convexSweepTest(shape, a, b, bulletCb, 0);
    const SweepCallback& cb = nearbyDone ? nearbyCb : bulletCb;
    if (!cb.found) return h;
    h.hit = true;
    h.distance = cb.m_closestHitFraction * length;
    h.normal = cb.normal;
    h.point = cb.point;
    return h;
  }

  /// The normal of the surface under a contact point: short rays straight down just beside the
  /// contact, on both sides of it across the capsule's axis; the most level surface found within a
  /// few centimetres of the contact wins (at a convex edge that is the face the character stands or
  /// steps on). Falls back to the contact normal.
  btVector3 SurfaceNormal(const Hit& h, const btVector3& centre) const {
    btVector3 towardsAxis(centre.x() - h.point.x(), 0, centre.z() - h.point.z());
    if (towardsAxis.length2() > 1e-10f) towardsAxis.normalize();
    btVector3 best = h.normal;
    for (float side : {-1.0f, 1.0f}) {
      btVector3 origin = h.point + btVector3(0, 0.05f, 0) + towardsAxis * (0.02f * side);
      std::vector<PhysicsWorld::RayHitRaw> hits;
      const btVector3 end = origin - btVector3(0, 0.1f, 0);
      const bool gathered = haveNearby && Inside(end, origin);
      world.SurfaceRay(origin, 0.1f, [this](const ColliderState& c) { return Blocks(c); }, gathered ? &nearby : nullptr,
                       hits);
      if (!hits.empty() && hits.front().normal.y > best.y()) best = ToBt(hits.front().normal);
    }
    return best;
  }

  bool Walkable(const btVector3& n) const { return n.y() >= cosSlope - 1e-4f; }

  /// Pushes the capsule out of static and kinematic geometry it overlaps.
  btVector3 Depenetrate(btVector3 pos) const {
    struct Contacts : btCollisionWorld::ContactResultCallback {
      Contacts(const CharacterMover& m) : mover(m) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* e = static_cast<Entry*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
        if (!e) return false;
        if (e->kind == Entry::kBody) return e->body->kinematic && mover.BodyMayBlock(*e->body);
        return mover.Blocks(*e->collider);
      }
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                               const btCollisionObjectWrapper* w1, int, int index1) override {
        float d = cp.getDistance();
        if (d >= -1e-4f) return 0;
        bool selfIs0 = w0->getCollisionObject() == mover.self.object.get();
        const btCollisionObject* other = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderState* c = mover.world.ColliderOf(other, selfIs0 ? index1 : index0);
        if (!c || !mover.Blocks(*c)) return 0;
        btVector3 n = selfIs0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        push += n * (-d);
        ++count;
        return 0;
      }
      const CharacterMover& mover;
      btVector3 push{0, 0, 0};
      int count = 0;
    };
    btCollisionObject& o = *self.object;
    for (int i = 0; i < 4; ++i) {
      o.setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
      btVector3 lo, hi;
      shape->getAabb(o.getWorldTransform(), lo, hi);
      if (!AnyOverlapToPush(lo, hi)) break;  // nothing to push out of
      Contacts cb(*this);
      world.bullet().contactTest(&o, cb);
      if (cb.count == 0) break;
      btVector3 push = cb.push / static_cast<float>(cb.count);
      if (push.length2() < 1e-10f) break;
      pos += push * 1.05f;
    }
    return pos;
  }

  int Attempt(const btVector3& start, const btVector3& motion, bool useStep, btVector3& end, bool& steepLanding) const {
    int flags = CollisionNone;
    const float feet = start.y() - halfHeight;
    steepLanding = false;
    btVector3 p = start;
    const btVector3 up(0, 1, 0);
    float vertical = motion.y();
    // Up.
    if (vertical > 0) {
      Hit h = Sweep(p, up * vertical);
      p += up * (h.hit ? std::max(0.0f, h.distance - skin) : vertical);
      if (h.hit) flags |= CollisionAbove;
    }
    float raised = 0;
    if (useStep) {
      Hit h = Sweep(p, up * stepOffset);
      raised = h.hit ? std::max(0.0f, h.distance - skin) : stepOffset;
      p += up * raised;
    }
    // Sideways.
    btVector3 rest(motion.x(), 0, motion.z());
    btVector3 firstWall(0, 0, 0);
    for (int i = 0; i < 4; ++i) {
      float length = rest.length();
      if (length < 1e-6f) break;
      btVector3 dir = rest / length;
      Hit h = Sweep(p, rest);
      if (!h.hit) {
        p += rest;
        break;
      }
      float move = std::max(0.0f, h.distance - skin);
      p += dir * move;
      btVector3 left = dir * (length - move);
      const btVector3& n = h.normal;
      // Climbed along: a walkable surface touched no higher than a step above the feet (an edge
      // higher up is a wall even if the face behind it is level).
      if (n.y() >= cosSlope && h.point.y() - feet <= stepOffset && Walkable(SurfaceNormal(h, p))) {
        rest = left - n * left.dot(n);
        continue;
      }
      flags |= CollisionSides;
      btVector3 wall(n.x(), 0, n.z());
      wall = wall.fuzzyZero() ? n : wall.normalized();
      if (!firstWall.fuzzyZero() && firstWall.dot(wall) < 0.999f) {
        btVector3 crease = firstWall.cross(wall);  // along the corner
        if (crease.fuzzyZero()) break;
        crease.normalize();
        rest = crease * left.dot(crease);
        rest.setY(0);
      } else {
        rest = left - wall * left.dot(wall);
        rest.setY(0);
        firstWall = wall;
      }
    }
    // Down.
    float downward = std::max(0.0f, -vertical) + raised;
    btVector3 rest2 = -up * downward;
    for (int i = 0; i < 4; ++i) {
      float length = rest2.length();
      if (length < 1e-6f) break;
      btVector3 dir = rest2 / length;
      Hit h = Sweep(p, rest2);
      if (!h.hit) {
        p += rest2;
        break;
      }
      float move = std::max(0.0f, h.distance - skin);
      p += dir * move;
      if (Walkable(SurfaceNormal(h, p))) {
        // Landing higher than a step above where the move began: the raise carried the capsule
        // over an edge it may not climb.
        if (useStep && h.point.y() - feet > stepOffset + 1e-3f) steepLanding = true;
        flags |= CollisionBelow;
        break;
      }
      if (i == 0) steepLanding = true;
      flags |= CollisionSides;
      btVector3 left = dir * (length - move);
      rest2 = left - h.normal * left.dot(h.normal);  // slide down the steep surface
      if (rest2.y() > 0) rest2.setY(0);
    }
    end = p;
    return flags;
  }
};

void PhysicsWorld::SurfaceRay(const btVector3& origin, float length, const std::function<bool(const ColliderState&)>& filter,
                              const std::vector<BoxedObject>* among, std::vector<RayHitRaw>& hits) {
  if (among) {
    RayQueryFilteredAmong(FromBt(origin), Vec3::Down(), length, filter, *among, hits);
  } else {
    RayQueryFiltered(FromBt(origin), Vec3::Down(), length, filter, hits);
  }
}

int PhysicsWorld::MoveCharacter(CharacterController& cc, Vec3 motion) {
  if (!Finite(motion)) {
    Report(cc, "Move", "the motion " + Format(motion) + " is not finite; the character does not move");
    return CollisionNone;
  }
  if (!cc.isActiveAndEnabled()) {
    if (cc.FirstReport("disabledMove")) {  // a note, once: stopping a mover by disabling it is common
      log::Info(cc.DebugName() + ": enabled: Move was called on a disabled or inactive character mover; it does not move");
    }
    return CollisionNone;
  }
  if (cc.state_ && !(KeyOf(cc) == cc.state_->key)) MarkShapeDirty(cc);  // height or radius written directly
  Sync();
  ColliderState* s = cc.state_;
  if (!s || !s->shape || !s->inWorld || !s->object) return CollisionNone;
  // The mover's own settings, made usable once (and written back so the fix is logged once).
  if (!Finite(cc.slopeLimit) || cc.slopeLimit < 0 || cc.slopeLimit > 90) {
    float fixed = Finite(cc.slopeLimit) ? Clamp(cc.slopeLimit, 0.0f, 90.0f) : 45.0f;
    Report(cc, "slopeLimit", std::to_string(cc.slopeLimit) + " is not 0..90 degrees; using " + std::to_string(fixed));
    cc.slopeLimit = fixed;
  }
  if (!Finite(cc.stepOffset) || cc.stepOffset < 0) {
    Report(cc, "stepOffset", std::to_string(cc.stepOffset) + " is not a height >= 0; using 0");
    cc.stepOffset = 0;
  }
  if (!Finite(cc.skinWidth) || cc.skinWidth <= 0) {
    Report(cc, "skinWidth", std::to_string(cc.skinWidth) + " is not a width > 0; using 0.01");
    cc.skinWidth = 0.01f;
  }
  if (!Finite(cc.minMoveDistance) || cc.minMoveDistance < 0) {
    Report(cc, "minMoveDistance", std::to_string(cc.minMoveDistance) + " is not a distance >= 0; using 0");
    cc.minMoveDistance = 0;
  }
  Transform& t = cc.transform();
  btTransform startT;
  if (!ColliderWorldPose(*s, startT)) return CollisionNone;
  float dt = FrameTime();
  if (motion.Length() < std::max(cc.minMoveDistance, 1e-7f)) {
    cc.velocity_ = {};
    return cc.flags_;
  }

  static std::vector<CharacterMover::Nearby> nearby;  // scratch: the world runs on one thread
  CharacterMover mover{*this, *s, cc, static_cast<btConvexShape*>(s->shape.get()),
                       std::min(cc.skinWidth, s->desc.radius * 0.5f), std::cos(cc.slopeLimit * kDeg2Rad),
                       std::min(cc.stepOffset, s->desc.height), s->desc.height / 2, nearby};
  btVector3 m = ToBt(motion);
  bool canStep = mover.stepOffset > 0 && cc.grounded_ && motion.y <= 1e-4f &&
                 (motion.x * motion.x + motion.z * motion.z) > 1e-12f;
  {
    // The reach of the move: up by the upward motion and the step, down by the downward motion and
    // the step, sideways by the horizontal motion and what sliding down a slope may add.
    btVector3 lo, hi;
    mover.shape->getAabb(btTransform(btQuaternion::getIdentity(), startT.getOrigin()), lo, hi);
    const float step = canStep ? mover.stepOffset : 0.0f;
    const float down = std::max(0.0f, -motion.y) + step;
    const float side = std::sqrt(motion.x * motion.x + motion.z * motion.z) + down;
    mover.GatherNearby(lo - btVector3(side, down, side), hi + btVector3(side, std::max(0.0f, motion.y) + step, side));
  }
  btVector3 start = mover.Depenetrate(startT.getOrigin());
  btVector3 end;
  bool steep = false;
  int flags = mover.Attempt(start, m, canStep, end, steep);
  if (canStep && steep) flags = mover.Attempt(start, m, false, end, steep);

  Vec3 delta = FromBt(end - startT.getOrigin());
  if (!Finite(delta)) delta = {};
  t.SetPosition(t.position() + delta);
  btTransform endT(btQuaternion::getIdentity(), startT.getOrigin() + ToBt(delta));
  s->object->setWorldTransform(endT);
  s->object->setInterpolationWorldTransform(endT);
  index_->Moved(*s->object);
  s->poseKey = ChainKey(t, nullptr);
  cc.grounded_ = (flags & CollisionBelow) != 0;
  cc.flags_ = flags;
  cc.velocity_ = dt > 0 ? delta / dt : Vec3{};
  return flags;
}

}  // namespace engine::physics_detail
