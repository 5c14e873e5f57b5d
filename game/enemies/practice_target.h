#pragma once
// A practice target for the play scene: a post that fires enemy bullets at the player while he is
// within range. It stands in for the soldiers where a level wants a fixed shooter.
#include "engine/core/runtime.h"

namespace Korvath {

class PracticeTarget : public engine::Component {
  KORVATH_COMPONENT(PracticeTarget)
 public:
  /// The bullet to fire (a Bullet tagged "EnemyBullet").
  engine::Template bulletPrefab;
  /// Where bullets leave; the target's own position when unset.
  engine::Ref<engine::Transform> muzzle;
  /// Seconds between shots (game time).
  float shootInterval = 0.25f;
  /// The player is shot at only within this distance, metres.
  float range = 20.0f;
  /// Height above the player's feet that the bullets aim at, metres.
  float aimHeight = 1.2f;
  /// Seconds after which a fired bullet is destroyed (a miss flies on until then).
  float bulletLifeTime = 1.0f;

  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::SceneObject> player_;
  double nextShot_ = 0;
};

}  // namespace Korvath
