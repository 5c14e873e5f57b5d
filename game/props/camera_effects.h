#pragma once
// Camera effects:
//  - CameraRotation: mouse-look for a camera (pitch kept within -20..30 degrees).
//  - CameraShake: shakes the main camera when `Shaking` is set, with the mouse-look off meanwhile;
//    nothing shakes while the player's camera-shake setting is off.
//  - SmoothLookAT / SmoothLookAT1: turn their object smoothly towards a target every physics step.
#include <string>

#include "engine/core/runtime.h"

namespace Korvath {

class CameraRotation : public engine::Component {
  KORVATH_COMPONENT(CameraRotation)
 public:
  static constexpr float kMinPitch = -20;
  static constexpr float kMaxPitch = 30;

  float speedH = 2;
  float speedV = 2;
  float yaw = 0;
  float pitch = 0;

  void Start() override;
  void LateUpdate() override;
};

class CameraShake : public engine::Component {
  KORVATH_COMPONENT(CameraShake)
 public:
  bool Shaking = false;
  float ShakeDecay = 0;
  float SetDecay = 0;
  float ShakeIntensity = 0;
  float SetDensity = 0;
  engine::Quat OriginalRot = engine::Quat::Identity();
  engine::Ref<engine::Transform> Cam;

  void Start() override;
  void LateUpdate() override;
  /// Starts a shake from the camera's current rotation with the Set* values.
  void DoShake();

 private:
  void EnableMouseLook(bool enabled);
};

class SmoothLookAT : public engine::Component {
  KORVATH_COMPONENT(SmoothLookAT)
 public:
  /// Fixed yaw offset of a big zombie's turn, degrees.
  static constexpr float kBigZombieYawOffset = -15.05f;

  engine::Ref<engine::SceneObject> targetObj;
  int speed = 5;
  bool BigZombie = false;
  bool copter = false;
  std::string GO_Name = "Player";

  void Start() override;
  void FixedUpdate() override;
};

class SmoothLookAT1 : public engine::Component {
  KORVATH_COMPONENT(SmoothLookAT1)
 public:
  engine::Ref<engine::SceneObject> targetObj;
  int speed = 5;
  bool Free = false;

  void FixedUpdate() override;
};

}  // namespace Korvath
