// The game controller's part of the desktop controls (see desktop_input_controller.h).
#include <cmath>

#include "engine/input/gamepad.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"
#include "game/menu/game_settings.h"
#include "game/input/desktop_input_controller.h"
#include "game/player/player_behaviour.h"

namespace Korvath {

void DesktopInputController::ReadGamepad() {
  using engine::Input::GetAxis;
  using engine::Input::GetKey;
  using engine::Input::GetKeyDown;
  using engine::Input::GetKeyUp;
  namespace pad = engine::gamepad;

  // Unplugged while playing: pause, as the game does when the app goes to the background.
  if (GetKeyUp(engine::KeyCode::PadConnected) && gameManager && !gameManager->IsGameStopped() &&
      !gameManager->IsGameEnded()) {
    StopResume();
  }

  // Walk or steer with the left stick; the keys win where they give more.
  const engine::Vec2 move = pad::RadialDeadZone({GetAxis(engine::kPadLeftX), GetAxis(engine::kPadLeftY)}, padMoveDeadZone);
  const auto larger = [](float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; };
  horizontalMovementVar = larger(horizontalMovementVar, move.x);
  verticalMovementVar = larger(verticalMovementVar, move.y);
  horizontalCarMovementVar = larger(horizontalCarMovementVar, move.x);
  const float throttle = GetAxis(engine::kPadRightTrigger);
  verticalCarMovementVar = larger(verticalCarMovementVar, larger(move.y, throttle));
  const float stick = std::sqrt(move.x * move.x + move.y * move.y);
  if ((stick >= padRunThreshold && stick > 0) || (GetKey(padRunKeyCode) && stick > 0)) isRun = true;

  // Look with the right stick: dead zone, curve, speed, invert, slower while scoped.
  const engine::Vec2 look = pad::RadialDeadZone({GetAxis(engine::kPadRightX), GetAxis(engine::kPadRightY)}, padLookDeadZone);
  float speed = padLookSpeed * GameSettings::Value(Setting::PadSensitivity) * engine::Runtime::Get().unscaledFrameTime();
  if (engine::SceneObject* p = engine::FindWithTag(Tags::Player)) {
    if (const auto* player = p->GetComponent<PlayerBehaviour>(); player && player->isScoping) {
      speed *= padScopedLookFactor;
    }
  }
  // The player's invert-Y setting flips the scene's choice.
  const bool invertY = padInvertY != GameSettings::Flag(Setting::InvertYPad);
  horizontalRotationVar += pad::ResponseCurve(look.x, padLookCurve) * speed * (padInvertX ? -1.0f : 1.0f);
  verticalRotationVar += pad::ResponseCurve(look.y, padLookCurve) * speed * (invertY ? -1.0f : 1.0f);

  // Triggers: fire and scope (read with the scope key, by hold or toggle) on foot; drive and
  // brake in a car.
  if (driving_) {
    if (GetKeyDown(engine::KeyCode::PadLeftTrigger)) isBrakePressed = true;
    if (GetKeyUp(engine::KeyCode::PadLeftTrigger)) isBrakePressed = false;
  } else if (GetKey(engine::KeyCode::PadRightTrigger)) {
    isFirePressed = true;
  }

  if (GetKeyDown(padStopGameKeyCode)) StopResume();
  // While paused the buttons move through the pause panel instead, and a button that clicked in
  // the UI this frame (B that resumed the game) does nothing more.
  if ((gameManager && gameManager->IsGameStopped()) || engine::UiSystem::Get().navigation().TookPadButtons()) return;
  if (GetKeyDown(padJumpKeyCode)) isJumpPressed = true;
  if (GetKeyDown(padReloadKeyCode)) isReloadPressed = true;
  if (GetKeyDown(padUseKeyCode)) isUsePressed = true;
  if (GetKeyDown(padGrenadeKeyCode)) {
    isGrenadeThrowingStart = true;
  } else if (GetKeyUp(padGrenadeKeyCode)) {
    isGrenadeThrow = true;
  }
}

}  // namespace Korvath
