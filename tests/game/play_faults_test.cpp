// The play scene as a player meets it: a pause in the middle of looking around, and shots through
// the ladder's volume while its prompt is on screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/paths.h"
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
  engine::Runtime& rt() { return engine::Runtime::Get(); }
  engine::InputSystem& input() { return engine::InputSystem::Get(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt().Step(1.0f / 60.0f);
  }
  void Tap(KeyCode key) {
    input().KeyDown(key);
    Frames(1);
    input().KeyUp(key);
    Frames(1);
  }
  float ViewYaw() { return rt().FindByName("Pivot")->transform().eulerAngles().y; }
  int Count(const std::string& name) {
    int n = 0;
    for (engine::SceneObject* o : rt().objects()) n += o->alive() && o->name() == name;
    return n;
  }

  Korvath::PlayerBehaviour* player = nullptr;
};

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
