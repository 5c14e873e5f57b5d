/*
 * Adds up finger drags as degrees of look until a read takes them. Start loads both sensitivities
 * and registers for scope changes, which swap the one in force; until then it is 0 and drags add
 * nothing.
 */
#include "game/input/touchpad.h"

#include "engine/platform/log.h"
#include "engine/ui/graphics.h"
#include "game/flow/tags.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"

namespace Korvath {

namespace {
/// Screen pixels of finger movement to degrees of look, before the sensitivity.
constexpr float kDragScale = 0.0061f;

float Take(float& value) {
  const float taken = value;
  value = 0;
  return taken;
}
}  // namespace

KORVATH_REGISTER(Touchpad) {
  t.Op("ScopeActive", &Touchpad::ScopeActive).Op("ScopeDisactivate", &Touchpad::ScopeDisactivate);
}

void Touchpad::Start() {
  engine::Graphic* graphic = GetComponent<engine::Graphic>();
  if (!graphic || !graphic->raycastTarget) engine::log::Error("Touchpad: UI tarvo raycast value has to be true.");

  engine::SceneObject* player = engine::FindWithTag(Tags::Player);
  if (!player) {
    engine::log::Error("Touchpad: No Player found in the scene.");
  } else if (PlayerBehaviour* behaviour = player->GetComponent<PlayerBehaviour>()) {
    behaviour->AddScopeNotifier(this);
  } else {
    ReportError("the Player (" + player->Path() + ") has no PlayerBehaviour; the scope does not change the sensitivity.");
  }

  sensitivity = SaveLoad::TouchpadSensitivity();
  scopeSensitivity = SaveLoad::TouchpadAimingSensitivity();
  currentSensitivity = sensitivity;
}

float Touchpad::HorizontalValue() { return Take(horizontalValue); }

float Touchpad::VertivalValue() { return Take(vertivalValue); }

void Touchpad::OnPointerDown(const engine::PointerEvent&) { isPressed = true; }

void Touchpad::OnDrag(const engine::PointerEvent& e) {
  // At sensitivity 2, a drag of 100 pixels adds 2 x 0.61 = 1.22 degrees. Several drags between two
  // reads add up, and a scope change affects only the drags after it.
  horizontalValue += currentSensitivity * (e.delta.x * kDragScale);
  vertivalValue += currentSensitivity * (e.delta.y * kDragScale);
}

void Touchpad::OnPointerUp(const engine::PointerEvent&) {
  isPressed = false;
  // Movement not yet read when the finger lifts is dropped, so the view does not turn after the
  // release.
  horizontalValue = 0;
  vertivalValue = 0;
}

void Touchpad::OnDisable() {
  // OnPointerUp ignores its event, so an empty one will do.
  if (isPressed) OnPointerUp(engine::PointerEvent{});
}

}  // namespace Korvath
