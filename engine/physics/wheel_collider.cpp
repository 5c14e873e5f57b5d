/*
 * Connects a wheel component to the current physics world, which does the simulating and answers
 * the queries. Without a world, pose comes from the transform and the other queries give false,
 * zero or null.
 */
#include "engine/physics/wheel_collider.h"

#include "engine/core/scene_data.h"
#include "engine/physics/detail/world.h"

namespace engine {

using physics_detail::PhysicsWorld;

// Names the parts of the nested spring, which the registration below lists as one field,
// suspensionSpring.
void JointSpring::Describe(RecordBuilder<JointSpring>& b) {
  b.Field("spring", &JointSpring::spring).Field("damper", &JointSpring::damper).Field("targetPosition", &JointSpring::targetPosition);
}

void WheelCollider::OnEnable() {
  if (auto* w = PhysicsWorld::Current()) w->AddWheel(*this);
}

void WheelCollider::OnDisable() {
  if (auto* w = PhysicsWorld::Current()) w->RemoveWheel(*this);
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  if (auto* w = PhysicsWorld::Current()) {
    w->WheelPose(*this, position, rotation);
  } else {
    // The mount point itself, with no suspension travel, steering or spin.
    position = transform().TransformPoint(center);
    rotation = transform().rotation();
  }
}

bool WheelCollider::isGrounded() const {
  auto* w = PhysicsWorld::Current();
  return w && w->WheelGrounded(*this);
}

float WheelCollider::rpm() const {
  auto* w = PhysicsWorld::Current();
  return w ? w->WheelRpm(*this) : 0;
}

void WheelCollider::ConfigureVehicleSubsteps(float criticalSpeed, int stepsBelow, int stepsAbove) {
  if (auto* w = PhysicsWorld::Current()) w->ConfigureSubsteps(*this, criticalSpeed, stepsBelow, stepsAbove);
}

Rigidbody* WheelCollider::attachedRigidbody() const {
  auto* w = PhysicsWorld::Current();
  if (!w) return nullptr;
  // Lets a wheel that was just enabled join its body before the link is read.
  w->Sync();
  // Both links may be null: state_ without a wheel record, body when the wheel has joined none.
  return state_ && state_->body ? state_->body->rb : nullptr;
}

}  // namespace engine

using engine::WheelCollider;

// Driving inputs are registered beside the suspension fields, so scene data can preset them.
KORVATH_REGISTER(WheelCollider) {
  t.Field("radius", &WheelCollider::radius)
      .Field("suspensionDistance", &WheelCollider::suspensionDistance)
      .Field("suspensionSpring", &WheelCollider::suspensionSpring)
      .Field("center", &WheelCollider::center)
      .Field("mass", &WheelCollider::mass)
      .Field("friction", &WheelCollider::friction)
      .Field("motorTorque", &WheelCollider::motorTorque)
      .Field("brakeTorque", &WheelCollider::brakeTorque)
      .Field("steerAngle", &WheelCollider::steerAngle);
}
