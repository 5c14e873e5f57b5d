#pragma once
// Spins its object about its own x, y and/or z axes: at `speed` degrees per second, or with `rand`
// at per-axis speeds that are redrawn every 4 seconds (x in [1, 50), y in [1, 100), z in [1, 1000)
// degrees per second; the scene's speeds hold until the first redraw).
#include "engine/core/runtime.h"

namespace Korvath {

class RotateObject : public engine::Component {
  KORVATH_COMPONENT(RotateObject)
 public:
  static constexpr float kRedrawSeconds = 4;

  // ---- scene data -------------------------------------------------------------------------------
  bool rot_x = false, rot_y = false, rot_z = false;
  bool rand = false;
  /// Degrees per second about every chosen axis without `rand`.
  float speed = 0;
  /// Degrees per second per axis with `rand`.
  float speed_X = 0, speed_Y = 0, speed_Z = 0;
  /// Seconds since the last redraw.
  float timeRand = 0;

  void Update() override;
};

}  // namespace Korvath
