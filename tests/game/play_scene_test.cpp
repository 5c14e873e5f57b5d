// End to end: the play scene driven by the committed input timeline through the desktop controls,
// as `korvath sim --scene Play --input data/input/play_e2e.txt` runs it. The timeline tests the
// player on foot, so its first run takes the soldiers out of the scene; the replay loads the real
// play scene, soldiers and all, and the player must start it unharmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "engine/platform/host.h"
#include "engine/input/input.h"
#include "engine/playback/input_timeline.h"
#include "engine/physics/character_controller.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "game/flow/game_manager.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace {

using engine::log::Level;

class PlayScene : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The app always runs with a host; the scene's bridge asks for it.
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
  }
};

/// What the run looked like at one moment.
struct Sample {
  double t;
  engine::Vec3 position;
  float controllerHeight;
  int magazine, reserve;
  float hp;
  bool alive, scoping, gameOverShown;
  float fieldOfView;
  std::string scene;
  const void* player;
};

TEST_F(PlayScene, TimelineClimbsJumpsCrouchesFiresReloadsScopesDiesReplaysAndGoesHome) {
  engine::log::ScopedCapture log;
  auto& rt = engine::Runtime::Get();
  engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(
      engine::LoadInputTimeline(engine::ContentPath("input/play_e2e.txt")), false));
  rt.LoadSceneFromText(korvath_test::PlaySceneWithoutSoldiers().dump(), "Play (no soldiers)");
  ASSERT_EQ(rt.activeSceneName(), "Play");

  std::vector<Sample> samples;
  for (int frame = 0; frame < 60 * 52; ++frame) {
    rt.Step(1.0f / 60);
    Sample s{};
    s.t = rt.realTime();
    s.scene = rt.activeSceneName();
    if (auto* p = rt.FindWithTag("Player")) {
      auto* pb = p->GetComponent<Korvath::PlayerBehaviour>();
      auto* cc = p->GetComponent<engine::CharacterController>();
      auto* w = pb->GetCurrentWeaponBehaviour();
      s.player = p;
      s.position = p->transform().position();
      s.controllerHeight = cc->height;
      s.magazine = w->bulletsInMag;
      s.reserve = w->bulletsAmount;
      s.hp = pb->HP;
      s.alive = pb->IsAlive();
      s.scoping = pb->isScoping;
      auto* gm = Korvath::GameManager::_Instance.get();
      s.gameOverShown = gm && gm->gameOverObject && gm->gameOverObject->activeSelf();
      s.fieldOfView = engine::Camera::main() ? engine::Camera::main()->fieldOfView : 0;
    }
    samples.push_back(s);
  }
  auto at = [&](double t) {
    return *std::min_element(samples.begin(), samples.end(),
                             [t](const Sample& a, const Sample& b) { return std::fabs(a.t - t) < std::fabs(b.t - t); });
  };
  auto maxY = [&](double from, double to) {
    float y = -1e9f;
    for (const auto& s : samples) {
      if (s.t >= from && s.t <= to && s.player) y = std::max(y, s.position.y);
    }
    return y;
  };

  // Walked forward to the ladder and climbed onto the tower roof (its top is 4.2 m up).
  EXPECT_GT(at(3.9).position.z, 3.5f);
  EXPECT_NEAR(at(7.9).position.y, 4.2f, 0.15f);
  // Jumped from the roof and landed on it again.
  EXPECT_GT(maxY(8.0, 9.5), 4.2f + 0.5f);
  EXPECT_NEAR(at(9.8).position.y, 4.2f, 0.15f);
  // Crouched (the mover's capsule shrinks to the crouched height) and stood up again.
  EXPECT_FLOAT_EQ(at(11.0).controllerHeight, 1.2f);
  EXPECT_GT(at(12.0).position.z, at(11.0).position.z + 0.2f);  // a few steps crouched
  EXPECT_NEAR(at(12.0).position.y, 4.2f, 0.15f);               // still standing on the roof
  EXPECT_FLOAT_EQ(at(13.0).controllerHeight, 1.8f);
  // Fired until the magazine was empty, then reloaded from the reserve.
  EXPECT_EQ(at(13.4).magazine, 20);
  EXPECT_EQ(at(18.9).magazine, 0);
  EXPECT_EQ(at(22.5).magazine, 20);
  EXPECT_EQ(at(22.5).reserve, at(18.9).reserve - 20);
  // Scope on: the camera narrows to the gun's scope view; off again afterwards.
  EXPECT_TRUE(at(24.5).scoping);
  EXPECT_LT(at(24.5).fieldOfView, at(22.5).fieldOfView);
  EXPECT_FALSE(at(26.8).scoping);
  // Walked into the target's range and took hits until death; the game-over panel shows.
  EXPECT_FLOAT_EQ(at(26.8).hp, 100.0f);
  EXPECT_TRUE(at(26.8).alive);
  Sample dead = at(42.5);
  EXPECT_FALSE(dead.alive);
  EXPECT_LE(dead.hp, 0.0f);
  EXPECT_TRUE(dead.gameOverShown);
  // Replay loaded a fresh play scene with a live player at the start.
  Sample replayed = at(45.0);
  EXPECT_EQ(replayed.scene, "Play");
  EXPECT_NE(replayed.player, dead.player);
  EXPECT_TRUE(replayed.alive);
  EXPECT_FLOAT_EQ(replayed.hp, 100.0f);
  EXPECT_TRUE(std::filesystem::exists(Korvath::SaveLoad::FilePath()));  // leaving saved the run
  // Paused in the new run and went home.
  EXPECT_EQ(samples.back().scene, "Menu");
  EXPECT_EQ(engine::TimeScale(), 1.0f);

  EXPECT_EQ(log->ErrorCount(), 0u) << [&] {
    std::string errors;
    for (const auto& e : log->Entries())
      if (e.level == Level::Error) errors += e.text + "\n";
    return errors;
  }();
  EXPECT_EQ(log->Count("DesktopInputController: Press Key: Space to jump."), 2u);  // once per run
}

TEST_F(PlayScene, LeavingAddsTheEarnedCashToTheSaveOnce) {
  auto& rt = engine::Runtime::Get();
  ASSERT_TRUE(rt.LoadScene("Play"));
  for (int i = 0; i < 3; ++i) rt.Step(1.0f / 60);
  Korvath::SaveLoad::SetPlayerCash(100);
  auto* player = rt.FindWithTag("Player")->GetComponent<Korvath::PlayerBehaviour>();
  for (int kill = 0; kill < 5; ++kill) player->AddCash();
  EXPECT_EQ(player->EarnedCash(), 25);
  auto* gm = Korvath::GameManager::_Instance.get();
  ASSERT_TRUE(gm);
  gm->EndGame();  // game over adds nothing
  EXPECT_EQ(Korvath::SaveLoad::PlayerCash(), 100);
  gm->SaveData();
  gm->SaveData();  // a second save adds nothing more
  EXPECT_EQ(Korvath::SaveLoad::PlayerCash(), 125);
  player->AddCash();  // what is earned after a save is added by the next one
  gm->GoHomeByButton();
  EXPECT_EQ(Korvath::SaveLoad::PlayerCash(), 130);
  Korvath::SaveLoad::ResetForTests();
  Korvath::SaveLoad::LoadPlayerPreferences();  // what the file holds
  EXPECT_EQ(Korvath::SaveLoad::PlayerCash(), 130);
  EXPECT_EQ(Korvath::SaveLoad::GetBoughtWeapon(std::string("Val"))->BulletsInMagazine, 20);
}

TEST_F(PlayScene, SimCommandRunsTheTimelineAndSummarises) {
  auto logFile = dataDir() / "sim.log";
  std::filesystem::create_directories(dataDir());
  std::string cmd = std::string(KORVATH_BINARY) + " sim --scene Play --input input/play_e2e.txt --seconds 50" +
                    " --data-dir " + dataDir().string() + " --log " + logFile.string() + " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  int status = pclose(pipe);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("summary: scene Menu, frames 3000"), std::string::npos) << out;
  std::ifstream in(logFile);
  std::stringstream text;
  text << in.rdbuf();
  std::string log = text.str();
  EXPECT_NE(log.find("I DesktopInputController: Press Key: O to scope (if scope available)."), std::string::npos);
  EXPECT_EQ(log.find("\nE "), std::string::npos) << log;
}

}  // namespace
