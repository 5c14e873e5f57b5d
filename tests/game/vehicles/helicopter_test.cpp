// Helicopter: straight legs and turns on the spot in the physics step, the end of a turn by the
// plain yaw difference, the rotor, the sound through pause, and the play scene's patrol.
#include "game/vehicles/helicopter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/audio_source.h"
#include "game/flow/game_manager.h"
#include "tests/support/play_scene.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

using engine::Vec3;

class HelicopterTest : public korvath_test::GameSceneTest {
 protected:
  static constexpr float kStep = 0.02f;  // the physics step; frames of one step each

  void LoadHeli(float yaw, const std::string& fields = "") {
    Load(R"({"navigation": {"bake": false}, "objects": [
      {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
      {"name": "Heli", "id": "heli", "position": [0, 40, 0], "rotation": [0, )" +
         std::to_string(yaw) + R"(, 0],
       "components": [{"type": "AudioSource", "clip": "Rotor", "loop": true, "playOnAwake": true},
                      {"type": "Helicopter", "rotor": "#rotor", "heliSound": "#heli")" + fields + R"(}],
       "children": [{"name": "Rotor", "id": "rotor", "position": [0, 1.5, 0.3]}]}]})");
    Step();
    heli = Get<Helicopter>("Heli");
    ASSERT_NE(heli, nullptr);
  }
  void Step(int n = 1) { Frames(n, kStep); }
  float Yaw() { return heli->transform().eulerAngles().y; }
  Vec3 Pos() { return heli->transform().position(); }

  Helicopter* heli = nullptr;
};

TEST_F(HelicopterTest, ALegFliesTenMetresInHalfASecondAndTheTurnStaysOnTheSpot) {
  LoadHeli(30);
  // 20 m/s along its own forward axis (yaw 30) in steps of 0.4 m.
  const Vec3 forward{std::sin(30 * engine::kDeg2Rad), 0, std::cos(30 * engine::kDeg2Rad)};
  int legSteps = 0;
  while (heli->canGoForward && legSteps < 100) {
    Step();
    ++legSteps;
  }
  // The step that ends the leg (the first past 10 m) also moves: 10 m plus up to one step's travel.
  const float leg = engine::Distance(Pos(), {0, 40, 0});
  EXPECT_GT(leg, 10.0f);
  EXPECT_LE(leg, 10.0f + 2 * 0.4f + 1e-3f);
  EXPECT_NEAR(engine::Dot((Pos() - Vec3{0, 40, 0}).Normalized(), forward), 1, 1e-4f);
  EXPECT_NEAR(legSteps * kStep, 0.5f, 3 * kStep);
  EXPECT_NEAR(heli->rotationY, 30, 1e-3f);

  const Vec3 turnStart = Pos();
  int turnSteps = 0;
  while (!heli->canGoForward && turnSteps < 2000) {
    Step();
    ++turnSteps;
  }
  EXPECT_LT(engine::Distance(Pos(), turnStart), 1e-3f) << "turning on the spot";
  // Just over half a turn at 20 degrees a second: about 9 s; the ending step turns too.
  EXPECT_NEAR(turnSteps * kStep, 9.0f, 0.1f);
  EXPECT_GT(Yaw(), 210.0f);
  EXPECT_LT(Yaw(), 211.0f);
  EXPECT_EQ(heli->startPoint, Pos());
}

TEST_F(HelicopterTest, TheTurnEndsByThePlainYawDifference) {
  const struct {
    float legYaw;
    float turnSeconds;  // about; 0: never within the run
  } cases[] = {
      {0, 9.0f},     // ends just past 180
      {200, 8.0f},   // must wrap through 0 first and end below 20: 160 degrees
      {180, 0},      // |yaw - 180| never exceeds 180: it keeps turning
  };
  for (const auto& c : cases) {
    Restart();
    LoadHeli(c.legYaw, R"(, "heliDistance": 0.1)");
    Step(2);  // one step away from the start ends the leg at once
    ASSERT_FALSE(heli->canGoForward) << c.legYaw;
    int steps = 0;
    while (!heli->canGoForward && steps < 3000) {
      Step();
      ++steps;
    }
    if (c.turnSeconds == 0) {
      EXPECT_EQ(steps, 3000) << "a minute of turning";
    } else {
      EXPECT_NEAR(steps * kStep, c.turnSeconds, 0.1f) << c.legYaw;
    }
  }
}

TEST_F(HelicopterTest, TheRotorSpinsAboutTheUpAxisAndPauseSilencesTheSound) {
  LoadHeli(0);
  engine::Transform& rotor = Find("Rotor")->transform();
  const float before = rotor.eulerAngles().y;
  Step(5);  // 5 steps of 8.8 degrees
  float spun = rotor.eulerAngles().y - before;
  spun = spun < 0 ? spun + 360 : spun;
  EXPECT_NEAR(spun, 44, 0.01f);

  auto* sound = Get<engine::AudioSource>("Heli");
  auto* manager = Get<GameManager>("GameManager");
  EXPECT_TRUE(sound->isPlaying()) << "the scene starts it";
  manager->StopGame();
  EXPECT_FALSE(sound->isPlaying());
  const Vec3 paused = Pos();
  Step(10);
  EXPECT_EQ(Pos(), paused) << "no physics step while paused";
  manager->ResumeGame();
  EXPECT_TRUE(sound->isPlaying());
  manager->EndGame();
  EXPECT_TRUE(sound->isPlaying());
  Step(10);
  EXPECT_NE(Pos(), paused) << "it flies on after the end";
}

TEST_F(HelicopterTest, WithoutAGameManagerItSaysSoAndStillFlies) {
  Load(R"({"navigation": {"bake": false}, "objects": [
    {"name": "Heli", "position": [0, 40, 0], "components": [{"type": "Helicopter"}]}]})");
  heli = Get<Helicopter>("Heli");
  Step(10);
  EXPECT_TRUE(log_->Contains("HelicopterBehaviour: no GameManager found in the game.", engine::log::Level::Error));
  EXPECT_GT(Pos().z, 1.0f);
}

TEST_F(HelicopterTest, ThePlaySceneHelicopterPatrolsBackAndForth) {
  rt().LoadSceneFromText(korvath_test::PlaySceneWithoutSoldiers().dump(), "Play");
  Frames(1);
  heli = Get<Helicopter>("PatrolHelicopter");
  ASSERT_NE(heli, nullptr);
  int legs = 0;
  bool wasForward = true;
  float lowest = 1e9f;
  for (int i = 0; i < 60 * 60; ++i) {
    Frames(1);
    if (heli->canGoForward && !wasForward) ++legs;
    wasForward = heli->canGoForward;
    lowest = std::min(lowest, Pos().y);
  }
  EXPECT_GE(legs, 4) << "a minute of patrol";
  EXPECT_GT(lowest, 30.0f) << "it keeps to the sky";
  EXPECT_LT(std::fabs(Pos().x) + std::fabs(Pos().z), 300.0f) << "over the field";
}

}  // namespace
}  // namespace Korvath
