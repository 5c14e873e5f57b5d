#pragma once
// Small waves of enemies at random points around the player: the first wave 5 s after the first
// frame, each next one some seconds after every member of the previous one has gone.
#include <vector>

#include "engine/core/runtime.h"

namespace Korvath {

class GameManager;

class DynamicEnemyGenerator : public engine::Component {
  KORVATH_COMPONENT(DynamicEnemyGenerator)
 public:
  std::vector<engine::Template> enemiesPrefabs;
  /// Shortest and longest wait before a new wave, seconds.
  float minTimeGeneration = 5;
  float maxTimeGeneration = 10;
  /// Scale of the spawn offset, metres.
  float maxDistanceToPlayer = 20;
  /// Largest wave size.
  int maxNpcCount = 3;
  /// Members of the current wave that still exist.
  std::vector<engine::Ref<engine::SceneObject>> enemiesList;
  /// A wave has been generated and the next one may be scheduled.
  bool canGenerate = false;
  engine::Ref<GameManager> gameManager;
  engine::Ref<engine::SceneObject> player;

  void Start() override;
  void Update() override;
  void GenerateEnemies();

 private:
  bool Blocked(engine::Vec3 from, engine::Vec3 to) const;
};

}  // namespace Korvath
