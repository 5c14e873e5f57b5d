/*
 * Keeps a car's health, its engine sound, its heads-up display and its single explosion in step
 * with who sits in it. Start looks up the neighbouring components and registers with the
 * GameManager, whose pause, resume and end calls then switch sound and display. PlayerGetIn and
 * PlayerGetOut set the occupancy flag that Update, GameResumed and Explode read. Bullet triggers
 * lower xp, and at zero or below they lead to Explode, which can also be called directly and does
 * its work once. Two totals are shared by all cars.
 */
#include "game/vehicles/vehicle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/ui/controls.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"
#include "game/player/bullet.h"
#include "game/vehicles/explosion_effects.h"
#include "game/vehicles/wheel_drive.h"

namespace Korvath {

namespace {

constexpr float kFullHealth = 100;
/// A bullet costs the car this share of its damage.
constexpr float kBulletDamageDivisor = -6;
/// Engine pitch: 1 at rest, rising by this much per metre per second, capped.
constexpr float kPitchPerSpeed = 0.05f;
// The cap is reached at 20 metres per second: 20 * 0.05 + 1 = 2. At 10 the pitch is 1.5.
constexpr float kMaxPitch = 2;
constexpr float kExplosionSoundTime = 4;

// These totals belong to the process and not to one car, so they outlive each Vehicle, and nothing
// here sets them back to zero.
int gExploded = 0;
double gDistanceDriven = 0;

}  // namespace

KORVATH_REGISTER(Vehicle) {
  t.Field("playerSit", &Vehicle::playerSit)
      .Field("playerStand", &Vehicle::playerStand)
      .Field("explosionEffect", &Vehicle::explosionEffect)
      .Field("explosionSound", &Vehicle::explosionSound)
      .Field("flameEffect", &Vehicle::flameEffect)
      .Field("sliderXP", &Vehicle::sliderXP)
      .Field("allUITarvos", &Vehicle::allUITarvos)
      .Field("xp", &Vehicle::xp)
      .Field("explosionRadius", &Vehicle::explosionRadius)
      .Field("explosionForce", &Vehicle::explosionForce)
      .Op("PlayerGetIn", &Vehicle::PlayerGetIn)
      .Op("PlayerGetOut", &Vehicle::PlayerGetOut)
      .Op("Explode", &Vehicle::Explode)
      .Op("GameResumed", &Vehicle::GameResumed)
      .Op("GameStopped", &Vehicle::GameStopped)
      .Op("GameEnded", &Vehicle::GameEnded);
}

int Vehicle::ExplodedCount() { return gExploded; }
double Vehicle::DistanceDriven() { return gDistanceDriven; }

// Each lookup may come back empty, and the car still runs with what it has: the later methods test
// every reference before using it. The tag and layer checks at the end only log.
void Vehicle::Start() {
  engine::SceneObject* gm = engine::FindWithTag(Tags::GameManager);
  if (!gm) engine::log::Error("Vehicle: no GameManager found in the game.");
  gameManager = gm ? gm->GetComponent<GameManager>() : nullptr;
  // Without this registration the car would not hear of pause, resume or game end.
  if (GameManager* manager = gameManager.get()) manager->AddGameNotifier(this);

  wheelDrive = GetComponent<WheelDrive>();
  if (!wheelDrive) engine::log::Error("Vehicle: no WheelDrive script attached to tarvo");

  idleSound = GetComponent<engine::AudioSource>();
  rb = GetComponent<engine::Rigidbody>();
  if (!rb) {
    ReportError("no Rigidbody on the car; it cannot move and is not pushed.");
  }

  // The display stays hidden until PlayerGetIn shows it.
  SetHeadsUp(false);
  SetHealthBar(kFullHealth);

  if (!object().CompareTag(Tags::Car)) engine::log::Error("Vehicle: tarvo has to be tagged as Tags.Car");
  if (engine::LayerToName(object().layer()) != Layers::Vehicle) {
    engine::log::Error("Vehicle: tarvo has to be layered as Layers.Vehicle");
  }
}

void Vehicle::Update() {
  // Forgetting the last position while the seat is empty keeps a move made without the player out
  // of the total. The first frame after getting in only records a starting point, and distance is
  // added from the second frame on.
  if (!isPlayerIn) {
    hasLastDrivenPosition_ = false;
    return;
  }
  const engine::Vec3 here = transform().position();
  if (hasLastDrivenPosition_) gDistanceDriven += engine::Distance(here, lastDrivenPosition_);
  lastDrivenPosition_ = here;
  hasLastDrivenPosition_ = true;

  const engine::Rigidbody* body = rb.get();
  engine::AudioSource* sound = idleSound.get();
  if (body && sound) sound->pitch = std::min(kMaxPitch, body->velocity().Length() * kPitchPerSpeed + 1);
}

// Bullets are the only colliders that cost health, but the bar refresh and the zero check at the
// end run for whatever touches a car that has not exploded.
void Vehicle::OnTriggerEnter(engine::Collider& other) {
  if (wasExplode) return;
  engine::SceneObject& o = other.object();
  if (o.CompareTag(Tags::EnemyBullet) || o.CompareTag(Tags::PlayerBullet)) {
    // A bullet touching two of the car's colliders is one hit.
    std::erase_if(takenBullets_, [](const engine::Ref<engine::SceneObject>& b) { return !b; });
    // Bullets are compared by object identity. Entries whose object is gone were dropped just
    // before, so the list does not grow with every shot.
    const bool seen = std::any_of(takenBullets_.begin(), takenBullets_.end(),
                                  [&o](const engine::Ref<engine::SceneObject>& b) { return b.get() == &o; });
    if (!seen) {
      takenBullets_.emplace_back(&o);
      const Bullet* bullet = o.GetComponent<Bullet>();
      // The bullet is already on the list here, so one that cannot deal damage is reported on its
      // first touch only.
      if (!bullet) {
        ReportError(o.Path() + " is tagged as a bullet but has no Bullet; no damage taken.");
      } else if (!std::isfinite(bullet->damage)) {
        ReportError(o.Path() + ": damage is not a number; no damage taken.");
      } else {
        // The divisor is negative, so the sum lowers xp: damage 30 gives 30 / -6 = -5, and 100
        // becomes 95.
        xp = xp + bullet->damage / kBulletDamageDivisor;
      }
    }
  }
  SetHealthBar(xp);
  if (xp <= 0) Explode();
}

void Vehicle::PlayerGetIn() {
  isPlayerIn = true;
  PlayIdle(true);
  SetHeadsUp(true);
  // WheelDrive::Update writes the brake torque of rear wheels only, so without this call the
  // others would keep the torque set by Brake while the player drives.
  if (WheelDrive* drive = wheelDrive.get()) drive->DeactivateBrake();
}

void Vehicle::PlayerGetOut() {
  isPlayerIn = false;
  PlayIdle(false);
  SetHeadsUp(false);
  if (WheelDrive* drive = wheelDrive.get()) drive->Brake();
}

void Vehicle::Explode() {
  if (wasExplode) return;
  // Set before anything else happens, so a call that arrives during or after the blast returns at
  // once and the car is counted once.
  wasExplode = true;
  ++gExploded;
  // A direct call can come while health is left, so xp and the bar are brought to zero here.
  xp = 0;
  SetHealthBar(0);

  const engine::Vec3 position = transform().position();
  const engine::Quat rotation = transform().rotation();
  SpawnTimedEffect(explosionEffect, position, rotation, *this, "explosionEffect");
  if (engine::ParticleSystem* flame = flameEffect.get()) flame->Play();
  SpawnTimedSound(explosionSound, position, rotation, kExplosionSoundTime, *this, "explosionSound");

  bool playerReached = false;
  // Shared by the blast query and the seat check below. The flag it sets keeps the seat check from
  // ending the game a second time.
  auto reachPlayer = [&] {
    playerReached = true;
    if (GameManager* manager = gameManager.get()) {
      manager->EndGame();
    } else {
      ReportError("the explosion reached the player but there is no GameManager to end the game.");
    }
  };
  Blast(position, explosionRadius, explosionForce, [&](engine::SceneObject& o) {
    if (o.CompareTag(Tags::Player)) reachPlayer();
  });
  // The seated player's capsule takes no part in the world's contacts (its collisions are off while
  // driving), so the query cannot see it; the seat is within the car's own reach.
  if (isPlayerIn && !playerReached) reachPlayer();

  if (WheelDrive* drive = wheelDrive.get()) drive->Brake();
}

void Vehicle::GameResumed() {
  // An empty car must stay silent and without its display after a pause, so only the occupied one
  // switches them back on.
  if (!isPlayerIn) return;
  PlayIdle(true);
  SetHeadsUp(true);
}

// Occupancy is left as it is, which is how GameResumed knows whether to restore sound and display.
void Vehicle::GameStopped() {
  PlayIdle(false);
  SetHeadsUp(false);
}

void Vehicle::GameEnded() {
  PlayIdle(false);
  SetHeadsUp(false);
}

void Vehicle::SetHealthBar(float value) {
  if (engine::Slider* bar = sliderXP.get()) bar->SetValue(value);
}

void Vehicle::SetHeadsUp(bool shown) {
  for (const auto& piece : allUITarvos) {
    if (engine::SceneObject* o = piece.get()) o->SetActive(shown);
  }
}

void Vehicle::PlayIdle(bool play) {
  engine::AudioSource* sound = idleSound.get();
  if (!sound) return;
  if (play) {
    sound->Play();
  } else {
    sound->Stop();
  }
}

}  // namespace Korvath
