#pragma once
// Rigidbody: makes the colliders on its object and its children (down to the next Rigidbody) one
// simulated body. Dynamic bodies are moved by the physics step and write their pose back to the
// transform after each step; kinematic bodies follow their transform (or MovePosition /
// MoveRotation) and push dynamic bodies without being pushed.
//
// Moving the transform of a body from code teleports it at the next step. Forces added with
// ForceMode::Force or Acceleration act over the next physics step; impulses and velocity changes
// act at once. Non-finite input (forces, positions, velocities, masses) is logged, naming the
// component, its object and the field, and ignored.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflection.h"
#include "engine/core/scene_data.h"

namespace engine {

namespace physics_detail {
struct BodyState;
class PhysicsWorld;
}  // namespace physics_detail

enum class ForceMode {
  Force = 0,           // newtons, applied over the next step (mass matters)
  Acceleration = 1,    // m/s², applied over the next step (mass ignored)
  Impulse = 2,         // newton seconds, at once (mass matters)
  VelocityChange = 3,  // m/s, at once (mass ignored)
};

/// Axes a body may not move along or turn about. Bits; scene data: a list of names or a number.
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints c) {
  return (static_cast<int>(set) & static_cast<int>(c)) == static_cast<int>(c);
}

template <>
struct EnumNames<RigidbodyConstraints> {
  static const std::vector<std::pair<const char*, RigidbodyConstraints>>& list();
  static constexpr bool flags = true;
};

class Rigidbody : public Component {
  KORVATH_COMPONENT(Rigidbody)
 public:
  // Scene fields. Written directly they take effect at the next step; the setters act at once.
  float mass = 1;              // kilograms, > 0
  float drag = 0;              // linear damping per second, >= 0
  float angularDrag = 0.05f;   // angular damping per second, >= 0
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  void SetMass(float kg);
  void SetDrag(float d);
  void SetAngularDrag(float d);
  void SetUseGravity(bool g);
  void SetIsKinematic(bool k);
  void SetConstraints(RigidbodyConstraints c);
  /// Shorthand for the three FreezeRotation bits.
  bool freezeRotation() const { return HasConstraint(constraints, RigidbodyConstraints::FreezeRotation); }
  void SetFreezeRotation(bool freeze);

  /// Linear velocity, m/s. For a kinematic body: its movement over the last step.
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  /// Angular velocity, degrees per second about each world axis.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 v);

  /// The body's pose as the physics sees it (the transform's pose once synchronised).
  Vec3 position() const;
  Quat rotation() const;
  /// World position of the centre of mass (the volume-weighted centre of its colliders).
  Vec3 worldCenterOfMass() const;

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Torque about the world axes, newton metres (or its impulse / change, by mode).
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// A force at a world point: it also turns the body about its centre of mass.
  void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
  /// A push away from `position`, of strength `force` falling off linearly from full at the centre
  /// to zero at `radius` (radius 0: full strength at any distance). The distance is measured to the
  /// nearest point of the body's colliders and the push is applied there; the direction runs from
  /// the centre, lowered by `upwardsModifier` metres, to the body's centre of mass.
  void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  /// Kinematic bodies: move to this pose during the next step (pushing dynamic bodies on the way).
  /// Dynamic bodies: teleport there at the next step.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics_detail::PhysicsWorld;
  bool Check(const char* field, Vec3 v) const;
  bool Check(const char* field, float v) const;
  /// The body's record once the world caught up with registrations; null when not simulated.
  physics_detail::BodyState* Ready(physics_detail::PhysicsWorld*& world) const;
  physics_detail::BodyState* state_ = nullptr;  // owned by the world; null while not registered
};

}  // namespace engine
