/*
 * Turns the joystick, the touchpads and the on-screen buttons into the input variables inherited
 * from InputController, and switches which controls are visible. UpdateVariables polls the
 * joystick and touchpads for walking and looking, while the button handlers write their variables
 * directly when the scene's buttons call them. Initialize reads the auto-shoot mode and the scope
 * once; the layout methods reuse both afterwards. Each switch to the walking layout first shows
 * whole groups and then corrects the single buttons.
 */
#include "game/input/mobile_input_controller.h"

#include <algorithm>
#include <string>

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "game/bridge/ui_data.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"
#include "game/input/touchpad.h"
#include "game/input/virtual_joystick.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace Korvath {

// Scene data refers to the fields and operations by these strings, so renaming one here breaks the
// scenes that use it, even if the C++ member keeps its name.
KORVATH_REGISTER(MobileInputController) {
  t.Base<InputController>()
      .Field("independentTarvos", &MobileInputController::independentTarvos)
      .Field("playerOutCarObjects", &MobileInputController::playerOutCarObjects)
      .Field("playerInCarObjects", &MobileInputController::playerInCarObjects)
      .Field("joystick", &MobileInputController::joystick)
      .Field("touchpads", &MobileInputController::touchpads)
      .Field("rightFireButton", &MobileInputController::rightFireButton)
      .Field("leftFireButton", &MobileInputController::leftFireButton)
      .Field("scopeButton", &MobileInputController::scopeButton)
      .Op("CarFwdActivate", &MobileInputController::CarFwdActivate)
      .Op("CarFwdDeactivate", &MobileInputController::CarFwdDeactivate)
      .Op("CarBwdActivate", &MobileInputController::CarBwdActivate)
      .Op("CarBwdDeactivate", &MobileInputController::CarBwdDeactivate)
      .Op("CarRightActivate", &MobileInputController::CarRightActivate)
      .Op("CarRightDeactivate", &MobileInputController::CarRightDeactivate)
      .Op("CarLeftActivate", &MobileInputController::CarLeftActivate)
      .Op("CarLeftDeactivate", &MobileInputController::CarLeftDeactivate)
      .Op("BrakePressed", &MobileInputController::BrakePressed)
      .Op("BrakeDontPressed", &MobileInputController::BrakeDontPressed)
      .Op("FirePressedTrue", &MobileInputController::FirePressedTrue)
      .Op("FirePressedFalse", &MobileInputController::FirePressedFalse)
      .Op("Jump", &MobileInputController::Jump)
      .Op("Reload", &MobileInputController::Reload)
      .Op("ScopePressed", &MobileInputController::ScopePressed)
      .Op("Crouch", &MobileInputController::Crouch)
      .Op("Use", &MobileInputController::Use)
      .Op("GrenadeStart", &MobileInputController::GrenadeStart)
      .Op("GrenadeThrow", &MobileInputController::GrenadeThrow)
      .Op("ShowScopeButton", &MobileInputController::ShowScopeButton)
      .Op("InvisibleAllUI", &MobileInputController::InvisibleAllUI)
      .Op("GameResumed", &MobileInputController::GameResumed)
      .Op("GameStopped", &MobileInputController::GameStopped)
      .Op("GameEnded", &MobileInputController::GameEnded);
}

// ---- set-up -------------------------------------------------------------------------------------

void MobileInputController::Initialize() {
  InputController::Initialize();
  // Without a game manager (reported by the base) the controls still work; pause, resume and the
  // end of the run just do not reach them.
  if (GameManager* manager = gameManager.get()) manager->AddGameNotifier(this);

  // The groups switch before the fire and scope buttons are set one by one. A button listed in
  // playerOutCarObjects would otherwise be shown again by ShowAll after it had been hidden.
  ShowAll(playerOutCarObjects, true);
  DisappearAvailableCarUI();
  ShowAll(playerInCarObjects, false);

  isAutoShoot = SaveLoad::IsAutoShoot();
  ShowOne(rightFireButton, !isAutoShoot, "rightFireButton");
  ShowOne(leftFireButton, !isAutoShoot, "leftFireButton");

  engine::SceneObject* player = engine::FindWithTag(Tags::Player);
  PlayerBehaviour* behaviour = player ? player->GetComponent<PlayerBehaviour>() : nullptr;
  playerBehaviour = behaviour;
  // Without a player, the joystick, touchpads and fire buttons are already usable. Only the scope
  // button is left as it stands, and isScopeAvailable stays false, so the next call of
  // ShowScopeButton hides it.
  if (!behaviour) {
    engine::log::Error("MobileInputController: No Player with PlayerBehaviour script was found.");
    return;
  }
  PlayerWeapon* weapon = behaviour->GetCurrentWeaponBehaviour();
  // No weapon in hand counts as a weapon without a scope.
  isScopeAvailable = weapon && weapon->scopeSettings.IsScopeAvailable;
  ShowScopeButton();
}

// ---- every frame --------------------------------------------------------------------------------

void MobileInputController::UpdateVariables() {
  InputController::UpdateVariables();

  // The first pressed touchpad in priority order turns the camera; none pressed: no look (also
  // with no touchpads at all, so that a value written by someone else does not keep turning it).
  // Every touchpad is read, so that one held behind another does not save up its drags.
  verticalRotationVar = 0;
  horizontalRotationVar = 0;
  bool turned = false;
  for (const engine::Ref<Touchpad>& ref : touchpads) {
    Touchpad* pad = ref.get();
    if (!pad) continue;
    const float v = pad->VertivalValue();
    const float h = pad->HorizontalValue();
    // The values were taken above, before this test, so skipping a pad discards its movement. With
    // two pressed pads that gathered 0.6 and 0.3 degrees, the view turns by 0.6 and the second pad
    // starts the next frame from 0.
    if (turned || !pad->IsPressed()) continue;
    verticalRotationVar = v;
    horizontalRotationVar = h;
    turned = true;
  }

  if (VirtualJoystick* stick = joystick.get()) {
    horizontalMovementVar = stick->HorizontalValue();
    verticalMovementVar = stick->VerticalValue();
    isRun = stick->IsRun();
  } else {
    // Zeroed rather than left alone, so that a joystick lost during play does not leave the player
    // walking at its last value.
    horizontalMovementVar = 0;
    verticalMovementVar = 0;
    isRun = false;
    ReportErrorOnce("noJoystick", "joystick is not set; the player cannot walk.");
  }

  // Auto-shoot overrides whatever the fire buttons set.
  if (isAutoShoot) isFirePressed = hitObjectTag.find(Tags::Enemy) != std::string::npos;
}

// ---- grenades -----------------------------------------------------------------------------------

void MobileInputController::GrenadeStart() {
  // Read at each press, with GrenadeWhenAbsent standing in when no count is stored, so a grenade
  // gained since the last press counts at once.
  const int32_t count = engine::Prefs().GetInt(PreferenceKeys::Grenade, PreferenceKeys::GrenadeWhenAbsent);
  if (count <= 0) {
    engine::log::Info("没雷了");
    if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo("5");
    return;
  }
  isGrenadeThrowingStart = true;
  engine::log::Info("扔雷Start");
}

void MobileInputController::GrenadeThrow() {
  // Below 0, not 0 or less: the player took the last grenade in hand and lowered the count to 0,
  // and that grenade still has to be thrown.
  const int32_t count = engine::Prefs().GetInt(PreferenceKeys::Grenade, PreferenceKeys::GrenadeWhenAbsent);
  if (count < 0) {
    engine::log::Info("没雷了");
    return;
  }
  isGrenadeThrow = true;
  engine::log::Info("扔雷Throw");
}

// ---- pause --------------------------------------------------------------------------------------

void MobileInputController::StopResume() {
  GameManager* manager = gameManager.get();
  if (!manager) {
    ReportError("no GameManager; the game cannot be paused.");
    return;
  }
  // The manager's own state decides between pause and resume, so a pause started elsewhere is also
  // ended by this button. No controls are switched here; that is left to GameStopped and
  // GameResumed, which the manager can reach because Initialize registered this object with it.
  if (manager->IsGameStopped()) {
    manager->ResumeGame();
    return;
  }
  manager->StopGame();
  // Also when the manager declined to stop (a scene is loading, the player is dead).
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowAd();
}

// ---- layouts ------------------------------------------------------------------------------------

void MobileInputController::PlayerGetInCar() {
  // The order matters for an object listed in both groups: here it ends up hidden, and in
  // PlayerGetOutCar, which hides first and shows last, it ends up visible. A control wanted in
  // both layouts belongs in independentTarvos.
  ShowAll(playerInCarObjects, true);
  ShowAll(playerOutCarObjects, false);
}

void MobileInputController::PlayerGetOutCar() {
  ShowAll(playerInCarObjects, false);
  ShowAll(playerOutCarObjects, true);
  // Has to follow ShowAll, which shows the whole walking group: with a weapon that has no scope,
  // this call hides the scope button again. The same holds for the fire buttons below.
  ShowScopeButton();
  HideFireButtonsIfAutoShoot();
}

void MobileInputController::GameStopped() { InvisibleAllUI(); }

void MobileInputController::GameEnded() { InvisibleAllUI(); }

void MobileInputController::GameResumed() {
  ShowAll(independentTarvos, true);
  // InvisibleAllUI keeps no record of what it hid, so the layout is chosen afresh from whether the
  // player is driving now. A missing player gets the walking layout.
  PlayerBehaviour* player = playerBehaviour.get();
  if (player && player->IsDrivingCar()) {
    ShowAll(playerInCarObjects, true);
    ShowAll(playerOutCarObjects, false);
  } else {
    ShowAll(playerInCarObjects, false);
    ShowAll(playerOutCarObjects, true);
    ShowScopeButton();
  }
  HideFireButtonsIfAutoShoot();
}

void MobileInputController::ShowScopeButton() { ShowOne(scopeButton, isScopeAvailable, "scopeButton"); }

// Hiding also ends what a finger was holding: a TouchButton, Touchpad or VirtualJoystick in these
// groups lets go in its OnDisable, so a held throttle or fire request does not last through the
// pause.
void MobileInputController::InvisibleAllUI() {
  ShowAll(independentTarvos, false);
  ShowAll(playerOutCarObjects, false);
  ShowAll(playerInCarObjects, false);
}

void MobileInputController::HideFireButtonsIfAutoShoot() {
  // This only hides. With auto-shoot off, fire buttons that a group switch has hidden come back
  // through the ShowAll of that same group, not through this method.
  if (!isAutoShoot) return;
  ShowOne(rightFireButton, false, "rightFireButton");
  ShowOne(leftFireButton, false, "leftFireButton");
}

void MobileInputController::ShowAll(const std::vector<engine::Ref<engine::SceneObject>>& group, bool shown) {
  // An entry whose object is gone is skipped; the rest of the group still switches.
  for (const engine::Ref<engine::SceneObject>& ref : group) {
    // The comparison uses the object's own flag and skips SetActive when nothing would change, so
    // repeating a layout switch does no work.
    if (engine::SceneObject* o = ref.get(); o && o->activeSelf() != shown) o->SetActive(shown);
  }
}

void MobileInputController::ShowOne(const engine::Ref<engine::SceneObject>& control, bool shown, const char* field) {
  if (engine::SceneObject* o = control.get()) {
    if (o->activeSelf() != shown) o->SetActive(shown);
    return;
  }
  std::string name(field);
  // The field name is part of the report's key, so each unset control gets its own single report,
  // even though layout switches come here again and again.
  ReportErrorOnce("unset " + name, name + " is not set; it is left out.");
}

}  // namespace Korvath
