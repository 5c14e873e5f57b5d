// State sounds: a clip plays once when the object's animator enters the state it is listed for, and
// follows a replacement animator once the first one is gone.
#include <gtest/gtest.h>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "tests/support/scene_fixture.h"

namespace {

using Kind = engine::AudioEvent::Kind;

class StateSoundsTest : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::audio::ToneRecipe tone;
    tone.length = 0.1f;
    engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone("Death", tone));
    engine::AnimationSystem::Get().RegisterController("state_sounds_test", R"({
      "parameters": [{"name": "Die", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Idle", "loop": true, "transitions": [{"to": "Dead", "conditions": [{"param": "Die", "mode": "trigger"}]}]},
        {"name": "Dead", "loop": true}]}]})");
    Load(R"({"objects": [{"name": "Soldier", "components": [
      {"type": "Animator", "controller": "state_sounds_test"}, {"type": "AudioSource", "playOnAwake": false},
      {"type": "StateSounds", "sounds": [{"state": "Dead", "clip": "Death"}]}]}]})");
  }
  std::size_t DeathSounds() { return engine::audio::Recorder()->Count(Kind::OneShot, "Death"); }
};

TEST_F(StateSoundsTest, EnteringTheStatePlaysItsClipOnceAndAReplacementAnimatorIsFollowed) {
  Frames(3);
  EXPECT_EQ(DeathSounds(), 0u);
  Get<engine::Animator>("Soldier")->SetTrigger("Die");
  Frames(5);
  EXPECT_EQ(DeathSounds(), 1u);  // once on entering, not again while it stays

  rt().DestroyNow(Get<engine::Animator>("Soldier"));
  Frames(2);
  auto* second = Find("Soldier")->AddComponent<engine::Animator>();
  second->SetController("state_sounds_test");
  Frames(2);  // the new animator starts in Idle: no sound
  EXPECT_EQ(DeathSounds(), 1u);
  second->SetTrigger("Die");
  Frames(3);
  EXPECT_EQ(DeathSounds(), 2u);
}

}  // namespace
