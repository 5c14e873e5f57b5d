// The zombie scenario on its own scene "demo": a zombie that walks up to the player hurts it (the
// kick sound on the music source and the white flash over the view).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/graphics.h"
#include "game/zombie/player_control.h"
#include "game/zombie/zombie_life.h"
#include "game/zombie/zombie_logic.h"
#include "tests/support/game_scene_test.h"

namespace {

using Kind = engine::AudioEvent::Kind;

class ZombieDemoTest : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    ASSERT_TRUE(rt().LoadScene("demo"));
    Frames(1);
  }
  Korvath::PlayerControl& control() { return *Get<Korvath::PlayerControl>("Main Camera"); }
};

TEST_F(ZombieDemoTest, TheFirstZombieWokenByAShotWalksUpAndItsBlowsHurtThePlayer) {
  auto* life = Get<Korvath::ZombieLife>("Zombie_first");
  ASSERT_NE(life, nullptr);
  life->receive = true;  // what a bullet does, without the damage
  auto* flash = Get<engine::Image>("HitFlashImage");
  ASSERT_NE(flash, nullptr);
  float brightest = 0;
  for (int i = 0; i < 60 * 20 && control().hitsTaken == 0; ++i) Frames(1);
  ASSERT_GE(control().hitsTaken, 1) << "the zombie reached the player within 20 s";
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    brightest = std::max(brightest, flash->color.a);
  }
  EXPECT_GT(brightest, 0.5f) << "the hit flash shows over the view";
  EXPECT_TRUE(Get<Korvath::ZombieLogic>("Zombie_first")->Kind() == "first");
  EXPECT_EQ(control().kindsReached["first"], (std::set<std::string>{"woke", "chased", "attacked"}));
  EXPECT_GE(engine::audio::Recorder()->Count(Kind::OneShot, "PlayerHit"), 1u) << "the kick sound";
}

}  // namespace
