#pragma once
// Chooses which of a play scene's two input controllers takes part: the keyboard-and-mouse one
// (the default) or the touch one (`korvath play --touch`). Both controller objects carry the tag
// "InputController"; the selector activates the chosen one and deactivates the other when it
// wakes. Components find the controller by tag among active objects, and the player does so when
// it wakes, so the selector's object must come before the player's in the scene data: objects wake
// in the order they are listed.
//
// Scene data (the touch object usually starts inactive and comes from the "touch_controls" template):
//   {"name": "InputControllers", "components": [
//      {"type": "InputControllerSelector", "desktop": "#desktopInput", "touch": "#touchInput"}],
//    "children": [
//      {"name": "DesktopInputController", "id": "desktopInput", "tag": "InputController", ...},
//      {"name": "TouchInputController", "id": "touchInput", "template": "@touch_controls"}]}
#include "engine/core/runtime.h"

namespace Korvath {

class InputControllerSelector : public engine::Component {
  KORVATH_COMPONENT(InputControllerSelector)
 public:
  /// The object of the keyboard-and-mouse controller.
  engine::Ref<engine::SceneObject> desktop;
  /// The object of the touch controller.
  engine::Ref<engine::SceneObject> touch;

  /// The controls the process plays with; the window app sets it from its flags before it loads a
  /// scene, and it holds for every scene loaded afterwards. Off by default.
  static void SetTouchControls(bool on) { touchControls_ = on; }
  static bool TouchControls() { return touchControls_; }

  void Awake() override;

 private:
  static inline bool touchControls_ = false;
};

}  // namespace Korvath
