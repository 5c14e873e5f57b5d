/*
 * Fades a material's metallic and gloss values up while it rains and down when it stops. Each
 * `Update` moves both stored values by one step, writes them to the material and then limits them
 * for the next frame. The direction comes from `Rainy`, which another component sets.
 */
#include "game/props/rain_material_parameter.h"

#include <algorithm>

#include "engine/fx/renderer.h"
#include "engine/platform/log.h"

namespace Korvath {

KORVATH_REGISTER(RainMaterialParameter) {
  t.Field("RendMat", &RainMaterialParameter::RendMat)
      .Field("TimeParam_Metalic", &RainMaterialParameter::TimeParam_Metalic)
      .Field("TimeParam_Smooth", &RainMaterialParameter::TimeParam_Smooth)
      .Field("WantedParam_M", &RainMaterialParameter::WantedParam_M)
      .Field("WantedParam_S", &RainMaterialParameter::WantedParam_S)
      .Field("EndWantedParam_M", &RainMaterialParameter::EndWantedParam_M)
      .Field("EndWantedParam_S", &RainMaterialParameter::EndWantedParam_S)
      .Field("Rainy", &RainMaterialParameter::Rainy);
}

void RainMaterialParameter::Update() {
  // A frame of 0.02 s gives a step of 0.02 / 20 = 0.001.
  const float step = engine::FrameTime() / kFadeSeconds;
  const float sign = Rainy ? 1.0f : -1.0f;
  TimeParam_Metalic += sign * step;
  TimeParam_Smooth += sign * step;
  if (engine::Renderer* renderer = RendMat.get()) {
    engine::Material& material = renderer->material();
    material.SetFloat("_Metallic", TimeParam_Metalic);
    material.SetFloat("_Glossiness", TimeParam_Smooth);
  } else {
    ReportErrorOnce("noRenderer", "RendMat: not set; no material gets wet.");
  }
  // Only the limit in the direction of travel applies: the wanted values cap the rise, the end
  // values stop the fall. When `Rainy` flips, the values therefore fade from where they are
  // instead of jumping.
  if (Rainy) {
    TimeParam_Metalic = std::min(TimeParam_Metalic, WantedParam_M);
    TimeParam_Smooth = std::min(TimeParam_Smooth, WantedParam_S);
  } else {
    TimeParam_Metalic = std::max(TimeParam_Metalic, EndWantedParam_M);
    TimeParam_Smooth = std::max(TimeParam_Smooth, EndWantedParam_S);
  }
}

}  // namespace Korvath
