#pragma once
// The gun of an enemy soldier, on the gun's own object (normally a child of the soldier). The
// soldier's AI asks whether it is ready and where to fire; the gun paces its shots, restarts its
// sound and muzzle flash, and creates a bullet from its template facing the target point. The
// bullet then flies and hits by itself (tag "EnemyBullet": the player and cars read its damage).
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine

namespace Korvath {

class EnemyWeapon : public engine::Component {
  KORVATH_COMPONENT(EnemyWeapon)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// The bullet: a template with a Bullet component (speed, damage), tagged "EnemyBullet".
  engine::Template bulletPrefab;
  /// The muzzle: where bullets appear and which way they face.
  engine::Ref<engine::Transform> bulletPosition;
  /// Seconds after the shot at which a created bullet is destroyed.
  float bulletLifeTime = 1;
  /// Minimum seconds between two shots (game time: the cool-down stands still while paused).
  float shootFrequency = 0.5f;
  /// Shot sound and muzzle flash, restarted on every shot.
  engine::Ref<engine::AudioSource> fireSound;
  engine::Ref<engine::ParticleSystem> fireParticleSystem;

  // ---- runtime state ----------------------------------------------------------------------------
  /// Ready to fire; false from a shot until the scheduled CanShootTrue.
  bool canShoot = true;

  // ---- properties -------------------------------------------------------------------------------
  bool CanShoot() const { return canShoot; }

  // ---- operations -------------------------------------------------------------------------------
  /// Fires one bullet at a world point if the gun is ready; otherwise does nothing.
  void Fire(engine::Vec3 positionWhereToFire);
  /// Ends the cool-down. Reached through the call that Fire schedules by this name.
  void CanShootTrue();

  void Start() override;

 private:
};

}  // namespace Korvath
