#pragma once
// A rain volume (a trigger collider). While the player (tag "Player") stays inside, the rain
// particle effect on `CameraRain` plays; when the player leaves it stops at once. An `outdoor`
// volume finds its partners by name on its first frame (the effect object "Rain", which it stops,
// and the wet-look control "RainMaterialParameterControl") and also makes that material wet while
// the player is inside. An indoor volume uses the partners set in the scene and leaves the
// material alone.
#include "engine/core/runtime.h"

namespace engine {
class Collider;
class ParticleSystem;
}  // namespace engine

namespace Korvath {

class RainCameraTrigger : public engine::Component {
  KORVATH_COMPONENT(RainCameraTrigger)
 public:
  static constexpr const char* kRainName = "Rain";
  static constexpr const char* kMaterialControlName = "RainMaterialParameterControl";

  // ---- scene data (looked up by name on the first frame when `outdoor`) -------------------------
  /// Carrier of the rain ParticleSystem.
  engine::Ref<engine::SceneObject> CameraRain;
  /// Carrier of the RainMaterialParameter.
  engine::Ref<engine::SceneObject> PlayerMaterial;
  bool outdoor = false;

  void Start() override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  engine::ParticleSystem* Rain();
  void SetRainy(bool rainy);
};

}  // namespace Korvath
