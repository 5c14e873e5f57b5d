// Registration and assembly: colliders, rigidbodies and wheels come and go; each collider is
// built into a Bullet shape and placed (a static object of its own, a child of its body's compound
// shape, a trigger that follows its body, or a character capsule); bodies are rebuilt when their
// set of colliders changes, and their settings (mass, gravity, constraints, kinematic) applied.
#include "engine/physics/detail/world.h"
#include "engine/physics/detail/walk_ahead.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>

#include "engine/platform/log.h"

namespace engine::physics_detail {
namespace {

float ShapeVolume(const ShapeDesc& d) {
  switch (d.kind) {
    case ShapeKind::Box: return 8 * d.halfExtents.x * d.halfExtents.y * d.halfExtents.z;
    case ShapeKind::Sphere: return 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius;
    case ShapeKind::Capsule:
      return 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius + kPi * d.radius * d.radius * (d.height - 2 * d.radius);
    default: return 0;
  }
}

}  // namespace

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.state_) return;
  auto s = std::make_unique<ColliderState>();
  s->collider = &c;
  s->ref = Ref<Collider>(&c);
  s->serial = c.serial();
  s->shapeType = ShapeTypeOf(c);
  s->character = s->shapeType == 1;
  c.state_ = s.get();
  toPlace_.push_back(s.get());
  const uint64_t serial = s->serial;
  colliders_.insert(serial, std::move(s));
  bodiesPending_ = true;
}

void PhysicsWorld::MarkShapeDirty(Collider& c) {
  if (!c.state_) return;
  toPlace_.push_back(c.state_);
  bodiesPending_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  ColliderState* s = c.state_;
  if (!s) return;
  events_.QueueExitsOf(*s);
  Detach(*s);
  c.state_ = nullptr;
  toPlace_.erase(std::remove(toPlace_.begin(), toPlace_.end(), s), toPlace_.end());
  colliders_.erase(s->serial);
  bodiesPending_ = true;
  events_.DrainIfLate();
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
  if (rb.state_) return;
  auto b = std::make_unique<BodyState>();
  b->rb = &rb;
  b->ref = Ref<Rigidbody>(&rb);
  b->serial = ++bodySerial_;
  b->shape = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->shape.get());
  b->body = std::make_unique<btRigidBody>(info);
  b->entry.kind = Entry::kBody;
  b->entry.body = b.get();
  b->body->setUserPointer(&b->entry);
  b->body->setSleepingThresholds(0.1f, 0.1f);
  b->mass = 1;
  rb.state_ = b.get();
  const uint64_t serial = b->serial;
  bodiesToBuild_.push_back(serial);
  bodies_.insert(serial, std::move(b));
  // The colliders below it may belong to it now.
  for (Collider* c : rb.object().GetComponentsInChildren<Collider>()) {
    if (c->state_) toPlace_.push_back(c->state_);
  }
  bodiesPending_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  BodyState* b = rb.state_;
  if (!b) return;
  RemoveVehicle(*b);
  RemoveBodyFromWorld(*b);
  // Every collider that moved with it (children, triggers, and any it refused) is placed again.
  for (ColliderState* s : b->members) {
    RemoveOwnObject(*s);
    s->body = nullptr;
    s->onBodyObject = false;
    s->childIndex = -1;
    s->attached = false;
    s->inWorld = false;
    toPlace_.push_back(s);
  }
  b->members.clear();
  for (auto& w : wheels_) {
    if (w->body == b) {
      w->body = nullptr;
      w->index = -1;
    }
  }
  rb.state_ = nullptr;
  bodies_.erase(b->serial);
  bodiesPending_ = true;
}

void PhysicsWorld::AddWheel(WheelCollider& w) {
  if (w.state_) return;
  auto s = std::make_unique<WheelState>();
  s->wheel = &w;
  s->ref = Ref<WheelCollider>(&w);
  s->serial = ++wheelSerial_;
  w.state_ = s.get();
  wheels_.push_back(std::move(s));
  bodiesPending_ = true;
}

void PhysicsWorld::RemoveWheel(WheelCollider& w) {
  WheelState* s = w.state_;
  if (!s) return;
  if (s->body) MarkVehicleDirty(*s->body);
  w.state_ = nullptr;
  wheels_.erase(std::remove_if(wheels_.begin(), wheels_.end(), [s](const auto& p) { return p.get() == s; }),
                wheels_.end());
  bodiesPending_ = true;
}

void PhysicsWorld::Place(ColliderState& s) {
  Collider& c = *s.collider;
  Rigidbody* rb = s.character ? nullptr : FindAttachedBody(c);
  BodyState* desired = rb ? rb->state_ : nullptr;
  if (rb && !desired) toPlace_.push_back(&s);  // its body registers later in this wake; placed again then
  ShapeKey key = KeyOf(c);
  bool shapeChanged = !(key == s.key) || !s.built;
  if (!shapeChanged && s.attached && desired == s.body) return;
  Detach(s);
  if (shapeChanged) {
    s.key = key;
    BuildShape(s);
    s.built = true;
  }
  Attach(s, desired);
}

void PhysicsWorld::Attach(ColliderState& s, BodyState* body) {
  s.attached = true;
  s.body = body;
  s.onBodyObject = body && &body->rb->object() == &s.collider->object();
  if (body) {
    // In serial order, as the members are placed again when the body goes.
    auto at = std::upper_bound(body->members.begin(), body->members.end(), &s,
                               [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    body->members.insert(at, &s);
  }
  s.childIndex = -1;
  s.entry = Entry{};
  s.entry.collider = &s;
  if (!s.shape) return;
  if (s.character) {
    s.entry.kind = Entry::kCharacter;
    s.entry.detect = static_cast<CharacterController*>(s.collider)->detectCollisions;
    AddOwnObject(s);
    return;
  }
  if (!body) {
    s.entry.kind = Entry::kStatic;
    AddOwnObject(s);
    return;
  }
  if (s.trigger) {
    s.entry.kind = Entry::kAttachedTrigger;
    s.entry.body = body;
    body->triggers.push_back(&s);
    if (!s.onBodyObject) ++body->nestedMembers;
    MarkStructureDirty(*body);  // the trigger's place in the body is set by the rebuild
    return;
  }
  if (s.desc.kind == ShapeKind::Mesh && !body->rb->isKinematic) {
    Report(*s.collider, "attachedRigidbody",
           "a triangle mesh cannot move with the non-kinematic Rigidbody on " + body->rb->object().Path() +
               "; the collider is left out of the world");
    return;
  }
  body->children.push_back(&s);
  if (!s.onBodyObject) ++body->nestedMembers;
  MarkStructureDirty(*body);
  RemoveBodyFromWorld(*body);
}

void PhysicsWorld::Detach(ColliderState& s) {
  if (s.body) {
    BodyState* b = s.body;
    auto& kids = b->children;
    bool listed = false;
    if (std::find(kids.begin(), kids.end(), &s) != kids.end()) {
      RemoveBodyFromWorld(*b);  // before the child's shape can go
      kids.erase(std::remove(kids.begin(), kids.end(), &s), kids.end());
      MarkStructureDirty(*b);
      listed = true;
    }
    auto& trig = b->triggers;
    auto trigEnd = std::remove(trig.begin(), trig.end(), &s);
    listed |= trigEnd != trig.end();
    trig.erase(trigEnd, trig.end());
    if (listed && !s.onBodyObject) --b->nestedMembers;
    auto& members = b->members;
    members.erase(std::remove(members.begin(), members.end(), &s), members.end());
  }
  RemoveOwnObject(s);
  // The own object refers to the shape that Place is about to replace, and a collider that comes
  // back as a body child (a trigger made solid) must not keep it: the pose sync would move it.
  if (s.object && !s.object->getBroadphaseHandle()) s.object.reset();
  s.body = nullptr;
  s.onBodyObject = false;
  s.childIndex = -1;
  s.inWorld = false;
  s.attached = false;
}

void PhysicsWorld::Sync() {
  // A parent changed somewhere: a collider may belong to another body now.
  if (Transform::hierarchyVersion() != hierarchySeen_) dirty_ = true;
  if (!dirty_ && !bodiesPending_ && toPlace_.empty()) return;
  // Placing may list a collider again for the next sync, so work from the list taken out.
  // The two lists trade buffers (neither grows again from nothing at each sync).
  std::vector<ColliderState*> place = std::move(placing_);
  place.clear();
  place.swap(toPlace_);
  if (dirty_) {
    dirty_ = false;
    hierarchySeen_ = Transform::hierarchyVersion();
    for (auto& sp : colliders_) Place(*sp);
  } else {
    // Serial order, as a full walk would place them; a collider listed twice is placed once.
    std::sort(place.begin(), place.end(), [](auto* a, auto* b) { return a->serial < b->serial; });
    place.erase(std::unique(place.begin(), place.end()), place.end());
    for (ColliderState* s : place) Place(*s);
  }
  place.clear();
  placing_ = std::move(place);
  bodiesPending_ = !toPlace_.empty();
  // Bodies whose colliders changed, or that are out of the world (new, or waiting for a usable
  // pose), in serial order, each once; those still waiting are listed again. A rebuild may list a
  // body again for the next sync, so the work is done from the list taken out (the two lists
  // trade buffers, as the collider lists do).
  std::vector<uint64_t> build = std::move(building_);
  build.clear();
  build.swap(bodiesToBuild_);
  std::sort(build.begin(), build.end());
  build.erase(std::unique(build.begin(), build.end()), build.end());
  for (uint64_t serial : build) {
    BodyState* b = bodies_.find(serial);
    if (b && (b->structureDirty || !b->inWorld)) RebuildBody(*b);
    if (b && (!b->inWorld || b->structureDirty)) bodiesToBuild_.push_back(serial);
  }
  build.clear();
  building_ = std::move(build);
  // Wheels find their body; a body whose wheel set changed rebuilds its vehicle.
  for (auto& w : wheels_) {
    Rigidbody* rb = w->wheel->object().GetComponentInParent<Rigidbody>();
    while (rb && !rb->enabled()) rb = rb->object().parent() ? rb->object().parent()->GetComponentInParent<Rigidbody>() : nullptr;
    BodyState* desired = rb ? rb->state_ : nullptr;
    WheelKey key = WheelKeyOf(*w->wheel);
    if (desired != w->body || !(key == w->key)) {
      if (w->body) MarkVehicleDirty(*w->body);
      if (desired) MarkVehicleDirty(*desired);
      w->body = desired;
      w->key = key;
    }
  }
  const std::set<uint64_t> vehicles = std::move(vehiclesToBuild_);
  vehiclesToBuild_.clear();
  for (uint64_t serial : vehicles) {
    BodyState* b = bodies_.find(serial);
    if (b && b->vehicleDirty) RebuildVehicle(*b);
  }
}

void PhysicsWorld::MarkStructureDirty(BodyState& b) {
  b.structureDirty = true;
  bodiesToBuild_.push_back(b.serial);
}

void PhysicsWorld::MarkVehicleDirty(BodyState& b) {
  b.vehicleDirty = true;
  vehiclesToBuild_.insert(b.serial);
}

void PhysicsWorld::SyncAll() {
  // Fields written directly since the last look; in the same walk (each record is read once a
  // step), the colliders whose transforms moved, posed once the sync has placed what changed.
  moved_.clear();
  uint64_t key = 0;
  // Fetched ahead: each record, then its collider, then the collider's object and transform.
  WalkAhead records(colliders_.begin(), colliders_.end(), 12);
  WalkAhead components(colliders_.begin(), colliders_.end(), 6);
  WalkAhead objects(colliders_.begin(), colliders_.end(), 3);
  for (auto& s : colliders_) {
    if (const ColliderState* r = records.Next()) Prefetch(r, 192);
    if (const ColliderState* r = components.Next()) Prefetch(r->collider, 128);
    if (const ColliderState* r = objects.Next()) Prefetch(&r->collider->transform(), 128);
    if (!(KeyOf(*s->collider) == s->key)) toPlace_.push_back(s.get());
    if (s->character && s->inWorld) {
      bool detect = static_cast<CharacterController*>(s->collider)->detectCollisions;
      if (detect != s->entry.detect) {
        s->entry.detect = detect;
        index_->Refilter(*s->object);
      }
    }
    if (OwnPoseMoved(*s, key)) moved_.emplace_back(s.get(), key);
  }
  for (auto& w : wheels_) {
    if (!(WheelKeyOf(*w->wheel) == w->key)) bodiesPending_ = true;
  }
  WalkAhead bodyRecords(bodies_.begin(), bodies_.end(), 8);
  WalkAhead bodyComponents(bodies_.begin(), bodies_.end(), 4);
  WalkAhead bodyObjects(bodies_.begin(), bodies_.end(), 2);
  for (auto& b : bodies_) {
    if (const BodyState* r = bodyRecords.Next()) Prefetch(r, 128);
    if (const BodyState* r = bodyComponents.Next()) Prefetch(r->rb, 128);
    if (const BodyState* r = bodyObjects.Next()) Prefetch(&r->rb->object(), 128);
    ApplyBodySettings(*b, false);
  }
  Sync();
  // Placing changes no transform: the keys still hold, and a collider placed again has its pose.
  for (auto [s, movedKey] : moved_) PoseCollider(*s, movedKey);
  SyncBodyPoses(lastStep_);
}

void PhysicsWorld::AddOwnObject(ColliderState& s) {
  if (!s.shape) return;
  if (!s.object) s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *s.object;
  o.setCollisionShape(s.shape.get());
  o.setUserPointer(&s.entry);
  int flags = 0;
  if (s.entry.kind == Entry::kStatic) {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o.forceActivationState(ISLAND_SLEEPING);
  } else {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o.forceActivationState(DISABLE_DEACTIVATION);
  }
  if (s.trigger || s.entry.kind == Entry::kCharacter) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // A character pushes dynamic bodies out of its way like a kinematic body does.
  if (s.entry.kind == Entry::kCharacter) flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  btTransform t;
  if (s.entry.kind == Entry::kAttachedTrigger && s.body) {
    t = s.body->body->getWorldTransform() * s.localToBody;
  } else if (!ColliderWorldPose(s, t)) {
    t = btTransform::getIdentity();
  }
  o.setWorldTransform(t);
  o.setInterpolationWorldTransform(t);
  index_->AddOwnObject(s);
  s.inWorld = true;
  s.poseKey = s.entry.kind == Entry::kAttachedTrigger ? ChainKey(s.collider->transform(), &s.body->rb->transform())
                                                      : ChainKey(s.collider->transform(), nullptr);
}

void PhysicsWorld::RemoveOwnObject(ColliderState& s) {
  if (!s.object || !s.inWorld) return;
  index_->RemoveOwnObject(s);
  s.inWorld = false;
}

void PhysicsWorld::RemoveBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  index_->RemoveBody(*b.body);
  b.inWorld = false;
  for (ColliderState* c : b.children) c->inWorld = false;
  for (ColliderState* t : b.triggers) RemoveOwnObject(*t);
  MarkStructureDirty(b);
}

void PhysicsWorld::RebuildBody(BodyState& b) {
  RemoveBodyFromWorld(b);
  Rigidbody& rb = *b.rb;
  ApplyBodySettings(b, true);
  std::sort(b.children.begin(), b.children.end(), [](auto* x, auto* y) { return x->serial < y->serial; });
  std::sort(b.triggers.begin(), b.triggers.end(), [](auto* x, auto* y) { return x->serial < y->serial; });

  const Transform& t = rb.transform();
  Vec3 objPos = t.position();
  Quat objRot = t.rotation();
  if (!Finite(objPos) || !Finite(objRot)) {
    Report(rb, "position", "the object's pose is not finite; the body stays out of the world until it is");
    b.poseKey = ChainKey(t, nullptr);
    b.structureDirty = false;
    return;
  }
  btTransform frame = MakeTransform(objPos, objRot);
  btTransform frameInv = frame.inverse();

  // Children in the object's frame, then the centre of mass as their volume-weighted centre.
  std::vector<btTransform> local;
  Vec3 com;
  float volume = 0;
  for (ColliderState* c : b.children) {
    btTransform w;
    if (!ColliderWorldPose(*c, w)) w = frame;
    local.push_back(frameInv * w);
    float v = ShapeVolume(c->desc);
    com += FromBt(local.back().getOrigin()) * v;
    volume += v;
    c->poseKey = ChainKey(c->collider->transform(), &t);
  }
  com = volume > 0 ? com / volume : Vec3{};
  b.com = com;
  btTransform shift(btQuaternion::getIdentity(), ToBt(-com));

  std::unique_ptr<btCollisionShape> shape;
  if (b.children.empty()) {
    shape = std::make_unique<btEmptyShape>();
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      compound->addChildShape(shift * local[i], b.children[i]->shape.get());
      b.children[i]->childIndex = static_cast<int>(i);
      b.children[i]->inWorld = true;
    }
    shape = std::move(compound);
  }
  b.body->setCollisionShape(shape.get());
  b.shape = std::move(shape);  // the old shape goes now that nothing refers to it

  btTransform bodyT = frame * btTransform(btQuaternion::getIdentity(), ToBt(com));
  b.body->setWorldTransform(bodyT);
  b.body->setInterpolationWorldTransform(bodyT);
  b.lastGood = bodyT;
  ApplyMassAndFlags(b);
  // A body whose colliders share one layer (a crate, a car) sits with that layer's colliders, so
  // that queries blind to the layer skip it; one with mixed layers is seen by every query. A body
  // with no solid collider (a bullet is a body with a trigger) has nothing a query could hit.
  MoverGrid::Group group;
  if (!b.children.empty()) {
    group = {b.children.front()->layer, false, false};
    for (const ColliderState* c : b.children) group.body |= c->layer != group.layer;
  }
  index_->AddBody(*b.body, b.children.empty() ? nullptr : &group, !b.children.empty() || !b.kinematic || HasWheels(b));
  b.inWorld = true;
  b.poseKey = ChainKey(t, nullptr);
  b.structureDirty = false;
  for (ColliderState* trig : b.triggers) {
    btTransform w;
    if (!ColliderWorldPose(*trig, w)) w = frame;
    trig->localToBody = bodyT.inverse() * w;
    trig->poseKey = ChainKey(trig->collider->transform(), &t);
    AddOwnObject(*trig);
  }
  if (HasWheels(b)) RebuildVehicle(b);
}

void PhysicsWorld::ApplyMassAndFlags(BodyState& b) {
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (!b.children.empty()) b.shape->calculateLocalInertia(b.mass, inertia);
    body.setMassProps(b.mass, inertia);
    body.forceActivationState(b.vehicle || HasWheels(b) ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  ApplyGravity(b);
  ApplyFactors(b);
}

void PhysicsWorld::ApplyGravity(BodyState& b) {
  btRigidBody& body = *b.body;
  if (b.useGravity) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(ToBt(gravity_));
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
}

void PhysicsWorld::ApplyFactors(BodyState& b) {
  auto f = [&b](RigidbodyConstraints c) { return HasConstraint(b.constraints, c) ? 0.0f : 1.0f; };
  b.body->setLinearFactor(btVector3(f(RigidbodyConstraints::FreezePositionX), f(RigidbodyConstraints::FreezePositionY),
                                    f(RigidbodyConstraints::FreezePositionZ)));
  b.body->setAngularFactor(btVector3(f(RigidbodyConstraints::FreezeRotationX), f(RigidbodyConstraints::FreezeRotationY),
                                     f(RigidbodyConstraints::FreezeRotationZ)));
}

bool PhysicsWorld::HasWheels(const BodyState& b) const {
  return std::any_of(wheels_.begin(), wheels_.end(), [&b](const auto& w) { return w->body == &b; });
}

void PhysicsWorld::ApplyBodySettings(BodyState& b, bool force) {
  Rigidbody& rb = *b.rb;
  if (!Finite(rb.mass) || rb.mass <= 0) {
    Report(rb, "mass", std::to_string(rb.mass) + " is not a positive mass; keeping " + std::to_string(b.mass) + " kg");
    rb.mass = b.mass;
  }
  if (!Finite(rb.drag) || rb.drag < 0) {
    Report(rb, "drag", std::to_string(rb.drag) + " is not a drag >= 0; using 0");
    rb.drag = 0;
  }
  if (!Finite(rb.angularDrag) || rb.angularDrag < 0) {
    Report(rb, "angularDrag", std::to_string(rb.angularDrag) + " is not a drag >= 0; using 0");
    rb.angularDrag = 0;
  }
  int layer = rb.object().layer();
  bool kinematicChanged = rb.isKinematic != b.kinematic;
  bool massChanged = rb.mass != b.mass;
  bool gravityChanged = rb.useGravity != b.useGravity;
  bool factorsChanged = rb.constraints != b.constraints;
  bool layerChanged = layer != b.layer;
  b.mass = rb.mass;
  b.useGravity = rb.useGravity;
  b.constraints = rb.constraints;
  b.layer = layer;
  if (force) {
    b.kinematic = rb.isKinematic;
    return;  // the rebuild applies everything
  }
  if (kinematicChanged) {
    b.kinematic = rb.isKinematic;
    // Mesh children may become (in)valid: every collider of the body is placed again.
    const std::vector<ColliderState*> members = b.members;  // Detach takes each out
    for (ColliderState* c : members) {
      Detach(*c);
      toPlace_.push_back(c);
    }
    RemoveBodyFromWorld(b);
    bodiesPending_ = true;
    if (!b.kinematic) {
      b.body->setLinearVelocity(btVector3(0, 0, 0));
      b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    return;
  }
  if (!b.inWorld) return;
  if (massChanged && !b.kinematic) {
    btVector3 inertia(0, 0, 0);
    if (!b.children.empty()) b.shape->calculateLocalInertia(b.mass, inertia);
    b.body->setMassProps(b.mass, inertia);
    b.body->updateInertiaTensor();
  }
  if (gravityChanged) ApplyGravity(b);
  if (factorsChanged) ApplyFactors(b);
  if (layerChanged) index_->Refilter(*b.body);
}

void PhysicsWorld::BodiesMoved() {
  for (BodyState* b : stepDynamic_) {
    if (b->inWorld && b->body->isActive()) index_->AfterSimulation(*b->body);
  }
}

}  // namespace engine::physics_detail
