#pragma once
// A look area: a UI graphic that turns finger drags into per-frame look deltas (degrees), with a
// lower sensitivity while the weapon's scope is on. A scene may hold several; the touch controller
// reads them every frame.
//
// The values add up the drags since they were last read; the reads HorizontalValue / VertivalValue
// return them and start again from 0, so every frame with a drag turns the view by all of that
// frame's movement and a frame without one reads 0.
#include "engine/core/runtime.h"
#include "engine/ui/pointer.h"
#include "game/flow/notifiers.h"

namespace Korvath {

class Touchpad : public engine::Component, public engine::IPointerHandler, public IScopeNotifier {
  KORVATH_COMPONENT(Touchpad)
 public:
  /// Normal sensitivity, from the save data on the first frame.
  float sensitivity = 0;
  /// Sensitivity while the scope is on, from the save data on the first frame.
  float scopeSensitivity = 0;
  /// The one in force.
  float currentSensitivity = 0;
  /// A finger is down on this touchpad.
  bool isPressed = false;
  /// Look delta of the drags since the last read, degrees.
  float horizontalValue = 0;
  float vertivalValue = 0;

  /// The look delta gathered since the last read of the same axis; the read clears it.
  float HorizontalValue();
  float VertivalValue();
  bool IsPressed() const { return isPressed; }

  // IPointerHandler
  void OnPointerDown(const engine::PointerEvent& e) override;
  /// Adds sensitivity x the movement since the previous event x 0.0061.
  void OnDrag(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;

  // IScopeNotifier
  void ScopeActive() override { currentSensitivity = scopeSensitivity; }
  void ScopeDisactivate() override { currentSensitivity = sensitivity; }

  void Start() override;
  /// A touchpad hidden while pressed never sees the finger lift; it lets go here, or it would
  /// stay "pressed" and keep the touchpads after it from turning the camera.
  void OnDisable() override;
};

}  // namespace Korvath
