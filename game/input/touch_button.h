#pragma once
// An on-screen button that is held rather than clicked: its press and release each call bound
// operations, so a fire button fires while a finger stays on it and the car's pedals hold their
// value. Put it on an object with a UI graphic that accepts pointer hits.
//
// Scene data:
//   {"type": "TouchButton", "onPress": [{"target": "#input", "op": "FirePressedTrue"}],
//                           "onRelease": [{"target": "#input", "op": "FirePressedFalse"}]}
//
// One finger holds the button at a time; a second finger on a held button does nothing. The
// release comes when that finger lifts, wherever it is by then, or when the button is hidden or
// disabled while held (its finger can no longer reach it, and a held value must not stick).
#include "engine/core/runtime.h"
#include "engine/ui/controls.h"
#include "engine/ui/pointer.h"

namespace Korvath {

class TouchButton : public engine::Component, public engine::IPointerHandler {
  KORVATH_COMPONENT(TouchButton)
 public:
  /// Called when a finger goes down on the button.
  engine::UiEvent onPress;
  /// Called when that finger lifts.
  engine::UiEvent onRelease;
  /// A button that is not interactable ignores new presses (a held one still releases).
  bool interactable = true;

  bool isPressed() const { return pressed_; }

  // IPointerHandler
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;

  void OnDisable() override;

 private:
  void Release();
  bool pressed_ = false;
  int pointerId_ = 0;
};

}  // namespace Korvath
