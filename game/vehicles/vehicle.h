#pragma once
// A drivable car as a whole: the seat and exit points for the player, its health and health bar,
// its engine sound, its heads-up controls and its explosion. It sits on the car's root object
// (tag "Car", layer "Vehicle") next to the car's Rigidbody, its colliders, an AudioSource (the
// engine sound) and the WheelDrive that does the driving.
//
// Bullets wear it down by a sixth of their damage on trigger contact; at no health, or when a
// grenade goes off next to it, it explodes once: effect, sound, the wreck's fire, a push on every
// body within explosionRadius, and the end of the game when the player is within that reach.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "game/flow/notifiers.h"

namespace engine {
class AudioSource;
class Collider;
class ParticleSystem;
class Rigidbody;
class Slider;
}  // namespace engine

namespace Korvath {

class GameManager;
class WheelDrive;

class Vehicle : public engine::Component, public IGameNotifier {
  KORVATH_COMPONENT(Vehicle)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// The seat: while driving, the player is held at its position and rotation.
  engine::Ref<engine::Transform> playerSit;
  /// Where the player stands after getting out.
  engine::Ref<engine::Transform> playerStand;
  /// Explosion effect (carries a ParticleSystem) and explosion sound (carries an AudioSource).
  engine::Template explosionEffect;
  engine::Template explosionSound;
  /// The wreck's fire, started by the explosion.
  engine::Ref<engine::ParticleSystem> flameEffect;
  /// The car's health bar, 0..100.
  engine::Ref<engine::Slider> sliderXP;
  /// Heads-up objects shown only while the player is in the car.
  std::vector<engine::Ref<engine::SceneObject>> allUITarvos;
  float xp = 100;
  float explosionRadius = 3;  // metres: the push's radius and the reach on the player
  float explosionForce = 10;  // strength of the push

  // ---- runtime state ----------------------------------------------------------------------------
  engine::Ref<GameManager> gameManager;
  engine::Ref<engine::AudioSource> idleSound;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<WheelDrive> wheelDrive;
  bool wasExplode = false;
  bool isPlayerIn = false;

  bool WasExplode() const { return wasExplode; }

  /// Occupancy on, engine sound, heads-up on, brakes released.
  void PlayerGetIn();
  /// Occupancy off, engine sound off, heads-up off, brakes applied.
  void PlayerGetOut();
  /// The explosion; a car explodes once.
  void Explode();

  // IGameNotifier
  void GameResumed() override;
  void GameStopped() override;
  void GameEnded() override;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  /// Cars exploded, and metres driven by the player in any car, since the process started (the
  /// run report reads them).
  static int ExplodedCount();
  static double DistanceDriven();

 private:
  /// The car's position at the last frame the player drove it.
  engine::Vec3 lastDrivenPosition_;
  bool hasLastDrivenPosition_ = false;
  /// Bullets that already cost health (one hit each, however many colliders they touch).
  std::vector<engine::Ref<engine::SceneObject>> takenBullets_;
  void SetHealthBar(float value);
  void SetHeadsUp(bool shown);
  void PlayIdle(bool play);
};

}  // namespace Korvath
