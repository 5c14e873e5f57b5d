#pragma once
// MuzzleFlash: the light and the bright sprite at a gun's muzzle for a moment after each shot.
// Flash() turns the sprite on (at a random roll, so that rapid shots do not look the same) and the
// light up to `intensity`; both fade out over `duration` seconds. The gun's own particle burst
// plays beside it.
//
// Scene data: {"type": "MuzzleFlash", "light": "#gun_flashLight", "sprite": "#gun_flashSprite",
//              "intensity": 4, "duration": 0.06}
#include "engine/core/runtime.h"
#include "engine/fx/light.h"

namespace Korvath {

class MuzzleFlash : public engine::Component {
  KORVATH_COMPONENT(MuzzleFlash)
 public:
  engine::Ref<engine::Light> light;
  engine::Ref<engine::Transform> sprite;
  float intensity = 4;
  float duration = 0.06f;

  void Awake() override;
  void Update() override;
  void Flash();
  /// Seconds of flash left (0: dark).
  float remaining() const { return remaining_; }

 private:
  void Show(float level);
  float remaining_ = 0;
};

}  // namespace Korvath
