#pragma once
// The hand grenade. Its fuse runs from the moment it exists (in the hand or in flight); a label
// counts the whole seconds down, and when the fuse is out it explodes: effect and sound, a push on
// every body within explosionRadius, death to the soldiers in it, cars blown up, and the end of the
// game when the player is in reach.
//
// The template carries a Rigidbody (kinematic while in the hand) and a collider besides this.
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {
class Text;
}  // namespace engine

namespace Korvath {

class Grenade : public engine::Component {
  KORVATH_COMPONENT(Grenade)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  float delay = 5;            // seconds left on the fuse
  float explosionRadius = 5;  // metres
  float explosionForce = 10;  // strength of the push
  engine::Template explosionEffect;
  engine::Template explosionSound;
  /// The countdown label.
  engine::Ref<engine::Text> text;

  /// Explodes now (once).
  void Explode();

  void Start() override;
  void Update() override;

  /// Grenades exploded since the process started (the run report reads it).
  static int ExplodedCount();

 private:
  bool exploded_ = false;
};

}  // namespace Korvath
