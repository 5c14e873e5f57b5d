/*
 * Keeps one wave of enemies going at a time. Update drops vanished members from enemiesList and,
 * once it is empty, schedules GenerateEnemies by name after a random wait; GenerateEnemies fills
 * the list again and sets canGenerate. That flag starts false and is cleared on scheduling, so at
 * most one call from Update is pending at a time, and none before the opening wave that Start
 * schedules.
 */
#include "game/enemies/dynamic_enemy_generator.h"

#include <algorithm>
#include <cstdint>

#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"

namespace Korvath {

KORVATH_REGISTER(DynamicEnemyGenerator) {
  t.Field("enemiesPrefabs", &DynamicEnemyGenerator::enemiesPrefabs)
      .Field("minTimeGeneration", &DynamicEnemyGenerator::minTimeGeneration)
      .Field("maxTimeGeneration", &DynamicEnemyGenerator::maxTimeGeneration)
      .Field("maxDistanceToPlayer", &DynamicEnemyGenerator::maxDistanceToPlayer)
      .Field("maxNpcCount", &DynamicEnemyGenerator::maxNpcCount)
      .Op("GenerateEnemies", &DynamicEnemyGenerator::GenerateEnemies);
}

void DynamicEnemyGenerator::Start() {
  player = engine::FindWithTag(Tags::Player);
  if (!player) engine::log::Error("DynamicEnemyGenerator: no player found in the game.");
  ScheduleCall("GenerateEnemies", 5.0f);
  engine::SceneObject* managerObject = engine::FindWithTag(Tags::GameManager);
  if (!managerObject) engine::log::Error("DynamicEnemyGenerator: no GameManager was found in the game.");
  // May stay null: GenerateEnemies then treats the game as running.
  gameManager = managerObject ? managerObject->GetComponent<GameManager>() : nullptr;
}

void DynamicEnemyGenerator::Update() {
  const auto gone = std::find_if(enemiesList.begin(), enemiesList.end(), [](const auto& e) { return !e; });
  // Removes one entry per frame, so three members lost together take three frames to clear.
  if (gone != enemiesList.end()) enemiesList.erase(gone);
  if (enemiesList.empty() && canGenerate) {
    ScheduleCall("GenerateEnemies", engine::random::Range(minTimeGeneration, maxTimeGeneration));
    canGenerate = false;
  }
}

// Needs a live player, because the loop dereferences it; GenerateEnemies checks that first.
bool DynamicEnemyGenerator::Blocked(engine::Vec3 from, engine::Vec3 to) const {
  const engine::Vec3 d = to - from;
  const float length = d.Length();
  if (length <= 0) return false;
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(from, d, length)) {
    // The player's own colliders are where the line starts, not in its way.
    const engine::SceneObject* o = hit.object.get();
    if (o && (o == player.get() || o->transform().IsChildOf(player->transform()))) continue;
    return true;
  }
  return false;
}

void DynamicEnemyGenerator::GenerateEnemies() {
  const GameManager* manager = gameManager.get();
  engine::SceneObject* p = player.get();
  const int templates = static_cast<int>(enemiesPrefabs.size());
  if (p && !(manager && manager->IsGameStopped())) {
    if (templates == 0) {
      ReportErrorOnce("enemiesPrefabs", "enemiesPrefabs is empty; no wave is created");
    } else {
      const uint8_t count = static_cast<uint8_t>(engine::random::Range(1, std::max(maxNpcCount, 1) + 1));
      const uint8_t t = static_cast<uint8_t>(engine::random::Range(0, templates));
      // The fallback keeps the index valid should t ever equal the list size.
      const engine::Template& wave = t < templates ? enemiesPrefabs[t] : enemiesPrefabs[0];
      if (!wave.valid()) {
        ReportErrorOnce("enemiesPrefabs" + std::to_string(t), "enemiesPrefabs[" + std::to_string(t) + "] is not a template; no wave is created");
      } else {
        for (int i = 0; i < count; ++i) {
          const engine::Vec3 r = p->transform().right();
          const float x = engine::random::Range(std::min(r.x, -r.x), std::max(r.x, -r.x));
          const float z = engine::random::Range(std::min(r.z, -r.z), std::max(r.z, -r.z));
          const engine::Vec3 from = p->transform().position();
          // With right = (0.6, 0, 0.8) and a distance of 20, x lies within 12 m and z within 16 m
          // of the player.
          const engine::Vec3 at = from + engine::Vec3{x, r.y, z} * maxDistanceToPlayer;
          // A blocked point is dropped, not retried, so a wave can be smaller than count, or
          // empty.
          if (Blocked(from, at)) continue;
          // At the spawn point with the template's own rotation.
          engine::SceneObject* enemy = engine::RT().Instantiate(wave, at);
          if (!enemy) continue;
          enemiesList.emplace_back(enemy);
        }
      }
    }
  }
  // Set on every path, also when the game is stopped or nothing was created; otherwise Update
  // would never schedule another try.
  canGenerate = true;
}

}  // namespace Korvath
