/*
 * Turns one finger's press and lift into a matched pair of onPress and onRelease calls.
 */
#include "game/input/touch_button.h"

namespace Korvath {

KORVATH_REGISTER(TouchButton) {
  t.Field("onPress", &TouchButton::onPress)
      .Field("onRelease", &TouchButton::onRelease)
      .Field("interactable", &TouchButton::interactable);
}

void TouchButton::OnPointerDown(const engine::PointerEvent& e) {
  if (pressed_ || !interactable) return;
  pressed_ = true;
  pointerId_ = e.pointerId;
  onPress.Invoke(engine::OpArg{}, *this, "onPress");
}

void TouchButton::OnPointerUp(const engine::PointerEvent& e) {
  if (!pressed_ || e.pointerId != pointerId_) return;
  Release();
}

void TouchButton::OnDisable() {
  if (pressed_) Release();
}

void TouchButton::Release() {
  // Cleared before the call, so an onRelease operation that hides this button does not make
  // OnDisable release it again.
  pressed_ = false;
  onRelease.Invoke(engine::OpArg{}, *this, "onRelease");
}

}  // namespace Korvath
