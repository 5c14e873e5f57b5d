#pragma once
// Removes a short-lived effect object. Without `isParticle` the object goes `TimeDestroy` seconds
// after its first frame. In particle mode it counts its age every frame; once the age reaches
// `MaxTimeParticle` it stops the particle effect on `Particle` (live particles fade out) and goes
// `TimeDestroy` seconds later.
#include "engine/core/runtime.h"

namespace Korvath {

class DestroyObject : public engine::Component {
  KORVATH_COMPONENT(DestroyObject)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// Seconds from the decision to the destruction.
  float TimeDestroy = 0;
  /// Particle mode: age in seconds at which the effect is stopped.
  float MaxTimeParticle = 0;
  /// Age so far, seconds (grows every frame).
  float TimeDestroyParticle = 0;
  bool isParticle = false;
  /// Carrier of the ParticleSystem to stop.
  engine::Ref<engine::SceneObject> Particle;

  void Start() override;
  void Update() override;

 private:
  bool decided_ = false;
};

}  // namespace Korvath
