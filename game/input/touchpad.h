#pragma once
// A look area: a UI graphic that turns finger drags into per-frame look deltas (degrees), with a
// lower sensitivity while the weapon's scope is on. A scene may hold several; the touch controller
// reads them every frame.
//
// The values keep the last drag's movement; the reads HorizontalValue / VertivalValue return a
// value only when it changed since the value they returned last, so a frame without a new drag
// reads 0.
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
  /// Look delta of the last drag event, degrees.
  float horizontalValue = 0;
  float vertivalValue = 0;
  /// The values returned by the last changed-value reads.
  float previousHorizontalValue = 0;
  float previousVerticalValue = 0;

  /// Changed-value reads: 0 when the value equals the one returned last time, else the value
  /// (which then becomes the one returned last time).
  float HorizontalValue();
  float VertivalValue();
  bool IsPressed() const { return isPressed; }

  // IPointerHandler
  void OnPointerDown(const engine::PointerEvent& e) override;
  /// Sensitivity x the movement since the previous event x 0.0061; overwrites, never adds up.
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
