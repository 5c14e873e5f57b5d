/*
 * Turns keyboard, mouse and pad state into the axes, held flags and one-shot requests that the
 * base class hands to gameplay. Initialize saves the scene's keys before ApplySettings may
 * overwrite them. After that, UpdateVariables works in a fixed order each frame: the base's aim
 * ray, changed settings, keyboard and mouse, and last ReadGamepad, which merges into the values
 * just written. Both devices pause through StopResume, and the two car calls switch driving_,
 * which decides what the pad's triggers do.
 */
#include "game/input/desktop_input_controller.h"

#include <string>

#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/menu/game_settings.h"
#include "game/player/player_behaviour.h"

namespace Korvath {

KORVATH_REGISTER(DesktopInputController) {
  t.Base<InputController>()
      .Field("mouseSensitivity", &DesktopInputController::mouseSensitivity)
      .Field("runKeyCode", &DesktopInputController::runKeyCode)
      .Field("jumpKeyCode", &DesktopInputController::jumpKeyCode)
      .Field("reloadKeyCode", &DesktopInputController::reloadKeyCode)
      .Field("stopGameKeyCode", &DesktopInputController::stopGameKeyCode)
      .Field("scopeKeyCode", &DesktopInputController::scopeKeyCode)
      .Field("grenadeKeyCode", &DesktopInputController::grenadeKeyCode)
      .Field("crouchKeyCode", &DesktopInputController::crouchKeyCode)
      .Field("carBrakeKeyCode", &DesktopInputController::carBrakeKeyCode)
      .Field("useKeyCode", &DesktopInputController::useKeyCode)
      .Field("padJumpKeyCode", &DesktopInputController::padJumpKeyCode)
      .Field("padCrouchKeyCode", &DesktopInputController::padCrouchKeyCode)
      .Field("padReloadKeyCode", &DesktopInputController::padReloadKeyCode)
      .Field("padUseKeyCode", &DesktopInputController::padUseKeyCode)
      .Field("padGrenadeKeyCode", &DesktopInputController::padGrenadeKeyCode)
      .Field("padStopGameKeyCode", &DesktopInputController::padStopGameKeyCode)
      .Field("padRunKeyCode", &DesktopInputController::padRunKeyCode)
      .Field("padMoveDeadZone", &DesktopInputController::padMoveDeadZone)
      .Field("padLookDeadZone", &DesktopInputController::padLookDeadZone)
      .Field("padRunThreshold", &DesktopInputController::padRunThreshold)
      .Field("padLookSpeed", &DesktopInputController::padLookSpeed)
      .Field("padLookCurve", &DesktopInputController::padLookCurve)
      .Field("padScopedLookFactor", &DesktopInputController::padScopedLookFactor)
      .Field("padInvertX", &DesktopInputController::padInvertX)
      .Field("padInvertY", &DesktopInputController::padInvertY)
      .Field("availableCarText", &DesktopInputController::availableCarText)
      .Op("GameResumed", &DesktopInputController::GameResumed)
      .Op("GameStopped", &DesktopInputController::GameStopped)
      .Op("GameEnded", &DesktopInputController::GameEnded);
}

namespace {

void KeyHint(engine::KeyCode key, const char* ending) {
  engine::log::Info("DesktopInputController: Press Key: " + engine::KeyName(key) + ending);
}

}  // namespace

void DesktopInputController::Initialize() {
  InputController::Initialize();
  // Without a game manager (already reported by the base) there is nobody to register with; the
  // controls still work, only pause and game over do not reach this controller.
  if (GameManager* manager = gameManager.get()) manager->AddGameNotifier(this);
  // Has to run before ApplySettings writes to the fields; otherwise a rebound key would be saved
  // as the scene's and the original lost. Actions without a field store their default key, which
  // ApplySettings does not read back.
  for (const ActionInfo& a : Actions()) {
    const engine::KeyCode* field = KeyField(a.action);
    sceneKeys_[static_cast<std::size_t>(a.action)] = field ? *field : a.defaultKey;
  }
  ApplySettings();
  LockCursor(true);
  // The hints come after ApplySettings, so that they name rebound keys.
  KeyHint(jumpKeyCode, " to jump.");
  KeyHint(reloadKeyCode, " to reload.");
  KeyHint(stopGameKeyCode, " to stop the game.");
  KeyHint(scopeKeyCode, " to scope (if scope available).");
  KeyHint(grenadeKeyCode, " to throw grenade.");
  KeyHint(crouchKeyCode, " to crouch.");
  KeyHint(carBrakeKeyCode, " to brake.");
  KeyHint(useKeyCode, " to use.");
}

// Fire maps to the private fireKey_ rather than a registered field. An action without a case
// yields nullptr, so callers test the result before they use it.
engine::KeyCode* DesktopInputController::KeyField(Action a) {
  switch (a) {
    case Action::Run: return &runKeyCode;
    case Action::Jump: return &jumpKeyCode;
    case Action::Reload: return &reloadKeyCode;
    case Action::Scope: return &scopeKeyCode;
    case Action::Crouch: return &crouchKeyCode;
    case Action::Grenade: return &grenadeKeyCode;
    case Action::Use: return &useKeyCode;
    case Action::Brake: return &carBrakeKeyCode;
    case Action::Pause: return &stopGameKeyCode;
    case Action::Fire: return &fireKey_;
    default: return nullptr;
  }
}

void DesktopInputController::ApplySettings() {
  const uint64_t revision = GameSettings::Revision();
  // UpdateVariables calls this every frame; the revision check keeps the copying below to frames
  // in which the settings have changed.
  if (revision == settingsRevision_) return;
  settingsRevision_ = revision;
  const KeyBindings& bindings = GameSettings::Bindings();
  for (const ActionInfo& a : Actions()) {
    // Example: the scene sets reload to R and the player binds T, so the field becomes T. When
    // that binding is dropped, IsRebound is false and the saved R comes back.
    if (engine::KeyCode* field = KeyField(a.action)) {
      *field = bindings.IsRebound(a.action) ? bindings.Key(a.action) : sceneKeys_[static_cast<std::size_t>(a.action)];
    }
  }
  // The walk actions have no key field; their keys go into the axes of the shared input system.
  // Unlike the fields above, they take the binding's key whether or not it was rebound.
  for (engine::AxisSettings& axis : engine::InputSystem::Get().axisSettings()) {
    if (axis.name == "Vertical") {
      axis.positive = bindings.Key(Action::Forward);
      axis.negative = bindings.Key(Action::Back);
    } else if (axis.name == "Horizontal") {
      axis.positive = bindings.Key(Action::Right);
      axis.negative = bindings.Key(Action::Left);
    }
  }
}

// The request is the flag that the base's one-shot getters clear on reading. Toggle mode only sets
// it, so a press waits for its reader; hold mode recomputes it each frame while a player exists,
// so it can also be withdrawn unread.
void DesktopInputController::HoldOrToggle(bool holdMode, engine::KeyCode key, engine::KeyCode padKey, bool isOn,
                                          bool& request) {
  using engine::Input::GetKey;
  using engine::Input::GetKeyDown;
  using engine::Input::GetKeyUp;
  // While paused, or when the pad's buttons clicked in the UI this frame, they do not act here.
  const bool paused = (gameManager && gameManager->IsGameStopped()) || engine::UiSystem::Get().navigation().TookPadButtons();
  if (!holdMode) {
    if (GetKeyDown(key) || (!paused && GetKeyDown(padKey))) request = true;
    return;
  }
  // Example for scope: key down and isOn false differ, so the request is raised. Once the player
  // scopes, both are true and it drops. Letting go makes them differ again, which asks to leave
  // the scope.
  if (PlayerBehaviour::_Instance) {
    // Asked for while the held state and the player's differ; cleared when they agree.
    request = (GetKey(key) || GetKey(padKey)) != isOn;
  } else if (GetKeyDown(key) || GetKeyUp(key) || GetKeyDown(padKey) || GetKeyUp(padKey)) {
    request = true;  // no player to compare with: each edge toggles
  }
}

void DesktopInputController::UpdateVariables() {
  InputController::UpdateVariables();
  using engine::Input::GetAxis;
  using engine::Input::GetKey;
  using engine::Input::GetKeyDown;
  using engine::Input::GetKeyUp;

  // Comes before any key is read, so a binding changed since the last frame already counts in this
  // one.
  ApplySettings();
  // The settings page is taking a key for a binding: the game hears none of it.
  if (KeyCapture::Blocking()) return;

  // Plain assignment restarts each axis from the keyboard every frame. ReadGamepad later replaces
  // a value only where the pad's is larger in magnitude.
  horizontalMovementVar = GetAxis("Horizontal");
  verticalMovementVar = GetAxis("Vertical");
  verticalCarMovementVar = GetAxis("Vertical");
  horizontalCarMovementVar = GetAxis("Horizontal");

  // Example: sensitivity 10 with a setting of 1 turns an axis value of 0.5 into 5 degrees.
  const float mouse = mouseSensitivity * GameSettings::Value(Setting::MouseSensitivity);
  horizontalRotationVar = GetAxis("Mouse X") * mouse;
  verticalRotationVar = GetAxis("Mouse Y") * mouse * (GameSettings::Flag(Setting::InvertYMouse) ? -1.0f : 1.0f);

  // Overwritten each frame, so fire ends with the button; ReadGamepad may still raise it for the
  // right trigger.
  isFirePressed = GetKey(fireKey_);

  // Only set here, never cleared: the press stays pending until the reader consumes it, even if
  // that is some frames later.
  if (GetKeyDown(jumpKeyCode)) isJumpPressed = true;
  if (GetKeyDown(reloadKeyCode)) isReloadPressed = true;
  if (GetKeyDown(stopGameKeyCode)) StopResume();

  const PlayerBehaviour* player = PlayerBehaviour::_Instance.get();
  // In a car the left trigger is the brake, so None takes its place as the scope button.
  const engine::KeyCode padScope = driving_ ? engine::KeyCode::None : engine::KeyCode::PadLeftTrigger;
  HoldOrToggle(GameSettings::Mode(Setting::ScopeMode) == HoldMode::Hold, scopeKeyCode, padScope,
               player && player->isScoping, isScopePressed);
  HoldOrToggle(GameSettings::Mode(Setting::CrouchMode) == HoldMode::Hold, crouchKeyCode, padCrouchKeyCode,
               player && player->isCrouching, isCrouchPressed);

  // A press and a release in the same frame count as the press only.
  if (GetKeyDown(grenadeKeyCode)) {
    isGrenadeThrowingStart = true;
  } else if (GetKeyUp(grenadeKeyCode)) {
    isGrenadeThrow = true;
  }

  // Must precede ReadGamepad, which only raises isRun; in the other order this assignment would
  // wipe out the pad's run.
  isRun = GetKey(runKeyCode);

  // The brake follows the key's edges, so a press and a release in one frame leave it on until
  // the next release.
  if (GetKeyDown(carBrakeKeyCode)) {
    isBrakePressed = true;
  } else if (GetKeyUp(carBrakeKeyCode)) {
    isBrakePressed = false;
  }

  if (GetKeyDown(useKeyCode)) isUsePressed = true;
  // Stays last, because it compares with the axes and adds to the look deltas set above.
  ReadGamepad();
}

// Rewrites the label on every call, so repeated calls follow a change of device or of the use key.
void DesktopInputController::ShowAvailableCarUI() {
  InputController::ShowAvailableCarUI();
  if (engine::Text* label = availableCarText.get()) {
    const bool pad = engine::InputSystem::Get().lastDevice() == engine::InputDevice::Gamepad;
    label->text = "Press " + (pad ? engine::KeyLabel(padUseKeyCode) : engine::KeyName(useKeyCode)) + " to get in";
  } else {
    // The first argument identifies the report, so repeated calls do not repeat the message.
    ReportErrorOnce("noCarText", "availableCarText is not set; the get-in prompt has no text.");
  }
}

// The direction comes from the manager's state and not from a flag kept here, so a pause begun
// elsewhere is resumed by the next press.
void DesktopInputController::StopResume() {
  if (!gameManager) {
    ReportError("no GameManager; the game cannot be paused.");
    return;
  }
  if (gameManager->IsGameStopped()) {
    gameManager->ResumeGame();
    LockCursor(true);
  } else {
    gameManager->StopGame();
    LockCursor(false);
  }
}

// driving_ affects the pad's triggers only; the keyboard's fire and brake keys are read the same
// way on foot and in a car.
void DesktopInputController::PlayerGetInCar() {
  DisappearAvailableCarUI();
  driving_ = true;
}

void DesktopInputController::PlayerGetOutCar() { driving_ = false; }

// The cursor is handled by StopResume, so that it follows the key even when the manager refuses.
void DesktopInputController::GameResumed() {}

void DesktopInputController::GameStopped() {}

// StopResume covers just pause and resume, so the end of the game frees the cursor itself. It also
// takes down a get-in prompt that may still be showing.
void DesktopInputController::GameEnded() {
  LockCursor(false);
  DisappearAvailableCarUI();
}

// Lock state and visibility change together, so a free cursor is also a visible one.
void DesktopInputController::LockCursor(bool locked) {
  engine::Cursor::SetLockState(locked ? engine::CursorLockMode::Locked : engine::CursorLockMode::None);
  engine::Cursor::SetVisible(!locked);
}

}  // namespace Korvath
