// Poses between the scene's transforms and Bullet's objects: what moved since the last look goes
// in before a step (teleports, kinematic targets), and what the simulation moved comes out after it.
// A transform chain's versions hashed together say whether anything on it moved.
#include "engine/physics/detail/world.h"
#include "engine/physics/detail/walk_ahead.h"

#include "engine/platform/log.h"

namespace engine::physics_detail {
namespace {

/// Combines a value into a hash; every input bit reaches every output bit.
uint64_t Mix(uint64_t h, uint64_t v) {
  uint64_t x = h ^ (v + 0x9e3779b97f4a7c15ull);
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

/// The key so far, with one link of a chain: where the transform is and its version.
uint64_t MixLink(uint64_t h, const Transform& link) {
  return Mix(Mix(h, reinterpret_cast<uintptr_t>(&link)), link.version());
}

/// Dynamic bodies whose box overlaps a region (to wake them when support goes away).
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
    return true;
  }
};

}  // namespace

uint64_t PhysicsWorld::ChainKey(const Transform& t, const Transform* stop) const {
  uint64_t h = 0;
  for (const Transform* p = &t; p && p != stop; p = p->parent()) h = MixLink(h, *p);
  return h | 1;
}

uint64_t PhysicsWorld::ChainKey(const Transform& t, ChainLinks& links) const {
  const Transform* const* up = links.Of(t);
  if (!up) return ChainKey(t, nullptr);
  uint64_t h = MixLink(0, t);
  for (int i = 0; i < ChainLinks::kMost && up[i]; ++i) h = MixLink(h, *up[i]);
  return h | 1;
}

bool PhysicsWorld::ColliderWorldPose(ColliderState& s, btTransform& out) {
  Vec3 p;
  Quat q;
  ShapeWorldPose(*s.collider, s.desc, p, q);
  if (!Finite(p) || !Finite(q)) {
    if (!s.badPoseReported) {
      Report(*s.collider, "position", "the object's pose " + Format(p) + " is not finite; the collider keeps its last pose");
      s.badPoseReported = true;
    }
    return false;
  }
  s.badPoseReported = false;
  out = MakeTransform(p, q);
  return true;
}

bool PhysicsWorld::OwnPoseMoved(const ColliderState& s, uint64_t& key) const {
  if (!s.inWorld || !s.object || s.entry.kind == Entry::kAttachedTrigger) return false;
  key = ChainKey(s.collider->transform(), nullptr);
  return key != s.poseKey;
}

void PhysicsWorld::PoseCollider(ColliderState& s, uint64_t key) {
  if (!s.inWorld || !s.object || s.entry.kind == Entry::kAttachedTrigger || key == s.poseKey) return;
  s.poseKey = key;
  btTransform t;
  if (!ColliderWorldPose(s, t)) return;
  if (s.entry.kind == Entry::kStatic) {
    index_->MoveStatic(s, t);
    return;
  }
  s.object->setWorldTransform(t);
  s.object->setInterpolationWorldTransform(t);
  index_->Moved(*s.object);
}

void PhysicsWorld::SyncPoses(float step) {
  uint64_t key = 0;
  for (auto& sp : colliders_) {
    if (OwnPoseMoved(*sp, key)) PoseCollider(*sp, key);
  }
  SyncBodyPoses(step);
}

void PhysicsWorld::SyncBodyPoses(float step) {
  // Fetched ahead: each record; then its component, Bullet body and lists; then its transform and
  // its triggers' records; then what those point at.
  WalkAhead records(bodies_.begin(), bodies_.end(), 12);
  WalkAhead parts(bodies_.begin(), bodies_.end(), 6);
  WalkAhead triggers(bodies_.begin(), bodies_.end(), 3);
  WalkAhead triggerParts(bodies_.begin(), bodies_.end(), 1);
  for (auto& bp : bodies_) {
    if (const BodyState* r = records.Next()) Prefetch(r, 256);
    if (const BodyState* r = parts.Next()) {
      Prefetch(r->rb);
      Prefetch(r->body.get(), 384);  // its poses, broadphase handle, tree place and revision count
      Prefetch(r->triggers.data());
      Prefetch(r->children.data());
      Prefetch(&r->chain, sizeof r->chain);
    }
    if (const BodyState* r = triggers.Next()) {
      Prefetch(&r->rb->transform());
      r->chain.Prefetch();
      for (const ColliderState* c : r->triggers) Prefetch(c, 256);
      for (const ColliderState* c : r->children) Prefetch(c);
    }
    if (const BodyState* r = triggerParts.Next()) {
      for (const ColliderState* c : r->triggers) {
        Prefetch(c->object.get(), 128);  // its pose
        Prefetch(reinterpret_cast<const char*>(c->object.get()) + 352);  // its revision count, counted up by every pose set
        if (!c->onBodyObject) Prefetch(c->collider);
      }
    }
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    Transform& t = b.rb->transform();
    // A collider that moved within the body: rebuild the body's shape. One on the body's own
    // object cannot move within it (a bullet's trigger), and a body with only those has none
    // looked at (its colliders' records are not even touched).
    auto movedWithin = [&t, this](const ColliderState& c) {
      return !c.onBodyObject && ChainKey(c.collider->transform(), &t) != c.poseKey;
    };
    if (b.nestedMembers > 0) {
      for (ColliderState* c : b.children) {
        if (movedWithin(*c)) b.structureDirty = true;
      }
      for (ColliderState* c : b.triggers) {
        if (movedWithin(*c)) b.structureDirty = true;
      }
    }
    if (b.structureDirty) {
      RebuildBody(b);
      if (!b.inWorld) continue;
    }
    uint64_t key = ChainKey(t, b.chain);
    bool moved = key != b.poseKey || b.movePosition || b.moveRotation;
    if (b.kinematic) {
      btTransform current = b.body->getWorldTransform();
      btTransform target = current;
      if (moved) {
        Vec3 p = b.movePosition.value_or(t.position());
        Quat q = b.moveRotation.value_or(t.rotation());
        if (!Finite(p) || !Finite(q)) {
          Report(*b.rb, "position", "the requested pose " + Format(p) + " is not finite; the body stays where it is");
          b.movePosition.reset();
          b.moveRotation.reset();
          b.poseKey = key;
        } else {
          target = MakeTransform(p, q) * btTransform(btQuaternion::getIdentity(), ToBt(b.com));
        }
      }
      bool teleport = key != b.poseKey && !b.movePosition && !b.moveRotation;
      b.body->setWorldTransform(target);
      if (teleport) b.body->setInterpolationWorldTransform(target);  // no speed from a teleport
      if (moved) index_->Moved(*b.body);  // queries before the next step see it where it went
      // The linear part of Bullet's velocity from two poses; the turn is kept to be worked out
      // when asked.
      const btTransform& from = b.body->getInterpolationWorldTransform();
      b.kinematicVelocity = FromBt((target.getOrigin() - from.getOrigin()) / step);
      b.turnFromIsTo = teleport;
      if (!teleport) b.turnFrom = from.getBasis();
      b.turnTo = target.getBasis();
      b.turnStep = step;
      b.poseKey = key;
    } else if (moved) {
      Vec3 p = b.movePosition.value_or(t.position());
      Quat q = b.moveRotation.value_or(t.rotation());
      b.movePosition.reset();
      b.moveRotation.reset();
      b.poseKey = key;
      if (!Finite(p) || !Finite(q)) {
        Report(*b.rb, "position", "the object's pose " + Format(p) + " is not finite; the body keeps its last pose");
        continue;
      }
      btTransform target = MakeTransform(p, q) * btTransform(btQuaternion::getIdentity(), ToBt(b.com));
      b.body->setWorldTransform(target);
      b.body->setInterpolationWorldTransform(target);
      b.body->activate(true);
      index_->Moved(*b.body);
    }
    // Its triggers follow it; one that did not move keeps them where they are.
    if (moved) UpdateAttachedTriggers(b);
  }
}

Vec3 KinematicTurn(const BodyState& b) {
  if (b.turnStep == 0) return {};
  const btTransform to(b.turnTo);
  btVector3 axis;
  btScalar angle;
  btTransformUtil::calculateDiffAxisAngle(b.turnFromIsTo ? to : btTransform(b.turnFrom), to, axis, angle);
  return FromBt(axis * angle / b.turnStep) * kRad2Deg;
}

void PhysicsWorld::UpdateAttachedTriggers(BodyState& b) {
  for (ColliderState* c : b.triggers) {
    if (!c->inWorld) continue;
    // Outside Bullet's world only its pose counts (the step never interpolates it).
    c->object->setWorldTransform(b.body->getWorldTransform() * c->localToBody);
    index_->MovedBodyTrigger(*c);
  }
}

void PhysicsWorld::ApplyForces(float step) {
  stepDynamic_.clear();
  stepVehicles_.clear();
  stepWritten_.clear();
  for (auto& bp : bodies_) {
    BodyState& b = *bp;
    if (b.kinematic) {
      b.velocityBeforeStep = b.kinematicVelocity;  // its movement, known until the next sync
    } else {
      if (b.inWorld && (b.force.SqrLength() > 0 || b.torque.SqrLength() > 0)) {
        b.body->activate(true);
        b.body->applyCentralImpulse(ToBt(b.force * step));
        b.body->applyTorqueImpulse(ToBt(b.torque * step));
      }
      b.velocityBeforeStep = FromBt(b.body->getLinearVelocity());
      stepDynamic_.push_back(&b);
    }
    b.force = {};
    b.torque = {};
    if (b.vehicle) stepVehicles_.push_back(&b);
    if (b.inWorld && (!b.kinematic || b.movePosition || b.moveRotation)) stepWritten_.push_back(&b);
  }
}

void PhysicsWorld::WriteBack() {
  for (BodyState* bp : stepWritten_) {
    BodyState& b = *bp;
    Transform& t = b.rb->transform();
    if (b.kinematic) {
      if (b.movePosition || b.moveRotation) {
        btTransform obj = b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b.com));
        t.SetPositionAndRotation(FromBt(obj.getOrigin()), FromBt(obj.getRotation()));
        b.movePosition.reset();
        b.moveRotation.reset();
        b.poseKey = ChainKey(t, b.chain);
        UpdateAttachedTriggers(b);
      }
      continue;  // the step does not move a kinematic body: its triggers are where SyncPoses put them
    }
    btRigidBody& body = *b.body;
    const btTransform& w = body.getWorldTransform();
    bool finite = Finite(FromBt(w.getOrigin())) && Finite(FromBt(w.getRotation())) &&
                  Finite(FromBt(body.getLinearVelocity())) && Finite(FromBt(body.getAngularVelocity()));
    if (!finite) {
      log::Error(b.rb->DebugName() + ": the simulation produced a non-finite pose or velocity; the body is put back at rest");
      body.setWorldTransform(b.lastGood);
      body.setInterpolationWorldTransform(b.lastGood);
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    b.lastGood = body.getWorldTransform();
    if (!body.isActive() && finite) continue;  // asleep: nothing moved
    btTransform obj = body.getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b.com));
    t.SetPositionAndRotation(FromBt(obj.getOrigin()), FromBt(obj.getRotation()).Normalized());
    b.poseKey = ChainKey(t, b.chain);
    index_->Moved(body);  // queries between steps see where the body went
    UpdateAttachedTriggers(b);
  }
}

}  // namespace engine::physics_detail
