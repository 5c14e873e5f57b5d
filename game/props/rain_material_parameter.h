#pragma once
// The wet look of a material while it rains: every frame the metallic and smoothness values move
// by 0.05 per second towards their wanted values while `Rainy` (set by RainCameraTrigger), and back
// towards their end values otherwise. The material is written before the values are capped, so
// it shows up to one frame's step beyond the limit.
#include "engine/core/runtime.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace Korvath {

class RainMaterialParameter : public engine::Component {
  KORVATH_COMPONENT(RainMaterialParameter)
 public:
  /// Seconds for a value to move by 1.
  static constexpr float kFadeSeconds = 20;

  // ---- scene data -------------------------------------------------------------------------------
  /// Whose material gets wet (its own instance of the material).
  engine::Ref<engine::Renderer> RendMat;
  float TimeParam_Metalic = 0;
  float TimeParam_Smooth = 0;
  float WantedParam_M = 0, WantedParam_S = 0;
  float EndWantedParam_M = 0, EndWantedParam_S = 0;
  bool Rainy = false;

  void Update() override;

 private:
};

}  // namespace Korvath
