#pragma once
// Keyboard and mouse controls: the named axes walk and drive, the mouse looks and fires, and
// configurable keys raise the action requests. The cursor is locked and hidden while playing and
// freed while paused or after the game ended; the get-in prompt names the use key.
#include "engine/input/key_code.h"
#include "game/flow/notifiers.h"
#include "game/input/input_controller.h"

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

};

}  // namespace Korvath
