/*
 * Carries a component's settings and commands to its simulated Bullet body. Fields live on the
 * component, the running state in the world's BodyState record. Most setters store a checked value
 * and, if a record exists, pass it on through ApplyBodySettings; motion calls go through Ready,
 * which syncs the world and gives null when nothing is simulated, so they then do nothing or fall
 * back to a default or the transform. Force and Acceleration gather in the record, while Impulse
 * and VelocityChange alter the Bullet body directly.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/scene_object.h"
#include "engine/physics/detail/shape.h"
#include "engine/physics/detail/world.h"
#include "engine/physics/collider.h"

namespace engine {

const std::vector<std::pair<const char*, RigidbodyConstraints>>& EnumNames<RigidbodyConstraints>::list() {
  // Built on first call, so registration code running during static initialisation can use it. The
  // last three names are unions of the single bits, e.g. FreezePosition 14 = 2 + 4 + 8.
  static const std::vector<std::pair<const char*, RigidbodyConstraints>> names = {
      {"None", RigidbodyConstraints::None},
      {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
      {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
      {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
      {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
      {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
      {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
      {"FreezePosition", RigidbodyConstraints::FreezePosition},
      {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
      {"FreezeAll", RigidbodyConstraints::FreezeAll}};
  return names;
}

using physics_detail::BodyState;
using physics_detail::FromBt;
using physics_detail::PhysicsWorld;
using physics_detail::ToBt;

BodyState* Rigidbody::Ready(PhysicsWorld*& world) const {
  world = PhysicsWorld::Current();
  if (!world || !state_) return nullptr;
  world->Sync();
  // Looked at after Sync, since a body waiting to be built enters the world there; testing inWorld
  // earlier would give null for one that was just enabled.
  BodyState* b = state_;
  return b && b->inWorld ? b : nullptr;
}

void Rigidbody::OnEnable() {
  if (auto* w = PhysicsWorld::Current()) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (auto* w = PhysicsWorld::Current()) w->RemoveBody(*this);
}

// On false the caller returns before storing or applying anything, so the previous value stays in
// force.
bool Rigidbody::Check(const char* field, Vec3 v) const {
  if (physics_detail::Finite(v)) return true;
  physics_detail::Report(*this, field, physics_detail::Format(v) + " is not finite; ignored");
  return false;
}

bool Rigidbody::Check(const char* field, float v) const {
  if (physics_detail::Finite(v)) return true;
  physics_detail::Report(*this, field, std::to_string(v) + " is not finite; ignored");
  return false;
}

void Rigidbody::SetMass(float kg) {
  // Has to precede the sign test: NaN <= 0 is false, so NaN would pass as a mass.
  if (!Check("mass", kg)) return;
  if (kg <= 0) {
    physics_detail::Report(*this, "mass", std::to_string(kg) + " is not a positive mass; ignored");
    return;
  }
  mass = kg;
  // The record is owned by the world, so a non-null state_ implies a current world and Current()
  // is used without a test.
  if (state_) PhysicsWorld::Current()->ApplyBodySettings(*state_, false);
}

void Rigidbody::SetDrag(float d) {
  if (!Check("drag", d)) return;
  drag = d;
}

void Rigidbody::SetAngularDrag(float d) {
  if (!Check("angularDrag", d)) return;
  angularDrag = d;
}

void Rigidbody::SetUseGravity(bool g) {
  useGravity = g;
  if (state_) PhysicsWorld::Current()->ApplyBodySettings(*state_, false);
}

void Rigidbody::SetIsKinematic(bool k) {
  isKinematic = k;
  if (state_) {
    auto* w = PhysicsWorld::Current();
    // A switch takes the body out of the world, to be built again at once; setting what the body
    // already is (a bullet's Start) leaves nothing waiting on it, and nothing is synced for it.
    const bool switched = state_->kinematic != k;
    w->ApplyBodySettings(*state_, false);
    if (switched) w->Sync();
  }
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  constraints = c;
  if (state_) PhysicsWorld::Current()->ApplyBodySettings(*state_, false);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  // Clears the three rotation bits first and leaves position bits alone. With constraints 18
  // (position X, rotation X), freezing gives 2 | 112 = 114 and unfreezing gives 2, so a single
  // frozen axis is released too.
  int bits = static_cast<int>(constraints) & ~static_cast<int>(RigidbodyConstraints::FreezeRotation);
  if (freeze) bits |= static_cast<int>(RigidbodyConstraints::FreezeRotation);
  SetConstraints(static_cast<RigidbodyConstraints>(bits));
}

Vec3 Rigidbody::velocity() const {
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b) return {};
  return b->kinematic ? b->kinematicVelocity : FromBt(b->body->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (!Check("velocity", v)) return;
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b || b->kinematic) return;
  b->body->setLinearVelocity(ToBt(v));
  // Setting a velocity does not wake a Bullet body, and a sleeping one is not moved by the step.
  b->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b) return {};
  // Bullet works in radians per second, hence the factor; the kinematic value is returned unscaled
  // and so must already be in degrees.
  return b->kinematic ? physics_detail::KinematicTurn(*b) : FromBt(b->body->getAngularVelocity()) * kRad2Deg;
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
  if (!Check("angularVelocity", v)) return;
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b || b->kinematic) return;
  b->body->setAngularVelocity(ToBt(v * kDeg2Rad));
  b->body->activate(true);
}

Vec3 Rigidbody::position() const {
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b) return transform().position();
  // Bullet's body origin is the centre of mass, so the offset is undone in the body's own frame.
  // With the centre at (0, 5, 0), com (0, 1, 0) and a quarter turn about z, the result is (1, 5,
  // 0).
  btTransform t = b->body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b->com));
  return FromBt(t.getOrigin());
}

Quat Rigidbody::rotation() const {
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b) return transform().rotation();
  return FromBt(b->body->getWorldTransform().getRotation());
}

Vec3 Rigidbody::worldCenterOfMass() const {
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b) return transform().position();
  return FromBt(b->body->getWorldTransform().getOrigin());
}

// For an unconstrained body of mass 2 and an input of 10: Force gathers 10 N, Acceleration 20 N,
// Impulse adds 5 m/s, VelocityChange applies an impulse of 20 and so adds 10 m/s.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!Check("AddForce", force)) return;
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b || b->kinematic) return;
  switch (mode) {
    case ForceMode::Force: b->force += force; break;
    case ForceMode::Acceleration: b->force += force * b->mass; break;
    case ForceMode::Impulse: b->body->applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: b->body->applyCentralImpulse(ToBt(force * b->mass)); break;
  }
  b->body->activate(true);
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!Check("AddTorque", torque)) return;
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b || b->kinematic) return;
  switch (mode) {
    case ForceMode::Force: b->torque += torque; break;
    // Inverting the inverse world inertia gives the inertia tensor; multiplying by it cancels the
    // body's resistance to turning. With inertia 4 about an axis, a request of 3 becomes a torque
    // of 12.
    case ForceMode::Acceleration: b->torque += FromBt(b->body->getInvInertiaTensorWorld().inverse() * ToBt(torque)); break;
    case ForceMode::Impulse: b->body->applyTorqueImpulse(ToBt(torque)); break;
    case ForceMode::VelocityChange:
      b->body->applyTorqueImpulse(b->body->getInvInertiaTensorWorld().inverse() * ToBt(torque));
      break;
  }
  b->body->activate(true);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
  if (!Check("AddForceAtPosition", force) || !Check("AddForceAtPosition", position)) return;
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b || b->kinematic) return;
  // Lever arm from the centre of mass. An arm of (1, 0, 0) with a force of (0, 10, 0) gives a
  // torque of (0, 0, 10).
  Vec3 r = position - FromBt(b->body->getWorldTransform().getOrigin());
  Vec3 f = force;
  // Cancels mass but not inertia, so the resulting turn still depends on the body's shape.
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f = f * b->mass;
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    b->force += f;
    b->torque += Cross(r, f);
  } else {
    b->body->applyImpulse(ToBt(f), ToBt(r));
  }
  b->body->activate(true);
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
  if (!Check("AddExplosionForce", force) || !Check("AddExplosionForce", position) ||
      !Check("AddExplosionForce", radius) || !Check("AddExplosionForce", upwardsModifier)) {
    return;
  }
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b || b->kinematic) return;
  // Distance to the nearest point of the body's colliders; the push acts there.
  Vec3 com = FromBt(b->body->getWorldTransform().getOrigin());
  Vec3 nearest = com;
  // Stays infinite when there are no child colliders or no finite distance; the centre of mass
  // then serves as both the distance and the push point, and the push causes no turn.
  float best = kInfinity;
  for (auto* child : b->children) {
    Vec3 p = w->ClosestPoint(*child->collider, position);
    float d = Distance(p, position);
    if (d < best) {
      best = d;
      nearest = p;
    }
  }
  float distance = std::isfinite(best) ? best : Distance(com, position);
  float falloff = 1;
  if (radius > 0) {
    if (distance > radius) return;
    // At radius 10 and distance 4 the falloff is 0.6, so a force of 500 pushes with 300.
    falloff = 1 - distance / radius;
  }
  // Lowering the centre tilts the push upwards: centre (0, 0, 0), com (3, 0, 0) and modifier 4
  // give (0.6, 0.8, 0).
  Vec3 dir = (com - (position - Vec3::Up() * upwardsModifier)).Normalized();
  // A centre lying on the centre of mass has no direction, so the push goes straight up.
  if (dir.SqrLength() == 0) dir = Vec3::Up();
  AddForceAtPosition(dir * (force * falloff), nearest, mode);
}

void Rigidbody::MovePosition(Vec3 p) {
  if (!Check("MovePosition", p)) return;
  // Tests the record rather than calling Ready, so a target can be stored before the body is in
  // the world. A later call overwrites it.
  if (state_) state_->movePosition = p;
}

void Rigidbody::MoveRotation(Quat q) {
  if (!physics_detail::Finite(q)) {
    physics_detail::Report(*this, "MoveRotation", "the rotation is not finite; ignored");
    return;
  }
  if (state_) state_->moveRotation = q.Normalized();
}

bool Rigidbody::IsSleeping() const {
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  return b && !b->kinematic && !b->body->isActive();
}

void Rigidbody::WakeUp() {
  PhysicsWorld* w;
  if (BodyState* b = Ready(w)) w->WakeBody(*b);
}

void Rigidbody::Sleep() {
  PhysicsWorld* w;
  BodyState* b = Ready(w);
  if (!b || b->kinematic || b->vehicle) return;
  // Zeroed first, or the body would resume its old motion when woken.
  b->body->setLinearVelocity(btVector3(0, 0, 0));
  b->body->setAngularVelocity(btVector3(0, 0, 0));
  b->body->setActivationState(ISLAND_SLEEPING);
}

}  // namespace engine

using engine::Rigidbody;

// Binds scene data names to the members; state_ is left out because it belongs to the running
// world.
KORVATH_REGISTER(Rigidbody) {
  t.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("constraints", &Rigidbody::constraints);
}
