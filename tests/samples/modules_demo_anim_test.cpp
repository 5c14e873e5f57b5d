// The module demo scene's "World": the animated character, its events, sounds and effects, the
// door clip, the camera and the terrain probe, run for five seconds as `korvath sim` does.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "tests/support/game_scene_test.h"

namespace {

class ModulesDemoWorld : public korvath_test::GameSceneTest {
 protected:
  bool Logged(const std::string& part) { return log_->Contains(part); }
  std::string Dump() {
    std::string all;
    for (const auto& e : log_->Entries()) all += (e.level == engine::log::Level::Error ? "E " : "I ") + e.text + "\n";
    return all;
  }
};

TEST_F(ModulesDemoWorld, FiveSecondsShowStatesEventsSoundsAndEffects) {
  ASSERT_TRUE(rt().LoadScene("modules_demo"));
  Run(5.0);
  SCOPED_TRACE(Dump());
  // The animator's state changes, in order.
  std::vector<std::string> changes;
  for (const auto& e : log_->Entries()) {
    if (e.text.rfind("Animator: World/Character", 0) == 0) changes.push_back(e.text.substr(e.text.find(": layer") + 2));
  }
  EXPECT_EQ(changes, (std::vector<std::string>{"layer \"Base\": Idle -> Walk (cross-fade)",
                                               "layer \"Base\": Walk -> Run (cross-fade)",
                                               "layer \"Base\": Run -> Idle (cross-fade)",
                                               "layer \"Base\": Idle -> Wave (cross-fade)",
                                               "layer \"Base\": Wave -> Idle (cross-fade)"}));
  EXPECT_TRUE(Logged("DemoWalker: event WaveHello(\"hello\")"));
  EXPECT_TRUE(Logged("DemoWalker: event WaveDone"));
  EXPECT_TRUE(Logged("DemoWalker: IK pass of layer 0"));
  EXPECT_TRUE(Logged("DemoDoor: open, panel at height 2.50"));
  EXPECT_TRUE(Logged("DemoCameraProbe: main camera World/Main Camera, field of view 60, screen 1280 x 720"));
  EXPECT_TRUE(Logged("DemoGroundProbe: Character walks on Grass"));
  EXPECT_TRUE(Logged("DemoGroundProbe: Character walks on Stone"));
  EXPECT_TRUE(Logged("DemoEffectWatch: World/Character/Sparks plays"));
  EXPECT_TRUE(Logged("DemoEffectWatch: World/Character/Sparks stopped"));

  // Sounds: footsteps from the walk and run clips' events, the chime of the wave, the hum.
  engine::NullAudioDevice* rec = engine::audio::Recorder();
  ASSERT_NE(rec, nullptr);
  EXPECT_GE(rec->Count(engine::AudioEvent::Kind::OneShot, "Footstep"), 4u);
  EXPECT_EQ(rec->Count(engine::AudioEvent::Kind::Play, "Chime"), 1u);
  EXPECT_EQ(rec->Count(engine::AudioEvent::Kind::Play, "Hum"), 1u);
  EXPECT_TRUE(Logged("Audio: 0.00 s play \"Hum\" on World/Speaker"));

  // The character walked and ran by root motion, then stood.
  engine::SceneObject* hero = Find("Character");
  ASSERT_NE(hero, nullptr);
  EXPECT_GT(hero->transform().position().z, 1.0f);
  EXPECT_EQ(hero->GetComponent<engine::Animator>()->GetCurrentStateInfo().name, "Idle");
  EXPECT_FLOAT_EQ(Find("Lamp")->GetComponent<engine::Light>()->intensity, 3);

  // Nothing of the World part reports an error.
  for (const auto& e : log_->Entries()) {
    if (e.level != engine::log::Level::Error) continue;
    for (const char* mine : {"World", "DemoWalker", "DemoAudioLog", "DemoCameraProbe", "DemoEffectWatch",
                             "DemoGroundProbe", "DemoDoor", "Animator", "AudioSource", "ClipPlayer", "ParticleSystem",
                             "Terrain", "anim/", "audio/"}) {
      EXPECT_EQ(e.text.find(mine), std::string::npos) << e.text;
    }
  }
}

}  // namespace
