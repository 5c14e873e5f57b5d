#pragma once
// Every bullet, the player's (tag "PlayerBullet") and the enemies' (tag "EnemyBullet"). A bullet
// flies in a straight line at constant speed along the direction it faced when it appeared, moved
// by this component rather than by the physics engine, and tests the stretch it covers each frame
// with one ray against solid colliders so that fast bullets cannot pass through thin objects. On a
// hit it stops on the hit point, pushes the body it hit, spawns the surface effect and is destroyed
// 0.1 s later. It deals no damage itself: whoever it touches reads `damage` on trigger contact.
// The weapon that created it destroys it after the weapon's bullet lifetime at the latest.
//
// The bullet object carries a rigid body and a capsule collider besides this component.
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {
class Rigidbody;
}  // namespace engine

namespace Korvath {

class Bullet : public engine::Component {
  KORVATH_COMPONENT(Bullet)
 public:
  // ---- flight state: what each frame reads, placed first (right after the engine's own fields) so
  // that a frame over a thousand bullets waits for one cache line of each instead of two --------
  /// Flight speed, metres per second (scene data).
  float startSpeed = 0;
  /// Game time at the first frame, seconds.
  float shootTime = 0;
  /// The unit forward direction at the first frame (the flight direction).
  engine::Vec3 startingAngle;
  /// The position at the first frame.
  engine::Vec3 startingPosition;

 private:
  bool stopped_ = false;

 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// Damage handed to whoever reads it on contact.
  float damage = 0;
  /// Mark left where the bullet hits a surface; the ground, metal and concrete marks below are
  /// used on their surfaces when set, this one otherwise (ground hits leave a mark only when
  /// groundHole is set).
  engine::Template bulletHole;
  engine::Template groundHole;
  engine::Template metalHole;
  engine::Template concreteHole;
  /// Seconds before a bullet hole is destroyed.
  float bulletHoleLifetime = 5;
  /// Particle effects for ground, metal and concrete hits (each destroyed after its duration).
  engine::Template bulletGroundImpact;
  engine::Template bulletMetalImpact;
  engine::Template bulletConcreteImpact;

  // ---- runtime state ----------------------------------------------------------------------------
  /// The bullet's own rigid body, kept kinematic: this component moves the bullet.
  engine::Ref<engine::Rigidbody> rb;

  // ---- properties -------------------------------------------------------------------------------
  /// Where the bullet stopped on a hit; its current position while it flies.
  engine::Vec3 HitPoint() const { return stopped_ ? hitPoint_ : transform().position(); }

  // ---- lifecycle --------------------------------------------------------------------------------
  void Start() override;
  void Update() override;

 private:
  engine::Vec3 hitPoint_;
};

}  // namespace Korvath
