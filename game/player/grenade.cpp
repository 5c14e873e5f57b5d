/*
 * Counts a grenade's fuse down each frame and carries out the explosion. Update and callers of the
 * registered Explode operation end in the same method, which exploded_ lets through once. Blast
 * passes objects to a callback that picks the effect by tag, and the grenade's own object is
 * destroyed last, after its position and rotation have served the effect, the blast and the sound.
 */
#include "game/player/grenade.h"

#include <cmath>
#include <string>

#include "engine/ui/graphics.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"
#include "game/vehicles/explosion_effects.h"
#include "game/vehicles/vehicle.h"

namespace Korvath {

namespace {

constexpr float kExplosionSoundTime = 4;
// Shared by all grenades and raised only in Explode, so it outlives each grenade object.
int gExploded = 0;

}  // namespace

KORVATH_REGISTER(Grenade) {
  t.Field("delay", &Grenade::delay)
      .Field("explosionRadius", &Grenade::explosionRadius)
      .Field("explosionForce", &Grenade::explosionForce)
      .Field("explosionEffect", &Grenade::explosionEffect)
      .Field("explosionSound", &Grenade::explosionSound)
      .Field("text", &Grenade::text)
      .Op("Explode", &Grenade::Explode);
}

int Grenade::ExplodedCount() { return gExploded; }

void Grenade::Start() {
  // A fuse or reach that is not a usable number would leave the grenade lying for ever.
  auto check = [this](const char* field, float& value, float fallback) {
    // isfinite turns away NaN and infinity, with which the fuse would never fall below 0. A delay
    // of -1 becomes 5; a delay of 0 is kept and runs out in the first frame that takes any time.
    if (std::isfinite(value) && value >= 0) return;
    ReportError(std::string(field) + ": " + std::to_string(value) + " must be a number >= 0; using " +
                std::to_string(fallback) + ".");
    value = fallback;
  };
  check("delay", delay, 5);
  check("explosionRadius", explosionRadius, 5);
  check("explosionForce", explosionForce, 10);
}

void Grenade::Update() {
  if (exploded_) return;
  delay -= engine::FrameTime();
  if (engine::Text* label = text.get()) {
    // The cast drops the fraction: 4.9 seconds shows 4, and the last second shows 0.
    label->text = "爆炸 " + std::to_string(static_cast<int>(delay));
  }
  if (delay < 0) Explode();
}

void Grenade::Explode() {
  if (exploded_) return;
  // Set before the blast, so that a call arriving while the callback is at work returns at the
  // test above.
  exploded_ = true;
  ++gExploded;

  const engine::Vec3 position = transform().position();
  const engine::Quat rotation = transform().rotation();
  SpawnTimedEffect(explosionEffect, position, rotation, *this, "explosionEffect");

  GameManager* manager = nullptr;
  // Looked up once, ahead of the blast, and used by the callback; it stays null when the scene has
  // no manager.
  if (engine::SceneObject* gm = engine::FindWithTag(Tags::GameManager)) manager = gm->GetComponent<GameManager>();

  Blast(position, explosionRadius, explosionForce, [&](engine::SceneObject& o) {
    if (o.TagContains(Tags::Enemy)) {
      if (EnemyBehaviour* enemy = o.GetComponent<EnemyBehaviour>()) enemy->EnemyDie();
    } else if (o.CompareTag(Tags::Player)) {
      // The player's own object only: a spent player bullet lying in reach is not the player.
      if (manager) {
        manager->EndGame();
      } else {
        ReportError("the blast reached the player but there is no GameManager to end the game.");
      }
    } else if (o.TagContains(Tags::Car)) {
      if (Vehicle* car = o.GetComponent<Vehicle>()) car->Explode();
    }
  });

  SpawnTimedSound(explosionSound, position, rotation, kExplosionSoundTime, *this, "explosionSound");
  engine::Destroy(&object());
}

}  // namespace Korvath
