// Wheels: one btRaycastVehicle per body that has wheel colliders below it, with our own ray caster
// (solid colliders only, never the car's own, by the layer rules).
#include "engine/physics/detail/world.h"
#include <cstring>

#include "engine/platform/log.h"

namespace engine::physics_detail {

namespace {
constexpr float kRollingResistance = 0.015f;  // share of the wheel's load that resists free rolling
constexpr float kRollInfluence = 0.5f;        // how much side grip tips the body (1 = fully)
}  // namespace

// Bullet's vehicle reads a null return as a wheel in the air, and result is filled only on a hit.
// The fraction runs from 0 at `from` to 1 at `to`.
void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  btVector3 point, normal;
  float fraction = 1;
  const btCollisionObject* hit = world_.CastWheelRay(body_, from, to, point, normal, fraction);
  if (!hit) return nullptr;
  result.m_hitPointInWorld = point;
  result.m_hitNormalInWorld = normal;
  result.m_distFraction = fraction;
  return const_cast<btCollisionObject*>(hit);
}

// Compares bits rather than values, so a NaN equals an identical NaN, while 0 and -0 count as
// different.
bool WheelKey::operator==(const WheelKey& o) const { return std::memcmp(f, o.f, sizeof f) == 0; }

// Covers the wheel fields that RebuildVehicle bakes into Bullet's wheel. Steering, motor and brake
// are left out because UpdateVehicles reads them afresh each time.
WheelKey WheelKeyOf(const WheelCollider& w) {
  WheelKey k;
  float v[9] = {w.radius, w.suspensionDistance, w.suspensionSpring.spring, w.suspensionSpring.damper,
                w.suspensionSpring.targetPosition, w.center.x, w.center.y, w.center.z, w.friction};
  std::memcpy(k.f, v, sizeof v);
  return k;
}

// An index of -1 sends WheelPose, WheelGrounded and WheelRpm down their paths for a wheel without
// a vehicle. The wheel states are written through plain pointers, so they must still be alive
// here.
void PhysicsWorld::RemoveVehicle(BodyState& b) {
  if (!b.vehicle) return;
  for (WheelState* w : b.vehicle->wheels) w->index = -1;
  b.vehicle.reset();
}

// Tears down the old vehicle and builds a new one from the wheels that belong to this body. The
// dirty flag is cleared first, so a body that ends up with no vehicle counts as rebuilt too.
void PhysicsWorld::RebuildVehicle(BodyState& b) {
  b.vehicleDirty = false;
  RemoveVehicle(b);
  std::vector<WheelState*> wheels;
  for (auto& w : wheels_) {
    if (w->body == &b) wheels.push_back(w.get());
  }
  if (wheels.empty() || !b.inWorld || b.kinematic) return;
  // Ordering by serial makes Bullet's wheel indexes independent of the order of wheels_.
  std::sort(wheels.begin(), wheels.end(), [](auto* x, auto* y) { return x->serial < y->serial; });
  auto v = std::make_unique<VehicleState>();
  // Bullet's vehicle keeps only a plain pointer to the ray caster, so VehicleState owns both.
  v->raycaster = std::make_unique<WheelRaycaster>(*this, b);
  btRaycastVehicle::btVehicleTuning tuning;
  v->vehicle = std::make_unique<btRaycastVehicle>(tuning, b.body.get(), v->raycaster.get());
  v->vehicle->setCoordinateSystem(0, 1, 2);  // right x, up y, forward z
  // A body with a vehicle is kept from falling asleep, even when it stands still.
  b.body->forceActivationState(DISABLE_DEACTIVATION);
  btTransform chassisInv = b.body->getWorldTransform().inverse();
  // Weight shared equally, wherever the wheels sit: 1200 kg under 9.81 on four wheels gives 2943 N
  // each.
  const float loadPerWheel = b.mass * gravity_.Length() / static_cast<float>(wheels.size());
  for (WheelState* ws : wheels) {
    WheelCollider& w = *ws->wheel;
    // Usable values, each fix logged once (the field keeps the fixed value).
    auto fixPositive = [&w](const char* field, float& value, float fallback) {
      if (!Finite(value) || value <= 0) {
        Report(w, field, std::to_string(value) + " must be a positive number; using " + std::to_string(fallback));
        value = fallback;
      }
    };
    // Radius and spring are divisors further on, so zero is refused for them; a damper of zero is
    // allowed.
    fixPositive("radius", w.radius, 0.5f);
    fixPositive("suspensionDistance", w.suspensionDistance, 0.3f);
    fixPositive("suspensionSpring.spring", w.suspensionSpring.spring, 35000);
    fixPositive("friction", w.friction, 1.5f);
    if (!Finite(w.suspensionSpring.damper) || w.suspensionSpring.damper < 0) {
      Report(w, "suspensionSpring.damper", std::to_string(w.suspensionSpring.damper) + " must be >= 0; using 4500");
      w.suspensionSpring.damper = 4500;
    }
    if (!Finite(w.suspensionSpring.targetPosition) || w.suspensionSpring.targetPosition < 0 ||
        w.suspensionSpring.targetPosition > 1) {
      Report(w, "suspensionSpring.targetPosition",
             std::to_string(w.suspensionSpring.targetPosition) + " must be 0..1; using 0.5");
      w.suspensionSpring.targetPosition = 0.5f;
    }
    if (!Finite(w.center)) {
      Report(w, "center", Format(w.center) + " is not finite; using (0, 0, 0)");
      w.center = {};
    }
    // Taken after the fixes above, so the key matches the values the fields now hold.
    ws->key = WheelKeyOf(w);
    Vec3 mount = w.transform().TransformPoint(w.center);
    if (!Finite(mount)) mount = b.rb->transform().position();
    btVector3 connection = chassisInv * ToBt(mount);
    const float spring = w.suspensionSpring.spring;
    // Rest length such that the loaded wheel sits at targetPosition of its travel.
    float sag = loadPerWheel / spring;
    // With 0.3 of travel, a target of 0.5, a spring of 35000 and a load of 2943, sag is 0.084 and
    // rest 0.234, so the loaded wheel settles at 0.15. A spring of 5000 would sag 0.59, and the
    // clamp holds rest at 0.3.
    float rest = Clamp(w.suspensionDistance * (1 - w.suspensionSpring.targetPosition) + sag, 0.0f, w.suspensionDistance);
    // Suspension points down and the axle along -x; a wheel mounted ahead of the chassis origin
    // counts as a front wheel.
    btWheelInfo& info = v->vehicle->addWheel(connection, btVector3(0, -1, 0), btVector3(-1, 0, 0), rest, w.radius,
                                             tuning, connection.z() > 0);
    // Bullet's spring and damper act per unit of chassis mass.
    info.m_suspensionStiffness = spring / b.mass;
    info.m_wheelsDampingCompression = w.suspensionSpring.damper / b.mass;
    info.m_wheelsDampingRelaxation = w.suspensionSpring.damper / b.mass;
    info.m_maxSuspensionTravelCm = w.suspensionDistance * 100;
    // Caps the push of a hard landing at ten times the resting load, but never below 10000 N, so
    // light bodies keep enough support.
    info.m_maxSuspensionForce = std::max(loadPerWheel * 10, 1e4f);
    info.m_frictionSlip = w.friction;
    info.m_rollInfluence = kRollInfluence;
    // Bullet leaves the load unset until its first suspension pass, and the rolling resistance of
    // the first step reads it: an unset load is a random brake impulse that can fling the car.
    info.m_wheelsSuspensionForce = 0;
    ws->index = v->vehicle->getNumWheels() - 1;
    v->wheels.push_back(ws);
  }
  v->vehicle->resetSuspension();  // updated by FixedStep before each step, not as a world action
  b.vehicle = std::move(v);
}

// All cars share one world step, so the most demanding car sets the count. If one car asks for 12
// at its speed and another for 15, the result is 15; with no vehicles it is 1.
int PhysicsWorld::VehicleSubsteps() const {
  int n = 1;
  for (const auto& b : bodies_) {
    if (!b->vehicle) continue;
    float speed = FromBt(b->body->getLinearVelocity()).Length();
    n = std::max(n, speed < b->subCritical ? b->subBelow : b->subAbove);
  }
  return Clamp(n, 1, 16);
}

// Feeds the wheel inputs to Bullet. Here dt must be the length of the sub-step about to run:
// brakes are given as impulses, and WheelRpm divides by the stored value.
void PhysicsWorld::UpdateVehicles(float dt) {
  for (auto& bp : bodies_) {
    BodyState& b = *bp;
    if (!b.vehicle) continue;
    b.vehicle->substep = dt;
    btRaycastVehicle& v = *b.vehicle->vehicle;
    for (WheelState* ws : b.vehicle->wheels) {
      WheelCollider& w = *ws->wheel;
      int i = ws->index;
      if (!Finite(w.steerAngle)) {
        Report(w, "steerAngle", "is not finite; using 0");
        w.steerAngle = 0;
      }
      if (!Finite(w.motorTorque)) {
        Report(w, "motorTorque", "is not finite; using 0");
        w.motorTorque = 0;
      }
      if (!Finite(w.brakeTorque) || w.brakeTorque < 0) {
        Report(w, "brakeTorque", std::to_string(w.brakeTorque) + " must be a torque >= 0; using 0");
        w.brakeTorque = 0;
      }
      btWheelInfo& info = v.getWheelInfo(i);
      v.setSteeringValue(w.steerAngle * kDeg2Rad, i);
      if (w.brakeTorque > 0) {
        // A braked wheel: the brake caps the impulse that stops its rolling.
        v.applyEngineForce(0, i);
        // Torque over radius is a force, and times dt an impulse: 1500 / 0.5 * 0.02 = 60.
        v.setBrake(w.brakeTorque / w.radius * dt, i);
      } else {
        v.applyEngineForce(w.motorTorque / w.radius, i);
        // Uses the load from the latest suspension pass: 0.015 * 2943 * 0.02 gives about 0.88. It
        // takes effect only when the motor torque is zero.
        v.setBrake(kRollingResistance * info.m_wheelsSuspensionForce * dt, i);
      }
    }
  }
}

void PhysicsWorld::ConfigureSubsteps(const WheelCollider& w, float criticalSpeed, int below, int above) {
  if (!Finite(criticalSpeed) || criticalSpeed < 0 || below < 1 || above < 1) {
    Report(w, "ConfigureVehicleSubsteps",
           "needs a speed >= 0 and step counts >= 1 (got " + std::to_string(criticalSpeed) + ", " +
               std::to_string(below) + ", " + std::to_string(above) + "); ignored");
    return;
  }
  Sync();
  if (!w.state_ || !w.state_->body) return;
  BodyState& b = *w.state_->body;
  // These settings belong to the body, so a call through any of its wheels replaces them for the
  // whole car.
  b.subCritical = criticalSpeed;
  b.subBelow = std::min(below, 16);
  b.subAbove = std::min(above, 16);
}

void PhysicsWorld::WheelPose(const WheelCollider& w, Vec3& position, Quat& rotation) {
  Sync();
  const WheelState* ws = w.state_;
  if (!ws || !ws->body || !ws->body->vehicle || ws->index < 0) {
    position = w.transform().TransformPoint(w.center);
    rotation = w.transform().rotation();
    return;
  }
  const BodyState& b = *ws->body;
  const btWheelInfo& info = b.vehicle->vehicle->getWheelInfo(ws->index);
  const btTransform& chassis = b.body->getWorldTransform();
  // The wheel centre lies below its mount by the current suspension length, along the chassis's
  // own down direction.
  btVector3 hard = chassis * info.m_chassisConnectionPointCS;
  btVector3 down = chassis.getBasis() * info.m_wheelDirectionCS;
  position = FromBt(hard + down * info.m_raycastInfo.m_suspensionLength);
  Quat body = FromBt(chassis.getRotation());
  // Read from the right: the wheel spins about its axle, is then steered, and then follows the
  // chassis. Swapping the first two would make the steering axis turn with the wheel. The steer
  // angle comes from the field, so a new value shows before the next step.
  rotation = body * Quat::AngleAxis(w.steerAngle, Vec3::Up()) * Quat::AngleAxis(info.m_rotation * kRad2Deg, Vec3::Right());
}

// Answers from the last suspension ray cast and, unlike WheelPose, does not call Sync first.
bool PhysicsWorld::WheelGrounded(const WheelCollider& w) {
  const WheelState* ws = w.state_;
  if (!ws || !ws->body || !ws->body->vehicle || ws->index < 0) return false;
  return ws->body->vehicle->vehicle->getWheelInfo(ws->index).m_raycastInfo.m_isInContact;
}

float PhysicsWorld::WheelRpm(const WheelCollider& w) {
  const WheelState* ws = w.state_;
  if (!ws || !ws->body || !ws->body->vehicle || ws->index < 0) return 0;
  const VehicleState& v = *ws->body->vehicle;
  const btWheelInfo& info = v.vehicle->getWheelInfo(ws->index);
  if (v.substep <= 0) return 0;
  // The last sub-step's turn in radians becomes turns per minute: 0.2 rad in 0.02 s is 10 rad/s,
  // about 95.5 rpm.
  return info.m_deltaRotation / v.substep * 60.0f / (2 * kPi);
}

}  // namespace engine::physics_detail
