#include "engine/physics/detail/world.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cstring>

#include "engine/platform/log.h"

namespace engine::physics_detail {
namespace {

PhysicsWorld* g_current = nullptr;
const SystemRegistrar kRegistrar([] { return std::make_unique<PhysicsWorld>(); });

constexpr int kAllGroups = -1;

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

/// Dynamic bodies whose box overlaps a region (to wake them when support goes away).
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
    return true;
  }
};

float ShapeVolume(const ShapeDesc& d) {
  switch (d.kind) {
    case ShapeKind::Box: return 8 * d.halfExtents.x * d.halfExtents.y * d.halfExtents.z;
    case ShapeKind::Sphere: return 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius;
    case ShapeKind::Capsule:
      return 4.0f / 3.0f * kPi * d.radius * d.radius * d.radius + kPi * d.radius * d.radius * (d.height - 2 * d.radius);
    default: return 0;
  }
}

/// Bullet damping (fraction lost per second) that matches "v /= 1 + drag × dt" per step of dt.
float DampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  return Clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

}  // namespace

bool ShapeKey::operator==(const ShapeKey& o) const {
  return type == o.type && std::memcmp(f, o.f, sizeof f) == 0 && scale == o.scale && trigger == o.trigger &&
         layer == o.layer && version == o.version;
}

PhysicsWorld* PhysicsWorld::Current() { return g_current; }

PhysicsWorld::PhysicsWorld() {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  filter_ = rules_.MakeBroadphaseFilter();
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setForceUpdateAllAabbs(false);  // static objects are updated when they move
  world_->setGravity(ToBt(gravity_));
  g_current = this;
}

PhysicsWorld::~PhysicsWorld() {
  if (g_current == this) g_current = nullptr;
  for (auto& b : bodies_) {
    RemoveVehicle(*b);
    if (b->rb) b->rb->state_ = nullptr;
    if (b->inWorld) world_->removeRigidBody(b->body.get());
  }
  for (auto& s : colliders_) {
    if (s->collider) s->collider->state_ = nullptr;
    if (s->object && s->inWorld) world_->removeCollisionObject(s->object.get());
  }
  for (auto& w : wheels_) {
    if (w->wheel) w->wheel->state_ = nullptr;
  }
}

// ---- registration -------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.state_) return;
  auto s = std::make_unique<ColliderState>();
  s->collider = &c;
  s->ref = Ref<Collider>(&c);
  s->serial = c.serial();
  s->character = dynamic_cast<CharacterController*>(&c) != nullptr;
  c.state_ = s.get();
  auto at = std::upper_bound(colliders_.begin(), colliders_.end(), s->serial,
                             [](uint64_t serial, const auto& o) { return serial < o->serial; });
  toPlace_.push_back(s.get());
  colliders_.insert(at, std::move(s));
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
  // Kept in serial order (AddCollider inserts so), so the record is found by its serial.
  auto at = std::lower_bound(colliders_.begin(), colliders_.end(), s->serial,
                             [](const auto& o, uint64_t serial) { return o->serial < serial; });
  if (at != colliders_.end() && at->get() == s) colliders_.erase(at);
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
  bodies_.push_back(std::move(b));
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
  for (auto& s : colliders_) {
    if (s->body != b) continue;
    RemoveOwnObject(*s);
    s->body = nullptr;
    s->childIndex = -1;
    s->attached = false;
    s->inWorld = false;
    toPlace_.push_back(s.get());
  }
  for (auto& w : wheels_) {
    if (w->body == b) {
      w->body = nullptr;
      w->index = -1;
    }
  }
  rb.state_ = nullptr;
  bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [b](const auto& p) { return p.get() == b; }),
                bodies_.end());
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
  if (s->body) s->body->vehicleDirty = true;
  w.state_ = nullptr;
  wheels_.erase(std::remove_if(wheels_.begin(), wheels_.end(), [s](const auto& p) { return p.get() == s; }),
                wheels_.end());
  bodiesPending_ = true;
}

// ---- structure ----------------------------------------------------------------------------------

ShapeKey PhysicsWorld::KeyOf(const Collider& c) const {
  ShapeKey k;
  k.scale = c.transform().lossyScale();
  k.trigger = c.isTrigger;
  k.layer = c.object().layer();
  k.version = c.shapeVersion_;
  auto put = [&k](int i, float v) { k.f[i] = v; };
  put(0, c.center.x);
  put(1, c.center.y);
  put(2, c.center.z);
  if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
    k.type = 1;
    put(3, cc->radius);
    put(4, cc->height);
  } else if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    k.type = 2;
    put(3, box->size.x);
    put(4, box->size.y);
    put(5, box->size.z);
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    k.type = 3;
    put(3, sphere->radius);
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    k.type = 4;
    put(3, capsule->radius);
    put(4, capsule->height);
    put(5, static_cast<float>(capsule->direction));
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    k.type = 5;
    put(3, static_cast<float>(mesh->vertices.size()));
    put(4, static_cast<float>(mesh->indices.size()));
    put(5, static_cast<float>(mesh->boxes.size()));
  }
  return k;
}

void PhysicsWorld::BuildShape(ColliderState& s) {
  Collider& c = *s.collider;
  s.shape.reset();
  s.meshArray.reset();
  s.desc = DescribeShape(c, c.transform().lossyScale(), true);
  s.trigger = c.isTrigger && !s.character;
  s.layer = c.object().layer();
  const ShapeDesc& d = s.desc;
  switch (d.kind) {
    case ShapeKind::None:
      break;
    case ShapeKind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(d.halfExtents));
      float smallest = std::min({d.halfExtents.x, d.halfExtents.y, d.halfExtents.z});
      box->setMargin(std::min(0.04f, smallest * 0.5f));
      s.shape = std::move(box);
      break;
    }
    case ShapeKind::Sphere:
      s.shape = std::make_unique<btSphereShape>(d.radius);
      break;
    case ShapeKind::Capsule: {
      float cylinder = std::max(0.0f, d.height - 2 * d.radius);
      if (d.axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(d.radius, cylinder);
      else if (d.axis == 2) s.shape = std::make_unique<btCapsuleShapeZ>(d.radius, cylinder);
      else s.shape = std::make_unique<btCapsuleShape>(d.radius, cylinder);
      break;
    }
    case ShapeKind::Character:
      s.shape = std::make_unique<btCapsuleShape>(d.radius, std::max(0.0f, d.height - 2 * d.radius));
      break;
    case ShapeKind::Mesh: {
      s.meshVertices.clear();
      for (const auto& v : d.vertices) s.meshVertices.push_back(ToBt(v));
      s.meshIndices = d.indices;
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(s.meshIndices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.meshIndices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = static_cast<int>(s.meshVertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.meshVertices.data());
      part.m_vertexStride = sizeof(btVector3);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      s.meshArray = std::make_unique<btTriangleIndexVertexArray>();
      s.meshArray->addIndexedMesh(part, PHY_INTEGER);
      s.shape = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true);
      break;
    }
  }
  if (s.shape) s.shape->setUserPointer(&s);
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
  world_->addCollisionObject(&o, kAllGroups, kAllGroups);
  s.inWorld = true;
  if (s.entry.kind == Entry::kStatic) {
    btVector3 lo, hi;
    s.shape->getAabb(t, lo, hi);
    grid_.Insert(&s, lo, hi);
    WakeAround(lo, hi);  // a sleeping body it appears in or under takes notice
  } else {
    AddMover(&o, {s.layer, s.trigger, false});
  }
  s.poseKey = s.entry.kind == Entry::kAttachedTrigger ? ChainKey(s.collider->transform(), &s.body->rb->transform())
                                                      : ChainKey(s.collider->transform(), nullptr);
}

void PhysicsWorld::RemoveOwnObject(ColliderState& s) {
  if (!s.object || !s.inWorld) return;
  btVector3 lo, hi;
  s.object->getCollisionShape()->getAabb(s.object->getWorldTransform(), lo, hi);
  world_->removeCollisionObject(s.object.get());
  s.inWorld = false;
  grid_.Remove(&s);
  RemoveMover(s.object.get());
  WakeAround(lo, hi);
}

void PhysicsWorld::BodiesMoved() {
  for (auto& b : bodies_) {
    if (b->inWorld && !b->kinematic && b->body->isActive()) movers_.Update(b->body.get());
  }
}

void PhysicsWorld::RebuildGridIfStale() {
  if (!grid_.Stale()) return;
  std::vector<ColliderState*> statics;
  std::vector<btVector3> lo, hi;
  for (auto& s : colliders_) {
    if (s->entry.kind != Entry::kStatic || !s->inWorld || !s->object) continue;
    btVector3 a, b;
    s->shape->getAabb(s->object->getWorldTransform(), a, b);
    statics.push_back(s.get());
    lo.push_back(a);
    hi.push_back(b);
  }
  grid_.Build(statics, lo, hi);
}

void PhysicsWorld::Attach(ColliderState& s, BodyState* body) {
  s.attached = true;
  s.body = body;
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
    body->structureDirty = true;  // the trigger's place in the body is set by the rebuild
    return;
  }
  if (s.desc.kind == ShapeKind::Mesh && !body->rb->isKinematic) {
    Report(*s.collider, "attachedRigidbody",
           "a triangle mesh cannot move with the non-kinematic Rigidbody on " + body->rb->object().Path() +
               "; the collider is left out of the world");
    return;
  }
  body->children.push_back(&s);
  body->structureDirty = true;
  RemoveBodyFromWorld(*body);
}

void PhysicsWorld::Detach(ColliderState& s) {
  if (s.body) {
    BodyState* b = s.body;
    auto& kids = b->children;
    if (std::find(kids.begin(), kids.end(), &s) != kids.end()) {
      RemoveBodyFromWorld(*b);  // before the child's shape can go
      kids.erase(std::remove(kids.begin(), kids.end(), &s), kids.end());
      b->structureDirty = true;
    }
    auto& trig = b->triggers;
    trig.erase(std::remove(trig.begin(), trig.end(), &s), trig.end());
  }
  RemoveOwnObject(s);
  // The own object refers to the shape that Place is about to replace, and a collider that comes
  // back as a body child (a trigger made solid) must not keep it: the pose sync would move it.
  if (s.object && !s.object->getBroadphaseHandle()) s.object.reset();
  s.body = nullptr;
  s.childIndex = -1;
  s.inWorld = false;
  s.attached = false;
}

void PhysicsWorld::RemoveBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  btVector3 lo, hi;
  b.body->getAabb(lo, hi);
  world_->removeRigidBody(b.body.get());
  RemoveMover(b.body.get());
  b.inWorld = false;
  for (ColliderState* c : b.children) c->inWorld = false;
  for (ColliderState* t : b.triggers) RemoveOwnObject(*t);
  WakeAround(lo, hi);
  b.structureDirty = true;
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
  world_->addRigidBody(b.body.get(), kAllGroups, kAllGroups);
  // A body whose colliders share one layer (a crate, a car) sits with that layer's colliders, so
  // that queries blind to the layer skip it; one with mixed layers goes in the shared tree. A body
  // with no solid collider (a bullet is a body with a trigger) has nothing a query could hit.
  if (!b.children.empty()) {
    MoverTree::Group group{b.children.front()->layer, false, false};
    for (const ColliderState* c : b.children) group.body |= c->layer != group.layer;
    AddMover(b.body.get(), group);
  }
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
    for (auto& c : colliders_) {
      if (c->body != &b) continue;
      Detach(*c);
      toPlace_.push_back(c.get());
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
  if (layerChanged) ReAdd(b.body.get());
}

void PhysicsWorld::ReAdd(btCollisionObject* object) {
  if (auto* rb = btRigidBody::upcast(object)) {
    world_->removeRigidBody(rb);
    world_->addRigidBody(rb, kAllGroups, kAllGroups);
  } else {
    world_->removeCollisionObject(object);
    world_->addCollisionObject(object, kAllGroups, kAllGroups);
  }
}

void PhysicsWorld::WakeAround(const btVector3& lo, const btVector3& hi) {
  WakeCallback cb;
  broadphase_->aabbTest(lo - btVector3(0.05f, 0.05f, 0.05f), hi + btVector3(0.05f, 0.05f, 0.05f), cb);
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

void PhysicsWorld::Sync() {
  // A parent changed somewhere: a collider may belong to another body now.
  if (Transform::hierarchyVersion() != hierarchySeen_) dirty_ = true;
  if (!dirty_ && !bodiesPending_ && toPlace_.empty()) return;
  // Placing may list a collider again for the next sync, so work from the list taken out.
  std::vector<ColliderState*> place;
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
  bodiesPending_ = !toPlace_.empty();
  for (auto& b : bodies_) {
    if (b->structureDirty || !b->inWorld) RebuildBody(*b);
  }
  // Wheels find their body; a body whose wheel set changed rebuilds its vehicle.
  for (auto& w : wheels_) {
    Rigidbody* rb = w->wheel->object().GetComponentInParent<Rigidbody>();
    while (rb && !rb->enabled()) rb = rb->object().parent() ? rb->object().parent()->GetComponentInParent<Rigidbody>() : nullptr;
    BodyState* desired = rb ? rb->state_ : nullptr;
    WheelKey key = WheelKeyOf(*w->wheel);
    if (desired != w->body || !(key == w->key)) {
      if (w->body) w->body->vehicleDirty = true;
      if (desired) desired->vehicleDirty = true;
      w->body = desired;
      w->key = key;
    }
  }
  for (auto& b : bodies_) {
    if (b->vehicleDirty) RebuildVehicle(*b);
  }
}

void PhysicsWorld::SyncAll() {
  // Fields written directly since the last look.
  for (auto& s : colliders_) {
    if (!(KeyOf(*s->collider) == s->key)) toPlace_.push_back(s.get());
    if (s->character && s->inWorld) {
      bool detect = static_cast<CharacterController*>(s->collider)->detectCollisions;
      if (detect != s->entry.detect) {
        s->entry.detect = detect;
        ReAdd(s->object.get());
      }
    }
  }
  for (auto& w : wheels_) {
    if (!(WheelKeyOf(*w->wheel) == w->key)) bodiesPending_ = true;
  }
  for (auto& b : bodies_) ApplyBodySettings(*b, false);
  Sync();
  SyncPoses(lastStep_, false);
}

// ---- poses --------------------------------------------------------------------------------------

uint64_t PhysicsWorld::ChainKey(const Transform& t, const Transform* stop) const {
  uint64_t h = 0;
  for (const Transform* p = &t; p && p != stop; p = p->parent()) {
    h = Mix(h, reinterpret_cast<uintptr_t>(p));
    h = Mix(h, p->version());
  }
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

void PhysicsWorld::SyncPoses(float step, bool afterMove) {
  (void)afterMove;
  for (auto& sp : colliders_) {
    ColliderState& s = *sp;
    if (!s.inWorld || !s.object || s.entry.kind == Entry::kAttachedTrigger) continue;
    uint64_t key = ChainKey(s.collider->transform(), nullptr);
    if (key == s.poseKey) continue;
    s.poseKey = key;
    btTransform t;
    if (!ColliderWorldPose(s, t)) continue;
    btVector3 lo, hi;
    s.shape->getAabb(s.object->getWorldTransform(), lo, hi);
    s.object->setWorldTransform(t);
    s.object->setInterpolationWorldTransform(t);
    Moved(s.object.get());
    if (s.entry.kind == Entry::kStatic) {
      WakeAround(lo, hi);
      s.shape->getAabb(t, lo, hi);
      WakeAround(lo, hi);
      grid_.Insert(&s, lo, hi);
    }
  }
  for (auto& bp : bodies_) {
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    Transform& t = b.rb->transform();
    // A collider that moved within the body: rebuild the body's shape.
    for (ColliderState* c : b.children) {
      if (ChainKey(c->collider->transform(), &t) != c->poseKey) b.structureDirty = true;
    }
    for (ColliderState* c : b.triggers) {
      if (ChainKey(c->collider->transform(), &t) != c->poseKey) b.structureDirty = true;
    }
    if (b.structureDirty) {
      RebuildBody(b);
      if (!b.inWorld) continue;
    }
    uint64_t key = ChainKey(t, nullptr);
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
      if (moved) Moved(b.body.get());  // queries before the next step see it where it went
      btVector3 lin, ang;
      btTransformUtil::calculateVelocity(b.body->getInterpolationWorldTransform(), target, step, lin, ang);
      b.kinematicVelocity = FromBt(lin);
      b.kinematicAngular = FromBt(ang) * kRad2Deg;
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
      Moved(b.body.get());
    }
    UpdateAttachedTriggers(b);
  }
}

void PhysicsWorld::UpdateAttachedTriggers(BodyState& b) {
  for (ColliderState* c : b.triggers) {
    if (!c->inWorld) continue;
    btTransform w = b.body->getWorldTransform() * c->localToBody;
    c->object->setWorldTransform(w);
    c->object->setInterpolationWorldTransform(w);
    Moved(c->object.get());
  }
}

void PhysicsWorld::ApplyForces(float step) {
  for (auto& bp : bodies_) {
    BodyState& b = *bp;
    if (!b.inWorld || b.kinematic) {
      b.force = {};
      b.torque = {};
      continue;
    }
    if (b.force.SqrLength() > 0 || b.torque.SqrLength() > 0) {
      b.body->activate(true);
      b.body->applyCentralImpulse(ToBt(b.force * step));
      b.body->applyTorqueImpulse(ToBt(b.torque * step));
    }
    b.force = {};
    b.torque = {};
  }
}

void PhysicsWorld::WriteBack() {
  for (auto& bp : bodies_) {
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    Transform& t = b.rb->transform();
    if (b.kinematic) {
      if (b.movePosition || b.moveRotation) {
        btTransform obj = b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b.com));
        t.SetPositionAndRotation(FromBt(obj.getOrigin()), FromBt(obj.getRotation()));
        b.movePosition.reset();
        b.moveRotation.reset();
        b.poseKey = ChainKey(t, nullptr);
      }
      UpdateAttachedTriggers(b);
      continue;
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
    b.poseKey = ChainKey(t, nullptr);
    Moved(&body);  // queries between steps see where the body went
    UpdateAttachedTriggers(b);
  }
}

// ---- the step -----------------------------------------------------------------------------------

void PhysicsWorld::PollInput(float) { events_.SetPhase(ContactEvents::Phase::Early); }
void PhysicsWorld::Render() { events_.SetPhase(ContactEvents::Phase::Between); }

void PhysicsWorld::FixedStep(float step) {
  if (!(step > 0)) return;
  lastStep_ = step;
  SyncAll();
  ApplyForces(step);
  for (auto& b : bodies_) {
    b->velocityBeforeStep = b->kinematic ? b->kinematicVelocity : FromBt(b->body->getLinearVelocity());
  }
  int n = VehicleSubsteps();
  float dt = step / static_cast<float>(n);
  for (auto& b : bodies_) {
    b->body->setDamping(DampingFor(b->rb->drag, dt), DampingFor(b->rb->angularDrag, dt));
  }
  UpdateVehicles(dt);
  for (int i = 0; i < n; ++i) {
    // Wheels push before the step integrates (so that a car at rest reads no speed).
    for (auto& b : bodies_) {
      if (b->vehicle && b->inWorld) b->vehicle->vehicle->updateVehicle(dt);
    }
    world_->stepSimulation(dt, 0, dt);
    BodiesMoved();  // wheel rays of the next sub-step see where the bodies went
  }
  WriteBack();
  events_.CollectAndDeliver(*dispatcher_);
  events_.DrainPendingExits();
}

void PhysicsWorld::EndOfFrame() {
  events_.DrainPendingExits();
  events_.SetPhase(ContactEvents::Phase::Late);
}

void PhysicsWorld::SceneUnloading() { events_.Reset(true); }

void PhysicsWorld::SceneLoaded(const nlohmann::json& scene) {
  events_.Reset(false);
  const PhysicsSettings settings = ReadPhysicsSettings(scene);
  SetGravity(settings.gravity);
  if (rules_.SetLayerTable(settings.ignoreLayers)) RefilterAll();
}

void PhysicsWorld::RefilterAll() {
  for (auto& s : colliders_) {
    if (s->object && s->inWorld) ReAdd(s->object.get());
  }
  for (auto& b : bodies_) {
    if (b->inWorld) ReAdd(b->body.get());
  }
}

void PhysicsWorld::SetGravity(Vec3 g) {
  if (!Finite(g)) {
    log::Error("Physics: gravity: " + Format(g) + " is not finite; keeping " + Format(gravity_));
    return;
  }
  gravity_ = g;
  world_->setGravity(ToBt(g));
  for (auto& b : bodies_) {
    ApplyGravity(*b);
    if (b->inWorld && !b->kinematic) b->body->activate(true);
  }
}

btCollisionObject* PhysicsWorld::ObjectOf(ColliderState& s) const {
  if (s.object && s.inWorld) return s.object.get();
  if (s.body && s.inWorld && s.body->inWorld) return s.body->body.get();
  return nullptr;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (!rules_.SetIgnored(a, b, ignore)) return;
  Sync();
  btCollisionObject* oa = a.state_ ? ObjectOf(*a.state_) : nullptr;
  btCollisionObject* ob = b.state_ ? ObjectOf(*b.state_) : nullptr;
  if (!oa || !ob) return;
  if (ignore) {
    world_->getPairCache()->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), dispatcher_.get());
  } else {
    ReAdd(oa);  // the broadphase finds the pair again
  }
}

void PhysicsWorld::IgnoreLayers(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) {
    log::Error("Physics: IgnoreLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
               " must be 0..31");
    return;
  }
  if (rules_.SetLayersIgnored(a, b, ignore)) RefilterAll();
}

ColliderState* ColliderOf(const btCollisionObject* object, int index) {
  Entry* e = EntryOf(object);
  if (!e) return nullptr;
  if (e->kind == Entry::kBody) {
    const auto& kids = e->body->children;
    if (index >= 0 && index < static_cast<int>(kids.size())) return kids[index];
    return kids.size() == 1 ? kids[0] : nullptr;
  }
  return e->collider;
}

// ---- component services -------------------------------------------------------------------------

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) {
  Sync();
  if (c.state_) return c.state_->body ? c.state_->body->rb : nullptr;
  return FindAttachedBody(c);
}

Bounds PhysicsWorld::ColliderBounds(const Collider& c) {
  Sync();
  ColliderState* s = c.state_;
  if (!s || !s->shape) return {c.transform().position(), {}};
  btTransform t;
  if (s->object && s->inWorld) {
    t = s->object->getWorldTransform();
  } else if (!ColliderWorldPose(*s, t)) {
    return {c.transform().position(), {}};
  }
  btVector3 lo, hi;
  s->shape->getAabb(t, lo, hi);
  return {FromBt((lo + hi) * 0.5f), FromBt((hi - lo) * 0.5f)};
}

Vec3 PhysicsWorld::ClosestPoint(const Collider& c, Vec3 point) {
  Sync();
  if (!Finite(point)) return point;
  if (c.state_ && c.state_->shape) return ClosestPointOn(*c.state_, point);
  ColliderState loose;  // not in the world: the shape where its transform puts it
  loose.collider = const_cast<Collider*>(&c);
  loose.desc = DescribeShape(c, c.transform().lossyScale(), false);
  if (loose.desc.kind == ShapeKind::Mesh) {
    for (const auto& v : loose.desc.vertices) loose.meshVertices.push_back(ToBt(v));
    loose.meshIndices = loose.desc.indices;
  }
  Vec3 p;
  Quat q;
  ShapeWorldPose(c, loose.desc, p, q);
  if (!Finite(p) || !Finite(q)) return point;
  return ClosestPointOn(loose, point);
}

void PhysicsWorld::WakeBody(BodyState& b) {
  if (b.inWorld && !b.kinematic) b.body->activate(true);
}

}  // namespace engine::physics_detail
