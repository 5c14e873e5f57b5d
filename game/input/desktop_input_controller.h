#pragma once
// Keyboard and mouse controls: the named axes walk and drive, the mouse looks and fires, and
// configurable keys raise the action requests. The cursor is locked and hidden while playing and
// freed while paused or after the game ended; the get-in prompt names the use key.
//
// A game controller plays alongside: the left stick walks (running past `padRunThreshold` or with
// the stick clicked), the right stick looks, the right trigger fires and the left one scopes; in a
// car the left stick steers, the right trigger drives and the left one brakes. Its buttons are the
// pad key fields. Unplugging the controller pauses a running game. The get-in prompt names the
// controller's button while the controller is the device used last.
//
// The player's settings (GameSettings) act here: a rebound action replaces the key field's scene
// value (the walk actions the keys of the engine's "Vertical" and "Horizontal" axes), the mouse
// and stick sensitivities multiply the look, invert Y flips the vertical look of each device, and
// scope and crouch follow hold or toggle. In hold mode the request is kept while the key (or pad
// button) held and the player's state differ, so a key let go during a pause unscopes on resume.
// While the game is paused the pad's action buttons do nothing (they move through the pause
// panel), and while the settings page waits for a key to bind no key reaches the game.
#include <array>
#include <cstdint>

#include "engine/input/key_code.h"
#include "game/flow/notifiers.h"
#include "game/input/input_controller.h"
#include "game/input/key_bindings.h"

namespace engine {
class Text;
}

namespace Korvath {

class DesktopInputController : public InputController, public IGameNotifier {
  KORVATH_COMPONENT(DesktopInputController)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// Factor from mouse axis to look delta, degrees per axis unit.
  float mouseSensitivity = 10;
  engine::KeyCode runKeyCode = engine::KeyCode::LeftShift;     // held: run
  engine::KeyCode jumpKeyCode = engine::KeyCode::Space;        // pressed: jump
  engine::KeyCode reloadKeyCode = engine::KeyCode::R;          // pressed: reload
  engine::KeyCode stopGameKeyCode = engine::KeyCode::Escape;   // pressed: pause or resume
  engine::KeyCode scopeKeyCode = engine::KeyCode::O;           // pressed: scope on/off
  engine::KeyCode grenadeKeyCode = engine::KeyCode::G;         // pressed: take a grenade; released: throw
  engine::KeyCode crouchKeyCode = engine::KeyCode::C;          // pressed: crouch on/off
  engine::KeyCode carBrakeKeyCode = engine::KeyCode::B;        // held: car brake
  engine::KeyCode useKeyCode = engine::KeyCode::F;             // pressed: get in or out of a car
  // The game controller.
  engine::KeyCode padJumpKeyCode = engine::KeyCode::PadSouth;
  engine::KeyCode padCrouchKeyCode = engine::KeyCode::PadEast;
  engine::KeyCode padReloadKeyCode = engine::KeyCode::PadWest;
  engine::KeyCode padUseKeyCode = engine::KeyCode::PadNorth;
  engine::KeyCode padGrenadeKeyCode = engine::KeyCode::PadRightShoulder;
  engine::KeyCode padStopGameKeyCode = engine::KeyCode::PadStart;
  engine::KeyCode padRunKeyCode = engine::KeyCode::PadLeftStick;
  /// Radial dead zones of the left (walk) and right (look) sticks, share of full deflection.
  float padMoveDeadZone = 0.2f;
  float padLookDeadZone = 0.15f;
  /// Walk stick deflection from which the player runs.
  float padRunThreshold = 0.9f;
  /// Look speed at full deflection, degrees per second, and the exponent of the response curve.
  float padLookSpeed = 180;
  float padLookCurve = 2;
  /// Factor on the look speed while scoped.
  float padScopedLookFactor = 0.5f;
  bool padInvertX = false;
  bool padInvertY = false;
  /// The text label of the get-in prompt.
  engine::Ref<engine::Text> availableCarText;

  // InputController
  void Initialize() override;
  void UpdateVariables() override;
  void ShowAvailableCarUI() override;
  void StopResume() override;
  void PlayerGetInCar() override;
  void PlayerGetOutCar() override;

  // IGameNotifier
  void GameResumed() override;
  void GameStopped() override;
  void GameEnded() override;

 private:
  /// Locked: the cursor is held at the centre and hidden; otherwise free and shown.
  static void LockCursor(bool locked);
  /// Adds the game controller's sticks, triggers and buttons to this frame's state.
  void ReadGamepad();
  /// Takes the player's bindings into the key fields and the walk axes when the settings changed.
  void ApplySettings();
  /// The key field of an action, or nullptr for the walk actions (engine axes) and fire.
  engine::KeyCode* KeyField(Action a);
  /// Scope and crouch requests by hold or toggle.
  void HoldOrToggle(bool holdMode, engine::KeyCode key, engine::KeyCode padKey, bool isOn, bool& request);
  /// The key fields as the scene set them, taken on the first frame.
  std::array<engine::KeyCode, kActionCount> sceneKeys_{};
  engine::KeyCode fireKey_ = engine::KeyCode::Mouse0;
  uint64_t settingsRevision_ = 0;
  /// The player is in a car (the triggers drive instead of firing).
  bool driving_ = false;
  bool padFireHeld_ = false;

};

}  // namespace Korvath
