#pragma once
// One rectangular area of the level on the ground plane with its spawn points, as the static
// enemy generator builds it from a location marker (a unit box scaled to the area).
#include <vector>

#include "engine/core/runtime.h"

namespace Korvath {

/// One spawn point of a location: where an enemy of `enemyPrefab` is created.
class EnemyData {
 public:
  EnemyData(engine::Ref<engine::Transform> transform, engine::Template enemyPrefab)
      : transform_(std::move(transform)), enemyPrefab_(std::move(enemyPrefab)) {}
  const engine::Ref<engine::Transform>& transform() const { return transform_; }
  const engine::Template& enemyPrefab() const { return enemyPrefab_; }
  /// The copy created at the last entry; it keeps the stale reference once destroyed.
  const engine::Ref<engine::SceneObject>& createdObj() const { return createdObj_; }
  void SetCreatedObj(engine::Ref<engine::SceneObject> obj) { createdObj_ = std::move(obj); }

 private:
  engine::Ref<engine::Transform> transform_;
  engine::Template enemyPrefab_;
  engine::Ref<engine::SceneObject> createdObj_;
};

class Location {
 public:
  /// Bounds from the marker's world position and local scale; rotation and height are ignored.
  explicit Location(const engine::SceneObject& locationObj);

  /// Bounds included; x is a world x, z a world z.
  bool AtThisLocation(float x, float z) const;
  bool ContainsEnemies() const { return !enemies_.empty(); }
  void AddEnemy(EnemyData enemy) { enemies_.push_back(std::move(enemy)); }

  std::vector<EnemyData>& EnemyList() { return enemies_; }
  const std::vector<EnemyData>& EnemyList() const { return enemies_; }
  bool HasGeneratedEnemies() const { return hasGeneratedEnemies_; }
  void SetHasGeneratedEnemies(bool value) { hasGeneratedEnemies_ = value; }
  engine::Vec2 minCoordinates() const { return min_; }
  engine::Vec2 maxCoordinates() const { return max_; }

 private:
  std::vector<EnemyData> enemies_;
  engine::Vec2 min_, max_;
  bool hasGeneratedEnemies_ = false;
};

}  // namespace Korvath
