#pragma once
// Scrolls a texture of its object's renderer: every late frame the offset grows by
// `uvAnimationRate` per second (never wrapped) and, while the renderer is enabled, is written to
// the texture `textureName` of material number `materialIndex`, whose emission is switched on.
#include <string>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace Korvath {

class UVW_Animated : public engine::Component {
  KORVATH_COMPONENT(UVW_Animated)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  int materialIndex = 0;
  /// Offset change per second.
  engine::Vec2 uvAnimationRate{1, 0};
  std::string textureName = "_MainTex";
  /// The accumulated offset.
  engine::Vec2 uvOffset{0, 0};

  void LateUpdate() override;

 private:
};

}  // namespace Korvath
