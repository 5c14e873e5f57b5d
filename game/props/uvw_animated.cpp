/*
 * Scrolls a texture by adding to a stored offset each late frame and writing it to one material of
 * the object's renderer.
 */
#include "game/props/uvw_animated.h"

#include "engine/fx/renderer.h"
#include "engine/platform/log.h"

namespace Korvath {

KORVATH_REGISTER(UVW_Animated) {
  t.Field("materialIndex", &UVW_Animated::materialIndex)
      .Field("uvAnimationRate", &UVW_Animated::uvAnimationRate)
      .Field("textureName", &UVW_Animated::textureName)
      .Field("uvOffset", &UVW_Animated::uvOffset);
}

void UVW_Animated::LateUpdate() {
  const float dt = engine::FrameTime();
  // Advances before the renderer checks, so the offset keeps growing while the renderer is
  // disabled and the texture reappears further along. At rate (1, 0), a 0.02 s frame adds 0.02 to
  // x.
  uvOffset = uvOffset + uvAnimationRate * dt;
  auto* renderer = GetComponent<engine::Renderer>();
  if (!renderer) {
    ReportErrorOnce("noRenderer", "the object has no renderer; nothing scrolls.");
    return;
  }
  if (!renderer->enabled()) return;
  // materialAt logs a bad index once for the renderer.
  if (engine::Material* material = renderer->materialAt(materialIndex)) {
    material->EnableKeyword("_EMISSION");
    material->SetTextureOffset(textureName, uvOffset);
  }
}

}  // namespace Korvath
