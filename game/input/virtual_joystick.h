#pragma once
// The on-screen walk control: a direction pad with proportional diagonals and a run zone above it.
// It sits on the pad's background object and receives the UI pointer events of the background and
// of the knob (a child). The finger's offset from the pad's centre gives the walk axes; a finger
// well above the pad runs. The knob follows the finger within an ellipse over the pad.
//
// The background's UI rectangle must have its pivot at its lower-right corner (pivot [1, 0]): its
// local coordinates then run from -width to 0 in x and from 0 to height in y. The knob is anchored
// at the background's centre, so that the anchored position (0, 0) is its rest place.
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/ui/pointer.h"

namespace engine {
class Image;
}

namespace Korvath {

class VirtualJoystick : public engine::Component, public engine::IPointerHandler {
  KORVATH_COMPONENT(VirtualJoystick)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// The pad's background; its UI rectangle is the reference area.
  engine::Ref<engine::Image> ImgBackground;
  /// The knob, moved by setting its anchored position.
  engine::Ref<engine::Image> ImgJoystick;

  // ---- runtime state ----------------------------------------------------------------------------
  /// Knob offset (x, 0, z), each component in -1..1, length at most 1.
  engine::Vec3 inputVector;
  /// Size of the background's rectangle, canvas units, measured on the first frame.
  float width = 0;
  float height = 0;
  /// Half-widths of the axis bands: width x 0.125 and height x 0.125.
  float minWidth = 0;
  float minHeight = 0;
  /// 0.75 x width: beyond this side offset the run zone gives no forward speed.
  float minRunWidth = 0;
  /// height + height / 6: a finger higher than this above the pad's centre runs.
  float minRunHeight = 0;
  /// Output axes: right + / left -, forward + / backward -, each in -1..1.
  float x = 0;
  float y = 0;
  /// The finger is in the run zone.
  bool isRun = false;

  float HorizontalValue() const { return x; }
  float VerticalValue() const { return y; }
  bool IsRun() const { return isRun; }
  /// The sign: 1 for a > 0, -1 for a < 0, and 0 for 0, so that a finger on the exact centre is still.
  static float GetNormalizedValue(float a) { return a > 0 ? 1.0f : (a < 0 ? -1.0f : 0.0f); }

  // IPointerHandler
  /// Same as a drag at the same place.
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnDrag(const engine::PointerEvent& e) override;
  /// Back to idle: outputs 0, knob centred.
  void OnPointerUp(const engine::PointerEvent& e) override;

  void Start() override;
  /// A pad that is hidden while a finger holds it (pause, layout switch) never sees that finger
  /// lift; it lets go here so the player does not walk on by himself afterwards.
  void OnDisable() override;

 private:
  /// Back to idle.
  void Release();
};

}  // namespace Korvath
