#pragma once
// The input state that gameplay reads: walk, look and car axes, held buttons, one-shot action
// requests, and what the aim ray through the centre of the screen hits. One concrete controller
// (keyboard and mouse, or touch) sits on the scene object tagged "InputController".
//
// Every frame, in this order: the aim ray is cast from the main camera through the screen centre
// and its hit is published; then the concrete controller reads its devices. While the game is
// paused the look deltas stay 0. A one-shot request is
// a flag that stays set until its reader reads it; the read clears it and returns true once.
//
// The controller also owns two HUD prompts: the reload prompt (shown for `shownReloadUITime`
// seconds when a magazine runs dry) and the get-in prompt (shown while a car is within reach).
#include <set>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace Korvath {

class GameManager;

class InputController : public engine::Component {
  KORVATH_COMPONENT(InputController)
 public:
  // ---- scene data (never written by the code) ---------------------------------------------------
  /// Prompt shown while a drivable car is within reach.
  engine::Ref<engine::SceneObject> availableCarUI;
  /// The reload prompt.
  engine::Ref<engine::SceneObject> reloadUI;
  /// How long ShowReloadUI keeps the reload prompt visible, seconds of game time.
  float shownReloadUITime = 2;
  /// Whether running is allowed at all; gates IsRun.
  bool runSupported = false;
  /// The layers the aim ray can hit.
  engine::LayerMask shootingLayers;

  // ---- level properties -------------------------------------------------------------------------
  /// Walk axis: forward +, backward -, nominally -1..1.
  float VerticalMovementVar() const { return verticalMovementVar; }
  /// Walk axis: right +, left -, nominally -1..1.
  float HorizontalMovementVar() const { return horizontalMovementVar; }
  /// Running is requested and allowed.
  bool IsRun() const { return runSupported && isRun; }
  /// Look delta of this frame for the pitch, degrees.
  float VerticalRotationVar() const { return verticalRotationVar; }
  void SetVerticalRotationVar(float value) { verticalRotationVar = value; }
  /// Look delta of this frame for the yaw, degrees.
  float HorizontalRotationVar() const { return horizontalRotationVar; }
  void SetHorizontalRotationVar(float value) { horizontalRotationVar = value; }
  /// Car throttle: +1 forward, -1 reverse, 0 none.
  float VerticalCarMovementVar() const { return verticalCarMovementVar; }
  /// Car steering: +1 right, -1 left, 0 straight.
  float HorizontalCarMovementVar() const { return horizontalCarMovementVar; }
  bool IsBrakePressed() const { return isBrakePressed; }
  /// Fire held.
  bool FirePressed() const { return isFirePressed; }
  void SetFirePressed(bool value) { isFirePressed = value; }
  /// World point hit by the aim ray this frame; (0, 0, 0) when it hit nothing.
  engine::Vec3 PositionWhereToFire() const { return fireShootAt; }
  /// Scene object of the collider the aim ray hit last (kept when a frame hits nothing; test
  /// HitObjectTag first).
  engine::Ref<engine::SceneObject> HitOjbect() const { return hitObject; }
  /// Tag of the collider hit this frame, else empty.
  const std::string& HitObjectTag() const { return hitObjectTag; }
  /// Name of that collider's scene object, else empty.
  const std::string& HitObjectName() const { return hitObjectName; }

  // ---- one-shot properties: true once per request, the read clears it ----------------------------
  bool JumpPressed() { return Consume(isJumpPressed); }
  /// Also hides a reload prompt that is on screen and cancels its scheduled hide.
  bool ReloadPressed();
  bool IsScopePressed() { return Consume(isScopePressed); }
  bool IsCrouchPressed() { return Consume(isCrouchPressed); }
  bool IsGrenadeThrowingStart() { return Consume(isGrenadeThrowingStart); }
  bool IsGrenadeThrow() { return Consume(isGrenadeThrow); }
  /// Get in or out of a car.
  bool IsUsePressed() { return Consume(isUsePressed); }

  // ---- operations -------------------------------------------------------------------------------
  /// First-frame set-up: finds the game manager. Overrides call the base first.
  virtual void Initialize();
  /// Per-frame refresh: casts the aim ray. Overrides call the base first, then read their devices.
  virtual void UpdateVariables();
  /// Shows availableCarUI (idempotent; the player calls it every frame while a car is in reach).
  virtual void ShowAvailableCarUI();
  /// Toggles the pause of the game through the game manager.
  virtual void StopResume() = 0;
  /// The player got into a car: switch to the driving layout.
  virtual void PlayerGetInCar() = 0;
  /// The player left the car: switch back to walking.
  virtual void PlayerGetOutCar() = 0;

  /// Shows the reload prompt for shownReloadUITime seconds.
  void ShowReloadUI();
  /// Hides the reload prompt (also the target of the scheduled hide, by name).
  void DisableReloadUI();
  /// Hides availableCarUI (idempotent).
  void DisappearAvailableCarUI();

  void Start() override;
  void Update() override;

 protected:
  /// Clears a set request flag and reports whether it was set.
  static bool Consume(bool& flag) {
    bool was = flag;
    flag = false;
    return was;
  }
  /// Shows or hides a prompt; a prompt missing from the scene data is logged once per field.
  void SetShown(const engine::Ref<engine::SceneObject>& target, bool shown, const char* field);

  // ---- runtime state: written by the concrete controllers ---------------------------------------
  engine::Ref<GameManager> gameManager;
  float verticalMovementVar = 0;
  float horizontalMovementVar = 0;
  float verticalRotationVar = 0;
  float horizontalRotationVar = 0;
  /// Raw run request of the device (IsRun also needs runSupported).
  bool isRun = false;
  float verticalCarMovementVar = 0;
  float horizontalCarMovementVar = 0;
  bool isBrakePressed = false;
  bool isFirePressed = false;
  bool isUsePressed = false;
  bool isJumpPressed = false;
  bool isReloadPressed = false;
  bool isScopePressed = false;
  bool isCrouchPressed = false;
  bool isGrenadeThrowingStart = false;
  bool isGrenadeThrow = false;
  engine::Vec3 fireShootAt;
  engine::Ref<engine::SceneObject> hitObject;
  std::string hitObjectTag;
  std::string hitObjectName;
  /// The reload prompt is on screen through ShowReloadUI.
  bool isUsedReloadUI = false;

 private:
  void CastAimRay();
  /// Publishes "nothing hit": aim point (0, 0, 0), empty tag and name; hitObject is kept.
  void ClearAimHit();

};

}  // namespace Korvath
