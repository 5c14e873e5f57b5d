/*
 * Reads the car inputs once per frame and writes them to the wheel colliders that Start collected.
 * TakesCarInputs decides whether this car listens to them, using the player's driving flag and the
 * occupancy kept by Vehicle. Vehicle in turn calls Brake and DeactivateBrake when the player gets
 * out or in, and Brake again on explosion. Once GameEnded has set its flag, Update no longer
 * touches the wheels.
 */
#include "game/vehicles/wheel_drive.h"

#include <string>

#include "engine/physics/wheel_collider.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"
#include "game/input/input_controller.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle.h"

namespace engine {
const std::vector<std::pair<const char*, Korvath::DriveType>>& EnumNames<Korvath::DriveType>::list() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid. A new DriveType value needs an entry here and a place in the check in Start.
  static const std::vector<std::pair<const char*, Korvath::DriveType>> names{
      {"RearWheelDrive", Korvath::DriveType::RearWheelDrive},
      {"FrontWheelDrive", Korvath::DriveType::FrontWheelDrive},
      {"AllWheelDrive", Korvath::DriveType::AllWheelDrive}};
  return names;
}
}  // namespace engine

namespace Korvath {

KORVATH_REGISTER(WheelDrive) {
  t.Field("maxAngle", &WheelDrive::maxAngle)
      .Field("maxTorque", &WheelDrive::maxTorque)
      .Field("brakeTorque", &WheelDrive::brakeTorque)
      .Field("wheelShape", &WheelDrive::wheelShape)
      .Field("criticalSpeed", &WheelDrive::criticalSpeed)
      .Field("stepsBelow", &WheelDrive::stepsBelow)
      .Field("stepsAbove", &WheelDrive::stepsAbove)
      .Field("driveType", &WheelDrive::driveType)
      .Op("Brake", &WheelDrive::Brake)
      .Op("DeactivateBrake", &WheelDrive::DeactivateBrake)
      .Op("GameResumed", &WheelDrive::GameResumed)
      .Op("GameStopped", &WheelDrive::GameStopped)
      .Op("GameEnded", &WheelDrive::GameEnded);
}

void WheelDrive::Start() {
  for (engine::WheelCollider* w : object().GetComponentsInChildren<engine::WheelCollider>()) {
    // The list is taken once, so a collider that is disabled now and enabled later is not driven.
    if (w->enabled()) m_Wheels.emplace_back(w);
  }
  if (m_Wheels.empty()) ReportError("no WheelCollider on the car or below it; the car cannot drive.");

  const bool knownDrive = driveType == DriveType::RearWheelDrive || driveType == DriveType::FrontWheelDrive ||
                          driveType == DriveType::AllWheelDrive;
  // Left alone, an unknown value such as 7 would pass both "not equal" tests in Update and act as
  // all-wheel drive.
  if (!knownDrive) {
    ReportError("driveType: " + std::to_string(static_cast<int>(driveType)) +
                " is not a drive type; using RearWheelDrive.");
    driveType = DriveType::RearWheelDrive;
  }

  if (wheelShape) {
    for (const auto& wheel : m_Wheels) {
      engine::Transform& t = wheel->transform();
      // The copy is parented to the wheel, where Update finds it as child 0. The wheel object
      // should therefore have no other children before this point.
      engine::Instantiate(wheelShape, t.position(), t.rotation(), &t);
    }
  }

  if (engine::SceneObject* p = engine::FindWithTag(Tags::Player)) playerBehaviour = p->GetComponent<PlayerBehaviour>();
  if (engine::SceneObject* i = engine::FindWithTag(Tags::InputController)) {
    inputController = i->GetComponent<InputController>();
  }
  if (engine::SceneObject* g = engine::FindWithTag(Tags::GameManager)) gameState = g->GetComponent<GameManager>();
  if (GameManager* gm = gameState.get()) gm->AddGameNotifier(this);
  vehicle_ = GetComponent<Vehicle>();
}

// A missing player counts as not driving. The occupancy test keeps parked cars from answering the
// same inputs as the one being driven.
bool WheelDrive::TakesCarInputs() const {
  const PlayerBehaviour* player = playerBehaviour.get();
  if (!player || !player->IsDrivingCar()) return false;
  const Vehicle* v = vehicle_.get();
  return !v || v->isPlayerIn;
}

void WheelDrive::Update() {
  if (isGameFinished || m_Wheels.empty()) return;

  // Passed again each frame, so changes to the three values take effect while the game runs.
  if (engine::WheelCollider* first = m_Wheels.front().get()) {
    first->ConfigureVehicleSubsteps(criticalSpeed, stepsBelow, stepsAbove);
  }

  const InputController* input = inputController.get();
  if (input && TakesCarInputs()) {
    // With the default values an axis of 0.5 gives 15 degrees of steering and 150 newton metres of
    // torque.
    angle = maxAngle * input->HorizontalCarMovementVar();
    torque = maxTorque * input->VerticalCarMovementVar();
    handBrake = input->IsBrakePressed() ? brakeTorque : 0;
  } else {
    // Zeroed so that a car the player has left does not keep its last steering and throttle.
    angle = 0;
    torque = 0;
    handBrake = 0;
  }

  for (const auto& ref : m_Wheels) {
    engine::WheelCollider* wheel = ref.get();
    if (!wheel) continue;
    // With FrontWheelDrive, a wheel at z = 1.2 gets steering and torque, and one at z = -1.2 gets
    // only the hand brake. Settings that do not apply to a wheel are not written, so they keep
    // their earlier value.
    const float z = wheel->transform().localPosition().z;
    if (z > 0) wheel->steerAngle = angle;
    if (z < 0) wheel->brakeTorque = handBrake;
    if (z < 0 && driveType != DriveType::FrontWheelDrive) wheel->motorTorque = torque;
    if (z >= 0 && driveType != DriveType::RearWheelDrive) wheel->motorTorque = torque;
    if (wheelShape) {
      engine::Transform& t = wheel->transform();
      // GetChild(0) needs a child, and the model may have been removed since Start.
      if (t.childCount() > 0) {
        engine::Vec3 position;
        engine::Quat rotation;
        wheel->GetWorldPose(position, rotation);
        t.GetChild(0)->SetPositionAndRotation(position, rotation);
      }
    }
  }
}

void WheelDrive::Brake() {
  for (const auto& ref : m_Wheels) {
    if (engine::WheelCollider* wheel = ref.get()) wheel->brakeTorque = brakeTorque;
  }
}

// Covers the front wheels too, whose brake torque Update does not write.
void WheelDrive::DeactivateBrake() {
  for (const auto& ref : m_Wheels) {
    if (engine::WheelCollider* wheel = ref.get()) wheel->brakeTorque = 0;
  }
}

}  // namespace Korvath
