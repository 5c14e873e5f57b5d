/*
 * Creates a location's enemies when the player enters it and destroys them once he stands in none.
 * Start turns the tagged child markers into Location records, pairing each spawn point with the
 * templates that share its tag; Update tests the player's x and z against those records. The
 * generated flag of a location keeps its enemies from being created again on every frame of a
 * visit, and currentLocation remembers which one to clear afterwards.
 */
#include "game/enemies/static_enemy_generator.h"

#include "engine/platform/log.h"
#include "game/flow/tags.h"

namespace Korvath {

KORVATH_REGISTER(StaticEnemyGenerator) { t.Field("enemies", &StaticEnemyGenerator::enemies); }

void StaticEnemyGenerator::Start() {
  enemiesTags.clear();
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    if (!enemies[i].valid()) ReportError("enemies[" + std::to_string(i) + "] is not a template; no enemy is created from it");
    // An invalid template still gets an empty tag, so index i means the same entry in both lists.
    enemiesTags.push_back(enemies[i].valid() ? enemies[i].tag() : std::string());
  }
  player = engine::FindWithTag(Tags::Player);
  if (!player) engine::log::Error("StaticEnemyGenerator: no player found in the game.");
  const engine::Transform& root = transform();
  for (int c = 0; c < root.childCount(); ++c) {
    engine::Transform* marker = root.GetChild(c);
    if (!marker || !marker->object().CompareTag(Tags::Location)) continue;
    Location location(marker->object());
    for (int s = 0; s < marker->childCount(); ++s) {
      engine::Transform* spawn = marker->GetChild(s);
      // There is no break: a spawn point whose tag matches two templates gets two records and so
      // two enemies.
      for (std::size_t i = 0; i < enemies.size(); ++i) {
        if (enemies[i].valid() && spawn->object().tag() == enemiesTags[i]) location.AddEnemy(EnemyData(spawn, enemies[i]));
      }
    }
    // Locations without a matching spawn point are dropped, so currentLocation indexes the kept
    // ones, not the markers.
    if (location.ContainsEnemies()) locationList.push_back(std::move(location));
  }
}

void StaticEnemyGenerator::Update() {
  const engine::SceneObject* p = player.get();
  if (!p) return;  // inert without a player
  const engine::Vec3 at = p->transform().position();
  bool inside = false;
  for (std::size_t i = 0; i < locationList.size(); ++i) {
    Location& location = locationList[i];
    if (!location.AtThisLocation(at.x, at.z)) continue;
    currentLocation = static_cast<int>(i);
    inside = true;
    if (!location.HasGeneratedEnemies()) {
      location.SetHasGeneratedEnemies(true);
      Create(location);
    }
  }
  // currentLocation keeps its value after the player leaves; clearing the flag is what stops the
  // destruction from repeating each frame.
  if (!inside && currentLocation >= 0 && locationList[currentLocation].HasGeneratedEnemies()) {
    locationList[currentLocation].SetHasGeneratedEnemies(false);
    DestroyEnemies(locationList[currentLocation]);
  }
}

void StaticEnemyGenerator::Create(Location& location) {
  for (EnemyData& record : location.EnemyList()) {
    const engine::Transform* spawn = record.transform().get();
    if (!spawn) continue;  // the spawn point was removed from the scene
    record.SetCreatedObj(engine::Instantiate(record.enemyPrefab(), spawn->position(), spawn->rotation()));
  }
}

void StaticEnemyGenerator::DestroyEnemies(Location& location) {
  for (EnemyData& record : location.EnemyList()) engine::Destroy(record.createdObj());
}

}  // namespace Korvath
