#pragma once
// Touch-screen controls: the virtual joystick walks and runs, the touchpads look, and on-screen
// buttons raise the action requests and hold the car's throttle, steering and brake. Two layouts,
// walking and driving, switch when the player gets into or out of a car; all controls hide while
// the game is paused or over. In auto-shoot mode (a setting of the save data) the fire buttons are
// hidden and the weapon fires whenever the aim ray rests on an enemy.
//
// The button handlers are operations without arguments; the scene binds them to the press and
// release of its buttons (TouchButton's onPress / onRelease, or a Button's onClick for taps).
#include <vector>

#include "game/flow/notifiers.h"
#include "game/input/input_controller.h"

namespace Korvath {

class PlayerBehaviour;
class Touchpad;
class VirtualJoystick;

class MobileInputController : public InputController, public IGameNotifier {
  KORVATH_COMPONENT(MobileInputController)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// Controls shown in both layouts (hidden only while paused or after the game ended).
  std::vector<engine::Ref<engine::SceneObject>> independentTarvos;
  /// The walking layout.
  std::vector<engine::Ref<engine::SceneObject>> playerOutCarObjects;
  /// The driving layout.
  std::vector<engine::Ref<engine::SceneObject>> playerInCarObjects;
  /// The walk joystick.
  engine::Ref<VirtualJoystick> joystick;
  /// Look areas, in priority order: the first pressed one turns the camera.
  std::vector<engine::Ref<Touchpad>> touchpads;
  engine::Ref<engine::SceneObject> rightFireButton;
  engine::Ref<engine::SceneObject> leftFireButton;
  engine::Ref<engine::SceneObject> scopeButton;

  // ---- runtime state ----------------------------------------------------------------------------
  /// Auto-shoot mode, from the save data on the first frame.
  bool isAutoShoot = false;
  /// The current weapon has a scope, taken on the first frame.
  bool isScopeAvailable = false;
  engine::Ref<PlayerBehaviour> playerBehaviour;

  // InputController
  void Initialize() override;
  void UpdateVariables() override;
  /// Pauses (and asks the host for an interstitial advertisement) or resumes.
  void StopResume() override;
  void PlayerGetInCar() override;
  void PlayerGetOutCar() override;

  // IGameNotifier
  void GameResumed() override;
  void GameStopped() override;
  void GameEnded() override;

  /// Shows the scope button when the weapon has a scope, hides it otherwise.
  void ShowScopeButton();
  /// Hides all three groups of controls.
  void InvisibleAllUI();

  // ---- button handlers --------------------------------------------------------------------------
  void CarFwdActivate() { verticalCarMovementVar = 1; }
  void CarFwdDeactivate() { verticalCarMovementVar = 0; }
  void CarBwdActivate() { verticalCarMovementVar = -1; }
  void CarBwdDeactivate() { verticalCarMovementVar = 0; }
  void CarRightActivate() { horizontalCarMovementVar = 1; }
  void CarRightDeactivate() { horizontalCarMovementVar = 0; }
  void CarLeftActivate() { horizontalCarMovementVar = -1; }
  void CarLeftDeactivate() { horizontalCarMovementVar = 0; }
  void BrakePressed() { isBrakePressed = true; }
  void BrakeDontPressed() { isBrakePressed = false; }
  void FirePressedTrue() { isFirePressed = true; }
  void FirePressedFalse() { isFirePressed = false; }
  void Jump() { isJumpPressed = true; }
  void Reload() { isReloadPressed = true; }
  void ScopePressed() { isScopePressed = true; }
  void Crouch() { isCrouchPressed = true; }
  void Use() { isUsePressed = true; }
  /// Takes a grenade in hand when one is left; otherwise offers the rewarded video "5".
  void GrenadeStart();
  /// Releases the grenade unless the count is below 0.
  void GrenadeThrow();

 private:
  static void ShowAll(const std::vector<engine::Ref<engine::SceneObject>>& group, bool shown);
  /// Shows or hides a single control; an unset one is reported once per field.
  void ShowOne(const engine::Ref<engine::SceneObject>& control, bool shown, const char* field);
  void HideFireButtonsIfAutoShoot();
};

}  // namespace Korvath
