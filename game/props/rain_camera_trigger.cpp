/*
 * Switches a rain effect and a wet material on and off as the player enters and leaves a volume.
 * The trigger callbacks filter by tag, fetch the particle system through `Rain` and, outdoors,
 * pass the wet state on through `SetRainy`. That only sets a flag; `RainMaterialParameter` does
 * the gradual fade in its own `Update`.
 */
#include "game/props/rain_camera_trigger.h"

#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "game/flow/tags.h"
#include "game/props/rain_material_parameter.h"

namespace Korvath {

KORVATH_REGISTER(RainCameraTrigger) {
  t.Field("CameraRain", &RainCameraTrigger::CameraRain)
      .Field("PlayerMaterial", &RainCameraTrigger::PlayerMaterial)
      .Field("outdoor", &RainCameraTrigger::outdoor);
}

void RainCameraTrigger::Start() {
  // An indoor volume keeps its scene references and leaves the rain's initial state as it is.
  // Outdoors, the lookups below replace whatever the scene had set.
  if (!outdoor) return;
  CameraRain = engine::FindByName(kRainName);
  PlayerMaterial = engine::FindByName(kMaterialControlName);
  if (engine::ParticleSystem* rain = Rain()) rain->Stop();
}

// Looks the component up on every call and returns null after reporting, so each caller has to
// test the result.
engine::ParticleSystem* RainCameraTrigger::Rain() {
  engine::SceneObject* carrier = CameraRain.get();
  auto* rain = carrier ? carrier->GetComponent<engine::ParticleSystem>() : nullptr;
  if (!rain) {
    ReportErrorOnce("noRain", "CameraRain: " +
                                  (outdoor ? std::string("no object named ") + kRainName + " with a ParticleSystem"
                                           : std::string("not set or without a ParticleSystem")) +
                                  "; no rain falls.");
  }
  return rain;
}

void RainCameraTrigger::SetRainy(bool rainy) {
  engine::SceneObject* carrier = PlayerMaterial.get();
  auto* wet = carrier ? carrier->GetComponent<RainMaterialParameter>() : nullptr;
  if (wet) {
    wet->Rainy = rainy;
  } else {
    ReportErrorOnce("noMaterial", std::string("PlayerMaterial: no object named ") + kMaterialControlName +
                                      " with a RainMaterialParameter; nothing gets wet.");
  }
}

void RainCameraTrigger::OnTriggerStay(engine::Collider& other) {
  if (!other.object().CompareTag(Tags::Player)) return;
  if (engine::ParticleSystem* rain = Rain()) rain->Play();
  // Indoor volumes skip this, so an unset `PlayerMaterial` is no error for them.
  if (outdoor) SetRainy(true);
}

void RainCameraTrigger::OnTriggerExit(engine::Collider& other) {
  if (!other.object().CompareTag(Tags::Player)) return;
  if (engine::ParticleSystem* rain = Rain()) rain->Stop();
  if (outdoor) SetRainy(false);
}

}  // namespace Korvath
