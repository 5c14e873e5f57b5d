// The play scene as a player meets it: a fair start for a player who stands still, a pause in the
// middle of looking around, and shots through the ladder's volume while its prompt is on screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/paths.h"
#include "engine/platform/random.h"
#include "engine/platform/screen.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/flow/game_manager.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyCode;

class PlaySceneFaults : public korvath_test::GameSceneTest {
 protected:
  /// The play scene without soldiers, the player and the camera rig at `at`, facing +z.
  void Load(const nlohmann::json& at) {
    nlohmann::json scene = korvath_test::PlaySceneWithoutSoldiers();
    for (auto& o : scene["objects"]) {
      const std::string name = o.value("name", "");
      if (name == "Player" || name == "CameraRig") o["position"] = at;
    }
    rt().LoadSceneFromText(scene.dump(), "Play (faults)");
    player = rt().FindWithTag("Player")->GetComponent<Korvath::PlayerBehaviour>();
    ASSERT_NE(player, nullptr);
  }
  float ViewYaw() { return rt().FindByName("Pivot")->transform().eulerAngles().y; }
  int Count(const std::string& name) {
    int n = 0;
    for (engine::SceneObject* o : rt().objects()) n += o->alive() && o->name() == name;
    return n;
  }

  Korvath::PlayerBehaviour* player = nullptr;
};

/// True when the soldier's chest is on the screen and nothing solid stands between it and the camera.
bool OnScreen(const engine::Camera& camera, const Korvath::EnemyBehaviour& soldier) {
  const engine::Vec3 chest = soldier.transform().position() + engine::Vec3{0, 1.4f, 0};
  const engine::Vec3 p = camera.WorldToScreenPoint(chest);
  if (!(p.z > 0 && p.x >= 0 && p.y >= 0 && p.x <= engine::ScreenWidth() && p.y <= engine::ScreenHeight())) return false;
  const engine::Vec3 from = camera.transform().position();
  const auto hit = engine::Physics::Raycast(from, chest - from, engine::Distance(from, chest));
  const engine::SceneObject* o = hit ? hit->object.get() : nullptr;
  return !hit || (o && (o == &soldier.object() || o->transform().IsChildOf(soldier.transform())));
}

TEST_F(PlaySceneFaults, AnIdlePlayerAtTheSpawnSeesTheFirstSoldierComingAndLivesThirtySeconds) {
  engine::random::Seed(7);
  ASSERT_TRUE(rt().LoadScene("Play"));
  player = rt().FindWithTag("Player")->GetComponent<Korvath::PlayerBehaviour>();
  const engine::Vec3 spawn = player->transform().position();
  double firstDamage = -1;
  double seenComing = -1;  // a soldier on screen came 10 m nearer while in view
  std::map<const void*, float> firstSeenAt;
  for (int frame = 0; frame < 30 * 60; ++frame) {
    Frames(1);
    if (firstDamage < 0 && player->HP < 100) firstDamage = rt().gameTime();
    const engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    for (const Korvath::EnemyBehaviour* s : rt().FindObjectsOfType<Korvath::EnemyBehaviour>()) {
      if (!OnScreen(*camera, *s)) continue;
      const float d = engine::Distance(s->transform().position(), spawn);
      auto [it, first] = firstSeenAt.emplace(s, d);
      if (!first && seenComing < 0 && it->second - d >= 10) seenComing = rt().gameTime();
    }
  }
  EXPECT_TRUE(player->IsAlive()) << "health " << player->HP;
  ASSERT_GE(seenComing, 0) << "no soldier was seen coming";
  if (firstDamage >= 0) {
    EXPECT_LT(seenComing, firstDamage) << "the first hit came from a soldier not yet seen";
  }
}

TEST_F(PlaySceneFaults, LookInputDuringAPauseIsDroppedAndAJumpWaitsForTheResume) {
  Load({-30, 0.05, 0});
  Frames(60);
  const float yaw = ViewYaw();
  const float ground = player->transform().position().y;

  Tap(KeyCode::Escape);
  ASSERT_TRUE(Korvath::GameManager::_Instance->IsGameStopped());
  for (int i = 0; i < 20; ++i) {
    input().MouseDelta({40, 15});  // a hand on the mouse in the pause menu
    Frames(1);
  }
  Tap(KeyCode::Space);
  Tap(KeyCode::Escape);
  ASSERT_FALSE(Korvath::GameManager::_Instance->IsGameStopped());

  float highest = ground;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    highest = std::max(highest, player->transform().position().y);
  }
  EXPECT_NEAR(ViewYaw(), yaw, 0.5f) << "the view does not swing on resume";
  EXPECT_GT(highest, ground + 0.3f) << "the jump request raised in the pause is taken on resume";
}

TEST_F(PlaySceneFaults, BulletsPassTheLadderVolumeWhileItsPromptShows) {
  // 5.4 m in front of the ladder volume; the rungs (metal) stand behind it.
  Load({0, 0.05, 0});
  Frames(30);
  EXPECT_EQ(Korvath::PlayerBehaviour::_Instance->uiSettings.ladderUI->activeSelf(), true)
      << "the aim ray sees the ladder volume";
  input().MouseButtonDown(0);
  Frames(20);
  input().MouseButtonUp(0);
  Frames(2);
  EXPECT_GE(Count("BulletMetalImpact"), 1) << "the bullets hit the rungs behind the volume";
  EXPECT_GE(Count("BulletHole"), 1);
}

}  // namespace
