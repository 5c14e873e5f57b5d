/*
 * Provides the parts of an explosion as free functions that keep no state: `Blast` pushes bodies
 * and hands each object reached to the caller, while the two spawn functions create copies that
 * are scheduled for destruction as soon as they are set up. Missing templates or components are
 * reported through the owner component, and the function carries on or returns without throwing.
 */
#include "game/vehicles/explosion_effects.h"

#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace Korvath {

void Blast(engine::Vec3 position, float radius, float force, const std::function<void(engine::SceneObject&)>& reached) {
  for (const engine::Ref<engine::Collider>& ref :
       engine::Physics::OverlapSphere(position, radius, engine::LayerMask::All(), /*hitTriggers=*/true)) {
    engine::Collider* collider = ref.get();
    // An earlier `reached` call may have destroyed objects further down the list, so each
    // reference is checked again before use.
    if (!collider) continue;
    engine::SceneObject& o = collider->object();
    // The push comes before the callback, which is free to destroy the object. The loop runs per
    // collider, so an object with two colliders in range is pushed and reported twice.
    if (engine::Rigidbody* body = o.GetComponent<engine::Rigidbody>()) body->AddExplosionForce(force, position, radius);
    reached(o);
  }
}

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
  // The copy's own particle system sets its lifetime: a main duration of 2 removes it after 2
  // seconds.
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
  // Also runs when no AudioSource was found, so a silent copy does not stay in the scene.
  engine::Destroy(copy, seconds);
}

}  // namespace Korvath
