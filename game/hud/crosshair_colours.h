#pragma once
// The crosshair's colours after the player's crosshair-colour setting (a colour-blind-safe
// palette, GameSettings): the crosshair and the one shown over an enemy. The first entry of the
// palette gives back the scene's own colours; every entry keeps the images' own opacity.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {
class Image;
}

namespace Korvath {

class CrosshairColours {
 public:
  /// Colours the two images (either may be null) when the setting changed since the last call.
  void Apply(engine::Image* crosshair, engine::Image* onEnemy);

 private:
  uint64_t revision_ = 0;
  bool sceneTaken_ = false;
  engine::Color sceneCrosshair_, sceneOnEnemy_;
};

}  // namespace Korvath
