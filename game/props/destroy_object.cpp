/*
 * Destroys its object by one of two routes: a delay scheduled at start, or an age check that first
 * stops a particle effect and then schedules the same delay.
 */
#include "game/props/destroy_object.h"

#include "engine/fx/particle_system.h"

namespace Korvath {

KORVATH_REGISTER(DestroyObject) {
  t.Field("TimeDestroy", &DestroyObject::TimeDestroy)
      .Field("MaxTimeParticle", &DestroyObject::MaxTimeParticle)
      .Field("TimeDestroyParticle", &DestroyObject::TimeDestroyParticle)
      .Field("isParticle", &DestroyObject::isParticle)
      .Field("Particle", &DestroyObject::Particle);
}

void DestroyObject::Start() {
  if (!isParticle) engine::Destroy(&object(), TimeDestroy);
}

void DestroyObject::Update() {
  TimeDestroyParticle += engine::FrameTime();
  // The flag keeps later frames from stopping and scheduling again. Counting from 0,
  // MaxTimeParticle 2 and TimeDestroy 1 remove the object after about 3 seconds.
  if (!isParticle || decided_ || TimeDestroyParticle < MaxTimeParticle) return;
  // The first decision counts: the object goes TimeDestroy seconds after it.
  decided_ = true;
  engine::SceneObject* carrier = Particle.get();
  auto* particles = carrier ? carrier->GetComponent<engine::ParticleSystem>() : nullptr;
  if (particles) {
    particles->Stop();
  } else {
    ReportError("Particle: not set or without a ParticleSystem; nothing to stop.");
  }
  engine::Destroy(&object(), TimeDestroy);
}

}  // namespace Korvath
