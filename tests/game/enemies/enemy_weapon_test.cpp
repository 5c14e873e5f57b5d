// The enemy gun: one bullet per cool-down, the cool-down on game time, the bullet's pose fixed at
// the shot, and its lifetime.
#include "game/enemies/enemy_weapon.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/fx/particle_system.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

using engine::Vec3;

// Checks the enemy gun by calling Fire and then moving the simulated game on with Frames or Run.
// SetUp loads a gun with a muzzle, a sound and a flash as children and keeps a pointer to it in
// gun. The tests then read CanShoot, count the bullets by tag or follow a single bullet through
// its flight. The last test loads its own gun, which has no bullet to fire.
class EnemyWeaponTest : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The gun alone, its muzzle at 1.5 m, with the library's enemy bullet.
    Load(R"({"objects": [{"name": "Gun", "position": [0, 1.5, 0], "components": [
        {"type": "EnemyWeapon", "bulletPrefab": "@EnemyBullet", "bulletPosition": "#muzzle", "bulletLifeTime": 0.8,
         "shootFrequency": 0.5, "fireSound": "#sound", "fireParticleSystem": "#flash"}],
      "children": [
        {"name": "Muzzle", "id": "muzzle", "position": [0, 0, 0.5]},
        {"name": "Sound", "id": "sound", "components": [{"type": "AudioSource", "clip": "Footstep", "playOnAwake": false}]},
        {"name": "Flash", "id": "flash", "components": [{"type": "ParticleSystem",
          "main": {"duration": 0.05, "loop": false, "playOnAwake": false, "startLifetime": 0.05}}]}]}]})");
    Frames(1);
    gun = Get<EnemyWeapon>("Gun");
    ASSERT_NE(gun, nullptr);
  }
  // Counts by tag, so it works only while the bullet template carries the tag EnemyBullet.
  std::size_t Bullets() { return rt().FindAllWithTag("EnemyBullet").size(); }
  EnemyWeapon* gun = nullptr;
};

TEST_F(EnemyWeaponTest, TwoFireCallsInOneFrameMakeOneBullet) {
  gun->Fire({0, 1.5f, 20});
  // Aimed elsewhere on purpose: a second call in the same frame must be dropped even when its
  // target differs.
  gun->Fire({5, 1.5f, 20});
  EXPECT_FALSE(gun->CanShoot());
  Frames(1);
  EXPECT_EQ(Bullets(), 1u);
  EXPECT_TRUE(gun->fireSound->isPlaying());
  EXPECT_TRUE(gun->fireParticleSystem->isPlaying());
}

TEST_F(EnemyWeaponTest, TheCoolDownRunsOnGameTimeAndEndsByItself) {
  gun->Fire({0, 1.5f, 20});
  Run(0.45);
  EXPECT_FALSE(gun->CanShoot());
  // Refused at 0.45 s of the 0.5 s cool-down. It must not restart the cool-down either, or the gun
  // would not be ready at 0.55 s below.
  gun->Fire({0, 1.5f, 20});
  // Paused: no game time passes, the gun stays cooling down.
  engine::SetTimeScale(0);
  // Four times the cool-down, so a timer that ran on real time would have ended here.
  Run(2.0);
  EXPECT_FALSE(gun->CanShoot());
  engine::SetTimeScale(1);
  // Game time since the shot is now 0.45 + 0.1 = 0.55 s, just past the 0.5 s cool-down.
  Run(0.1);
  EXPECT_TRUE(gun->CanShoot());
  Frames(1);
  EXPECT_EQ(Bullets(), 1u) << "the call during the cool-down made nothing";
  gun->Fire({0, 1.5f, 20});
  Frames(1);
  EXPECT_EQ(Bullets(), 2u);
}

TEST_F(EnemyWeaponTest, TheBulletFacesTheTargetFromTheMuzzleAndIsGoneAfterItsLifetime) {
  const Vec3 target{6, 3, 20};
  gun->Fire(target);
  engine::SceneObject* bullet = rt().FindWithTag("EnemyBullet");
  ASSERT_NE(bullet, nullptr);
  // A plain pointer would dangle once the bullet is destroyed; the Ref turns false instead, which
  // the last check relies on.
  const engine::Ref<engine::SceneObject> ref(bullet);
  // Copied before the muzzle is turned, so the later flight check measures from where the shot
  // began.
  const Vec3 muzzle = gun->bulletPosition->position();
  EXPECT_LT(engine::Distance(bullet->transform().position(), muzzle), 1e-4f);
  const Vec3 aim = (target - muzzle).Normalized();
  EXPECT_LT(engine::Angle(bullet->transform().forward(), aim), 0.01f);
  Run(0.3);
  // Flies straight along the direction of the shot, whatever the muzzle does afterwards.
  gun->bulletPosition->LookAt({-20, 0, 0});
  Run(0.2);
  ASSERT_TRUE(ref);
  EXPECT_LT(engine::Angle(bullet->transform().position() - muzzle, aim), 0.1f);
  // 0.3 + 0.2 + 0.4 = 0.9 s after the shot, past the 0.8 s lifetime; at 0.5 s the bullet was still
  // there.
  Run(0.4);
  EXPECT_FALSE(ref) << "destroyed bulletLifeTime after the shot";
}

TEST_F(EnemyWeaponTest, AGunWithoutBulletReportsOnceAndStillKeepsItsCadence) {
  Load(R"({"objects": [{"name": "Gun", "components": [{"type": "EnemyWeapon", "shootFrequency": 0.5}]}]})");
  Frames(1);
  auto* g = Get<EnemyWeapon>("Gun");
  g->Fire({0, 0, 10});
  // Longer than the 0.5 s cool-down, so the second call is accepted and reaches the missing bullet
  // again.
  Run(0.6);
  g->Fire({0, 0, 10});
  Frames(1);
  EXPECT_EQ(Bullets(), 0u);
  EXPECT_FALSE(g->CanShoot());
  // Two accepted shots but one error: the report is not repeated for each shot.
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_TRUE(log_->Contains("EnemyWeapon: Gun: bulletPrefab", engine::log::Level::Error));
}

}  // namespace
}  // namespace Korvath
