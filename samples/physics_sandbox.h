#pragma once
// Components of the physics sandbox scene: a scripted car driver, a trigger logger and a walking
// character mover. They only drive the engine's physics and write what happens to the log.
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace Korvath {

/// Drives the car it sits on (a Rigidbody with WheelColliders below it) through a timed programme:
/// throttle straight, throttle while steering, throttle straight again, then brakes to a stop.
/// Logs the car's position, speed and heading every `logInterval` seconds.
class SandboxCarDriver : public engine::Component {
  KORVATH_COMPONENT(SandboxCarDriver)
 public:
  float motorTorque = 500;   // newton metres on the rear wheels while driving
  float brakeTorque = 30000; // newton metres on every wheel once braking
  float steerAngle = 25;     // degrees on the front wheels while turning
  float straightTime = 3;    // seconds of straight driving before the turn
  float turnTime = 2.5f;     // seconds of turning
  float runOutTime = 1.5f;   // seconds of straight driving after the turn
  float logInterval = 1;     // seconds between position lines

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  std::vector<engine::Ref<engine::WheelCollider>> wheels_;
  engine::Ref<engine::Rigidbody> body_;
  double started_ = 0;
  double nextLog_ = 0;
  double slowSince_ = 0;
  std::string Phase(double t) const;
};

/// Logs every trigger enter and exit of its object, and every collision it starts.
class SandboxContactLogger : public engine::Component {
  KORVATH_COMPONENT(SandboxContactLogger)
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
};

/// Walks its character mover along `direction` at `speed` with gravity, and logs where it stands
/// every `logInterval` seconds.
class SandboxWalker : public engine::Component {
  KORVATH_COMPONENT(SandboxWalker)
 public:
  engine::Vec3 direction{0, 0, 1};
  float speed = 2;           // metres per second
  float walkTime = 8;        // seconds, then it stands still
  float logInterval = 2;

  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::CharacterController> mover_;
  float fallSpeed_ = 0;
  double started_ = 0;
  double nextLog_ = 0;
};

}  // namespace Korvath
