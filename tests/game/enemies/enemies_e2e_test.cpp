// End to end: the play scene with its soldiers and the radar played by `korvath sim --autoplay`, and a committed timeline that shoots one soldier in the head
// or at the knees through the desktop controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/platform/host.h"
#include "engine/input/input.h"
#include "engine/playback/input_timeline.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/random.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/radar.h"
#include "game/input/input_controller.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace Korvath {
namespace {

namespace fs = std::filesystem;

class EnemiesEndToEnd : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The run carries the Ak, as the shop leaves it.
    SaveLoad::SetCurrentWeapon(std::string("Ak"));
    SaveLoad::AddNewBoughtWeapon(WeaponInf(std::string("Ak"), 240, 30));
    // The app always runs with a host; the scene's bridge asks for it.
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
  }
};

int Field(const std::string& summary, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(summary, m, std::regex(name + " (-?[0-9]+)"))) return -1;
  return std::stoi(m[1]);
}

TEST_F(EnemiesEndToEnd, AutoplayKillsSoldiersForFiveCashEachWithoutAnError) {
  SaveLoad::SavePlayerPreferences();
  const fs::path out = dataDir() / "sim.txt";
  const fs::path report = dataDir() / "report.json";
  const std::string cmd = std::string("'") + KORVATH_BINARY +
                          "' sim --scene Play --autoplay --seconds 120 --seed 7" + " --data-dir '" +
                          dataDir().string() + "' --report '" + report.string() + "' >'" + out.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out);
  std::string line, summary;
  int deaths = 0;
  std::vector<std::string> errors;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0) summary = line;
    if (line == "I 敌人死亡") ++deaths;
    if (line.rfind("E ", 0) == 0) errors.push_back(line);
  }
  ASSERT_FALSE(summary.empty());
  EXPECT_TRUE(errors.empty()) << errors.size() << " error lines, the first: " << (errors.empty() ? "" : errors[0]);
  const int kills = Field(summary, "kills");
  EXPECT_GE(kills, 3) << summary;
  EXPECT_EQ(deaths, kills) << "one death line per kill: " << summary;
  EXPECT_EQ(Field(summary, "cash earned"), 5 * kills) << summary;
  EXPECT_GE(Field(summary, "hits"), kills) << summary;
  EXPECT_GE(Field(summary, "shots"), Field(summary, "hits")) << summary;
  EXPECT_NE(summary.find("player died "), std::string::npos) << summary;
  // The run report counts the same kills and no error line.
  const nlohmann::json r = nlohmann::json::parse(engine::ReadFile(report));
  EXPECT_EQ(r["kills"], kills) << r.dump();
  EXPECT_EQ(r["errors"], 0);
  EXPECT_EQ(r["player"]["weapon"], "Ak");

  // The soldiers are met early: within 20 s the bot has killed one.
  const std::string quick = std::string("'") + KORVATH_BINARY + "' sim --scene Play --autoplay --seconds 20 --seed 7" +
                            " --data-dir '" + dataDir().string() + "' --report '" + report.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(quick.c_str()), 0) << quick;
  EXPECT_GE(nlohmann::json::parse(engine::ReadFile(report))["kills"].get<int>(), 1);
}

/// Shots and hits that one soldier standing 8 m ahead took before it died, under a timeline.
struct Grading {
  int shots = 0;
  int hits = 0;
  bool died = false;
};

Grading ShootOneSoldier(const std::string& timelineFile) {
  // The play scene without its soldiers, the player moved to open ground at x = -30 (out of the
  // practice target's range), and one soldier 8 m ahead where the crosshair points: the main
  // camera sits 0.45 m right of the player, who faces +z.
  nlohmann::json scene = korvath_test::PlaySceneWithoutSoldiers();
  nlohmann::json& kept = scene["objects"];
  for (auto& o : kept) {
    const std::string name = o.value("name", "");
    if (name == "Player" || name == "CameraRig") o["position"] = {-30, 0.05, 0};
  }
  kept.push_back(nlohmann::json::parse(R"({"name": "Target", "template": "@Soldier", "position": [-29.55, 0, 8],
      "components": [{"type": "EnemyBehaviour", "aiBehaviour": {"attackMotion": "None", "searchSettings": "None"}}]})"));

  auto& rt = engine::Runtime::Get();
  engine::random::Seed(7);
  rt.LoadSceneFromText(scene.dump(), "Play (one target)");
  engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(
      engine::LoadInputTimeline(fs::path(KORVATH_SOURCE_DIR) / "tests/game/enemies/timelines" / timelineFile), false));

  Grading g;
  auto* target = rt.FindByName("Target")->GetComponent<EnemyBehaviour>();
  auto* player = rt.FindWithTag("Player")->GetComponent<PlayerBehaviour>();
  int magazine = -1;
  float hp = target->HP;
  for (int frame = 0; frame < 60 * 7 && target->isAlive; ++frame) {
    rt.Step(1.0f / 60);
    const PlayerWeapon* gun = player->GetCurrentWeaponBehaviour();
    if (magazine >= 0 && gun->bulletsInMag < magazine) g.shots += magazine - gun->bulletsInMag;
    magazine = gun->bulletsInMag;
    if (target->HP < hp) ++g.hits;
    hp = target->HP;
  }
  g.died = !target->isAlive;
  return g;
}

TEST_F(EnemiesEndToEnd, TimelineHeadShotsKillInFewerBulletsThanKneeShots) {
  engine::log::ScopedCapture log;
  const Grading head = ShootOneSoldier("head_shots.txt");
  engine::Runtime::Reset();
  const Grading knees = ShootOneSoldier("leg_shots.txt");
  ASSERT_TRUE(head.died);
  ASSERT_TRUE(knees.died);
  EXPECT_EQ(head.hits, 1) << "a head shot costs 7 to 8 times a bullet's 15";
  EXPECT_GE(knees.hits, 3) << "a knee shot about 2 times";
  EXPECT_LT(head.shots, knees.shots);
  EXPECT_EQ(log->ErrorCount(), 0u);
  EXPECT_EQ(log->Count("敌人死亡"), 2u);
}

}  // namespace
}  // namespace Korvath
