#pragma once
// The scenario's projectiles:
//  - CopterLogic: the helicopter of the last stage fires salvos of 1 to 3 projectiles 0.2 s apart
//    from two alternating launch points; a new draw every 2 to 4 s starts a salvo when it gives
//    template 0.
//  - CopterBulletsExplosions: a projectile that flies straight for 4 s and explodes on what it
//    strikes that is tagged "Enemy" (zombies) or "Explos" (the ground where salvos land), and flies
//    on. At 300 m/s it covers metres in a frame, so each frame's path is swept as well: a thin
//    zombie between two frames is struck all the same.
//  - BottleSpawner: throws bottles, repeatedly from a zombie's hand or once from a scripted spot.
//  - BottleExplosion: a bottle that shatters when an explosion touches it.
#include <unordered_set>
#include <vector>

#include "engine/core/runtime.h"

namespace Korvath {

class CopterLogic : public engine::Component {
  KORVATH_COMPONENT(CopterLogic)
 public:
  static constexpr float kSalvoInterval = 0.2f;

  std::vector<engine::Ref<engine::Transform>> Spawners;
  std::vector<engine::Template> Bullets;
  float RandomSpawnerTime = 0;
  float MaxTime = 0;
  float delayingTime = 0;
  int BulletType = 0;
  int countBullets = 0;
  int MaxBullets = 0;
  int OrderSpawn = 0;
  bool SpawnRockets = false;

  /// Salvos started and projectiles launched (tests read them; the report reads PlayerControl's).
  int salvos = 0;
  int launched = 0;

  void Start() override;
  void Update() override;
};

class CopterBulletsExplosions : public engine::Component {
  KORVATH_COMPONENT(CopterBulletsExplosions)
 public:
  static constexpr float kSpeed = 300;
  static constexpr float kLifetime = 4;

  engine::Template ExploPref;

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  /// Explodes at `point` when `struck` is a zombie or a blast surface it has not struck before.
  void Strike(engine::SceneObject* struck, engine::Vec3 point);

  std::unordered_set<const engine::SceneObject*> struck_;
};

class BottleSpawner : public engine::Component {
  KORVATH_COMPONENT(BottleSpawner)
 public:
  engine::Template BottlePref;
  bool OnZombie = false;
  float timeSpawn = 0;
  float MaxTimeSpawn = 0;
  float speed = 0;
  bool spawned = false;

  void Update() override;

 private:
  void Throw();
};

class BottleExplosion : public engine::Component {
  KORVATH_COMPONENT(BottleExplosion)
 public:
  static constexpr float kLifetime = 5;

  engine::Template GlassPref;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Korvath
