#pragma once
// Shared by the soldier tests: a small arena with the real engine parts (a ground that the
// navigation mesh is baked from, the character movers, the animator running data/anim/soldier.json),
// the game manager, a player whose component only answers (its frame update is off, so each test
// sets its noise, life and car flags by hand), an input controller whose aim point the test sets,
// and one soldier made from the library template "Soldier" with per-test field overrides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/enemy_weapon.h"
#include "game/enemies/radar.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/test_input.h"

namespace Korvath::enemy_test {

/// An input controller whose aim point the test writes; it reads no device and casts no ray.
class EnemyTestInput : public korvath_test::TestInput {
  KORVATH_COMPONENT(EnemyTestInput)
 public:
  void AimAt(engine::Vec3 point) { fireShootAt = point; }
};

inline std::string Vec(engine::Vec3 v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

/// What an arena holds; the setters chain: ArenaOptions().Soldier({0, 0, 0}).Player({0, 0, 8}).
struct ArenaOptions {
  engine::Vec3 soldierAt{0, 0, 0};
  float soldierYaw = 0;           // degrees; 0 faces +z
  std::string soldierFields;      // more EnemyBehaviour fields, each preceded by a comma
  std::string soldierTemplate = "Soldier";
  std::string soldierObject;  // more keys of the soldier's object ("tag", "layer"), each preceded by a comma
  engine::Vec3 playerAt{0, 0, -10};
  bool withPlayer = true;
  std::string extra;  // more root objects, each preceded by a comma

  ArenaOptions& Soldier(engine::Vec3 at, float yaw = 0) {
    soldierAt = at;
    soldierYaw = yaw;
    return *this;
  }
  ArenaOptions& Fields(std::string f) {
    soldierFields += std::move(f);
    return *this;
  }
  ArenaOptions& Object(std::string keys) {
    soldierObject += std::move(keys);
    return *this;
  }
  ArenaOptions& Template(std::string t) {
    soldierTemplate = std::move(t);
    return *this;
  }
  ArenaOptions& Player(engine::Vec3 at) {
    playerAt = at;
    return *this;
  }
  ArenaOptions& NoPlayer() {
    withPlayer = false;
    return *this;
  }
  ArenaOptions& Extra(std::string e) {
    extra += std::move(e);
    return *this;
  }
};

class EnemyArena : public korvath_test::GameSceneTest {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  static std::string SceneText(const ArenaOptions& o) {
    std::string player;
    if (o.withPlayer) {
      player = R"(, {"name": "Player", "id": "player", "tag": "Player", "layer": "Player", "position": )" +
               Vec(o.playerAt) + R"(,
         "components": [
           {"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
           {"type": "Animator", "controller": "player"},
           {"type": "PlayerBehaviour", "enabled": false, "armor": 1}]})";
    }
    return R"({"physics": {"ignoreLayerCollisions": [["Bullet", "Bullet"]]},
      "templates": {
        "TestPlayerBullet": {"name": "TestPlayerBullet", "tag": "PlayerBullet", "layer": "Bullet",
          "components": [{"type": "Rigidbody", "mass": 0.01, "isKinematic": true},
                         {"type": "CapsuleCollider", "radius": 0.03, "height": 0.2, "direction": 2, "isTrigger": true},
                         {"type": "Bullet", "startSpeed": 0, "damage": 10}]}},
      "objects": [
        {"name": "Ground", "tag": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [120, 1, 120]}]},
        {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
        {"name": "Input", "tag": "InputController", "components": [{"type": "EnemyTestInput"}]})" +
           player + R"(,
        {"name": "Soldier", "template": "@)" +
           o.soldierTemplate + R"(", "position": )" + Vec(o.soldierAt) + R"(, "rotation": [0, )" +
           std::to_string(o.soldierYaw) + R"(, 0])" + o.soldierObject + R"(,
         "components": [{"type": "EnemyBehaviour" )" +
           o.soldierFields + R"(}]}
        )" +
           o.extra + R"(
      ]})";
  }

  /// Loads the arena and runs one frame so that every first-frame hook has run.
  void LoadArena(const ArenaOptions& o = ArenaOptions()) {
    Load(SceneText(o));
    Step();
    soldier = Get<EnemyBehaviour>("Soldier");
    player = Get<PlayerBehaviour>("Player");
    input = Get<EnemyTestInput>("Input");
    ASSERT_NE(soldier, nullptr);
  }
  /// Lets the bodies settle on the ground.
  void Settle(int frames = 20) { Step(frames); }
  void Step(int n = 1) { Frames(n, kFrame); }

  engine::Vec3 SoldierPos() const { return soldier->transform().position(); }
  engine::Vec3 PlayerPos() const { return player->transform().position(); }
  void PlacePlayer(engine::Vec3 p) {
    player->transform().SetPosition(p);
    engine::Physics::SyncTransforms();
  }
  EnemyWeapon* Gun() const { return soldier->weaponSettings.weapon.get(); }

  /// Every live object tagged `tag`.
  std::vector<engine::SceneObject*> Tagged(const std::string& tag) { return rt().FindAllWithTag(tag); }
  std::size_t ErrorLines() const { return log_->ErrorCount(); }

  EnemyBehaviour* soldier = nullptr;
  PlayerBehaviour* player = nullptr;
  EnemyTestInput* input = nullptr;
};

}  // namespace Korvath::enemy_test
