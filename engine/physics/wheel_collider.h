#pragma once
// A wheel of a car: a ray-cast wheel with a spring-damper suspension on the nearest Rigidbody in
// its parents (the car's body). The wheel's mount point is its object's position plus `center`;
// the wheel hangs below it along the body's down axis by up to `suspensionDistance`. The car
// drives along the body's +z; motor and brake act along the ground, steering turns the wheel about
// the body's up axis (positive: to the right).
//
// motorTorque, brakeTorque and steerAngle are read at every physics step. The suspension fields
// are read when the wheel joins its body, and again when they change.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
struct WheelState;
class PhysicsWorld;
}  // namespace physics_detail

/// A spring: force = spring × compression − damper × compression speed.
struct JointSpring {
  float spring = 35000;        // newtons per metre
  float damper = 4500;         // newton seconds per metre
  float targetPosition = 0.5f; // 0..1 of suspensionDistance: where the loaded wheel rests (0 = fully out)
  static void Describe(RecordBuilder<JointSpring>& b);
  bool operator==(const JointSpring&) const = default;
};

class WheelCollider : public Component {
  KORVATH_COMPONENT(WheelCollider)
 public:
  // Scene fields.
  float radius = 0.5f;              // metres
  float suspensionDistance = 0.3f;  // metres of suspension travel
  JointSpring suspensionSpring;
  Vec3 center;                      // mount point in the object's local space
  /// Kilograms. Kept for scene data; the ray-cast wheel model treats wheels as massless.
  float mass = 20;
  /// Grip: the friction coefficient between tyre and ground.
  float friction = 1.5f;

  // Driving inputs, read at every physics step.
  float motorTorque = 0;  // newton metres; positive drives forward
  float brakeTorque = 0;  // newton metres, >= 0; a braked wheel gets no motor torque
  float steerAngle = 0;   // degrees; positive turns right

  /// World position and rotation of the simulated wheel (suspension, steering and spin included).
  /// Without a body the wheel's own object pose.
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  /// True when the wheel touched the ground in the last step.
  bool isGrounded() const;
  /// Revolutions per minute of the wheel (positive rolling forward).
  float rpm() const;
  /// Physics sub-steps for the wheel's body: `stepsBelow` while its speed is under `criticalSpeed`
  /// (m/s), `stepsAbove` otherwise. Each step is then simulated in that many equal parts (1..16).
  void ConfigureVehicleSubsteps(float criticalSpeed, int stepsBelow, int stepsAbove);
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics_detail::PhysicsWorld;
  physics_detail::WheelState* state_ = nullptr;
};

}  // namespace engine
