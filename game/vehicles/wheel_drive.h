#pragma once
// Drives a car through its wheel colliders. Every frame it turns the input controller's car axes
// into a steering angle for the front wheels, a motor torque for the driven wheels and a hand-brake
// torque for the rear wheels, and puts each visible wheel model where its simulated wheel is.
//
// A wheel is a front wheel when its object's local z (along the car) is above 0 and a rear wheel
// below 0; a wheel at exactly 0 is neither for steering and brake, and a front wheel for the motor.
// Only the car that the player sits in takes the car inputs (its Vehicle's occupancy); a wheel
// drive without a Vehicle follows the player's driving flag alone.
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "engine/core/scene_data.h"
#include "game/flow/notifiers.h"

namespace engine {
class WheelCollider;
}  // namespace engine

namespace Korvath {

class GameManager;
class InputController;
class PlayerBehaviour;
class Vehicle;

/// Which wheels the motor drives.
enum class DriveType { RearWheelDrive = 0, FrontWheelDrive = 1, AllWheelDrive = 2 };

}  // namespace Korvath

namespace engine {
template <>
struct EnumNames<Korvath::DriveType> {
  static const std::vector<std::pair<const char*, Korvath::DriveType>>& list();
};
}  // namespace engine

namespace Korvath {

class WheelDrive : public engine::Component, public IGameNotifier {
  KORVATH_COMPONENT(WheelDrive)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  float maxAngle = 30;        // degrees of steering at full steering input
  float maxTorque = 300;      // newton metres per driven wheel at full throttle
  float brakeTorque = 30000;  // newton metres of the hand brake and of Brake()
  /// Visible wheel model (optional); one copy hangs under each wheel collider's object.
  engine::Template wheelShape;
  float criticalSpeed = 5;    // metres per second: the sub-stepping threshold
  int stepsBelow = 5;         // physics sub-steps per step below criticalSpeed
  int stepsAbove = 1;         // physics sub-steps per step above it
  DriveType driveType = DriveType::RearWheelDrive;

  // ---- runtime state ----------------------------------------------------------------------------
  /// Every active wheel collider on the car and below it, taken on the first frame.
  std::vector<engine::Ref<engine::WheelCollider>> m_Wheels;
  engine::Ref<InputController> inputController;
  engine::Ref<PlayerBehaviour> playerBehaviour;
  engine::Ref<GameManager> gameState;
  /// This frame's steering angle (degrees), motor torque and rear brake torque (newton metres).
  float angle = 0;
  float torque = 0;
  float handBrake = 0;
  /// The game has ended: the wheels keep their last settings.
  bool isGameFinished = false;

  /// Every wheel's brake torque = brakeTorque.
  void Brake();
  /// Every wheel's brake torque = 0.
  void DeactivateBrake();

  // IGameNotifier
  void GameResumed() override {}
  void GameStopped() override {}
  void GameEnded() override { isGameFinished = true; }

  void Start() override;
  void Update() override;

 private:
  /// True when the player drives this car.
  bool TakesCarInputs() const;
  engine::Ref<Vehicle> vehicle_;
};

}  // namespace Korvath
