#include "game/vehicles/explosion_effects.h"

#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/fx/particle_system.h"

namespace Korvath {

void SpawnTimedEffect(const engine::Template& effect, engine::Vec3 position, engine::Quat rotation,
                      const engine::Component& owner, const std::string& field) {
  if (!effect) {
    owner.ReportError(field + ": no template set; the explosion shows no effect.");
    return;
  }
  engine::SceneObject* copy = engine::Instantiate(effect, position, rotation);
  if (!copy) return;
  const engine::ParticleSystem* particles = copy->GetComponentInChildren<engine::ParticleSystem>();
  if (!particles) {
    owner.ReportError(field + ": template '" + effect.name() + "' has no ParticleSystem; the copy is removed at once.");
    engine::Destroy(copy);
    return;
  }
  engine::Destroy(copy, particles->main.duration);
}

void SpawnTimedSound(const engine::Template& sound, engine::Vec3 position, engine::Quat rotation, float seconds,
                     const engine::Component& owner, const std::string& field) {
  if (!sound) {
    owner.ReportError(field + ": no template set; the explosion makes no sound.");
    return;
  }
  engine::SceneObject* copy = engine::Instantiate(sound, position, rotation);
  if (!copy) return;
  if (engine::AudioSource* source = copy->GetComponentInChildren<engine::AudioSource>()) {
    source->Play();
  } else {
    owner.ReportError(field + ": template '" + sound.name() + "' has no AudioSource; the explosion makes no sound.");
  }
  engine::Destroy(copy, seconds);
}

}  // namespace Korvath
