#pragma once
// The third-person follow camera of a play scene. It owns the look angles (yaw and pitch) that the
// look input changes, turns the player to face the camera's yaw, follows the player smoothly,
// keeps the camera out of walls, switches to the weapon's scope view and field of view while the
// player scopes, applies the weapon's recoil kick, and orbits the car while the player drives.
//
// The rig is three transforms: the rig itself (this component's object) follows the player's
// position; its child `pivot` carries the look rotation; the main camera is a child of the pivot at
// the local offset `camPositionOffset`. The camera listens to the player's scope notices.
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "game/flow/notifiers.h"

namespace engine {
class Camera;
}  // namespace engine

namespace Korvath {

class InputController;
class PlayerBehaviour;

/// On-foot camera settings.
struct PlayerCameraSettings {
  /// The main camera's local position under the pivot; |z| is also the wall-check distance.
  engine::Vec3 camPositionOffset;
  /// Pitch limits, degrees (positive looks down).
  float minAngle = -30;
  float maxAngle = 70;
  /// Follow and offset-return speed factor (times the frame time, clamped to 1).
  float movementLerpSpeed = 100;
  /// Vertical field of view when not scoping, degrees; the player's field-of-view setting
  /// (GameSettings) replaces the scene's value every frame.
  float normalFieldOfView = 70;
  /// Field-of-view easing factors into and out of the scope view.
  float zoomSpeedIn = 3;
  float zoomSpeedOut = 3;
  static void Describe(engine::RecordBuilder<PlayerCameraSettings>& b);
};

/// Driving camera settings.
struct CarCameraSettings {
  /// Metres from the car to the pivot.
  float distanceToTheCar = 4;
  /// Seconds without look input before the chase view returns.
  float minTouchTime = 1.5f;
  /// Pitch limits while driving, degrees.
  engine::Vec2 carPitchMinMax{-15.0f, 45.0f};
  /// Chase-view pitch, degrees.
  float normalCarPitch = 30;
  static void Describe(engine::RecordBuilder<CarCameraSettings>& b);
};

class TPSCamera : public engine::Component, public IScopeNotifier {
  KORVATH_COMPONENT(TPSCamera)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// What the rig follows: the player.
  engine::Ref<engine::Transform> target;
  /// When no target is set, look one up by tag "Player".
  bool autoTargetPlayer = false;
  /// The rotating child of the rig.
  engine::Ref<engine::Transform> pivot;

  // ---- runtime state and settings ---------------------------------------------------------------
  /// The pivot's local position on the first frame.
  engine::Vec3 startPivotPosition;
  PlayerCameraSettings playerCameraSettings;
  CarCameraSettings carCameraSettings;
  /// The car being driven; written by the player on entering a car.
  engine::Ref<engine::Transform> carTransform;
  /// Found on the first frame by tag.
  engine::Ref<InputController> inputController;
  engine::Ref<PlayerBehaviour> playerBehaviour;
  /// Scope view on.
  bool isScopeActivated = false;
  /// The scene's main camera, taken on the first frame.
  engine::Ref<engine::Camera> mainCamera;
  /// Wanted yaw and pitch, degrees (yaw not wrapped).
  float newX = 0;
  float newY = 0;
  /// Smoothed Euler angles of the pivot, and the smoothing's velocity state.
  engine::Vec3 currentRotation;
  engine::Vec3 rotationSmoothVelocity;
  /// Seconds since the look input was last used while driving.
  float lastTouchDuration = 0;
  /// The car's yaw at the last driving step that followed the car's turning.
  float lastCarRotation = 0;
  /// Speed factor of the car-view rotation.
  float rotationDamping = 20;
  /// Wanted yaw and pitch while driving.
  float carNewX = 0;
  float carNewY = 0;
  /// The car view has fallen back to the chase view.
  bool carInputNotTouched = false;
  /// The car view was active in the last late frame update.
  bool playerSitInCar = false;

  // ---- properties -------------------------------------------------------------------------------
  /// Write-only: the car being driven.
  void SetCarTransform(engine::Ref<engine::Transform> value) { carTransform = value; }

  // ---- operations -------------------------------------------------------------------------------
  /// Kicks the wanted pitch and yaw by uniform random amounts in [x, y] of each range, degrees.
  void Recoil(engine::Vec2 recoilPitch, engine::Vec2 recoilYaw);

  // IScopeNotifier
  /// Scope view on, if the current weapon has a scope.
  void ScopeActive() override;
  /// Scope view off, if the current weapon has a scope: the camera returns to its offset at once.
  void ScopeDisactivate() override;

  // ---- lifecycle --------------------------------------------------------------------------------
  void Start() override;
  void LateUpdate() override;

 private:
  bool CurrentWeaponHasScope() const;
  void Rotate();
  void Follow();
  void WallCheck();
  void ScopeFollow();
  void CarView();
  void Zoom(bool scoping);
};

}  // namespace Korvath
