#pragma once
// Shared by the car, grenade and helicopter tests: a flat yard with the real engine parts (physics,
// the character mover, the animator running data/anim/player.json), the game manager, the real
// player carrying one gun and grenades, the follow camera, an input controller whose car axes, use request and
// aim target the test writes, and whatever the test adds (cars from the library templates, walls,
// soldiers).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/physics/wheel_collider.h"
#include "game/flow/game_manager.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/wheel_drive.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/test_input.h"

namespace Korvath::vehicle_test {

/// An input controller that reads no device and casts no ray; the test sets its state.
class VehicleTestInput : public korvath_test::TestInput {
  KORVATH_COMPONENT(VehicleTestInput)
 public:
  void PlayerGetInCar() override { ++getIns; }
  void PlayerGetOutCar() override { ++getOuts; }

  /// Throttle (+1 forward, -1 reverse), steering (+1 right) and the brake button.
  void Drive(float throttle, float steer, bool brake = false) {
    verticalCarMovementVar = throttle;
    horizontalCarMovementVar = steer;
    isBrakePressed = brake;
  }
  void AimAt(engine::SceneObject* target) {
    hitObject = target;
    hitObjectTag = target ? target->tag() : std::string();
    hitObjectName = target ? target->name() : std::string();
    fireShootAt = target ? target->transform().position() : engine::Vec3{};
  }
  void PressUse() { isUsePressed = true; }
  /// The grenade button: pressed (take one in hand) and released (throw it).
  void TakeGrenade() { isGrenadeThrowingStart = true; }
  void ThrowGrenade() { isGrenadeThrow = true; }
  bool usePending() const { return isUsePressed; }

  int getIns = 0;
  int getOuts = 0;
};

/// The yard's JSON with `extra` (more root objects, each preceded by a comma) and the player at
/// `playerAt`.
std::string YardScene(const std::string& extra, engine::Vec3 playerAt = {0, 0.05f, 0});

/// A car placement from a library template ("Car_Sedan", "Car_Hatchback", "Car_Jeep"), preceded
/// by a comma, with `more` object keys (each preceded by a comma).
std::string CarAt(const std::string& name, const std::string& templ, engine::Vec3 at, float yaw = 0,
                  const std::string& more = "");

class VehicleTest : public korvath_test::GameSceneTest {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;
  void SetUp() override;

  /// Loads the yard and runs one frame so that every first-frame hook has run.
  void LoadYard(const std::string& extra, engine::Vec3 playerAt = {0, 0.05f, 0});
  void Step(int n = 1) { Frames(n, kFrame); }
  void Seconds(double s) { Run(s, kFrame); }

  /// True when some log line (info or error) contains `part`.
  bool Logged(const std::string& part) const { return log_->ContainsAny(part); }
  /// The whole log, for failure messages.
  std::string LogText() const;

  Vehicle* Car(const std::string& name) { return Get<Vehicle>(name); }
  engine::Rigidbody* Body(const std::string& name) { return Get<engine::Rigidbody>(name); }
  /// Speed along the car's own forward axis, m/s.
  float ForwardSpeed(const std::string& name);
  /// The car's heading, degrees to the right of +z.
  float Heading(const std::string& name);
  /// Puts the player in `name` without walking there: aims at the car and gets in.
  void SitIn(const std::string& name);

  PlayerBehaviour* player = nullptr;
  VehicleTestInput* input = nullptr;
  GameManager* manager = nullptr;
};

}  // namespace Korvath::vehicle_test
