// PlayerWeapon in small scenes with the real engine parts: a gun object with its muzzle, shot and
// dry-fire sounds (recorded by the null audio device) and muzzle flash, a bullet template, and an
// input controller whose aim point the test sets.
#include "game/player/player_weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "game/player/bullet.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/test_input.h"
#include "tests/support/text.h"

namespace Korvath {
namespace {

using engine::Vec3;

/// An input controller that reads no device and casts no ray; the test sets its aim point.
class WeaponTestInput : public korvath_test::TestInput {
  KORVATH_COMPONENT(WeaponTestInput)
 public:
  // The empty override leaves this controller without any start-up work, so a test scene needs no
  // camera or input device for it.
  void Initialize() override {}
  // Writes the same field that the gun's GetCollisionPoint reports back, so a later call changes
  // the answer at once.
  void AimAt(Vec3 point) { fireShootAt = point; }
};

KORVATH_REGISTER(WeaponTestInput) { t.Base<korvath_test::TestInput>(); }

using korvath_test::Replace;

// $WEAPON holds the PlayerWeapon's own fields; $INPUT_TAG lets a test leave out the controller.
const char* const kScene = R"({
  "templates": {
    "TestBullet": {"name": "Bullet", "tag": "PlayerBullet", "components": [
      {"type": "Rigidbody", "mass": 0.01, "useGravity": false},
      {"type": "CapsuleCollider", "radius": 0.02, "height": 0.1, "direction": 2},
      {"type": "Bullet", "startSpeed": $SPEED, "damage": 20}]}
  },
  "objects": [
    {"name": "Input", "tag": "$INPUT_TAG", "components": [{"type": "WeaponTestInput"}]},
    {"name": "Gun", "tag": "Ak", "position": [0, 1.5, 0],
     "components": [{"type": "PlayerWeapon", "bulletPrefab": "@TestBullet", "bulletPosition": "#muzzle",
                     "fireSound": "#fire", "idleSound": "#idle", "fireParticleSystem": "#flash" $WEAPON}],
     "children": [
       {"name": "Muzzle", "id": "muzzle", "position": [0, 0, 0.6]},
       {"name": "FireSound", "id": "fire", "components": [{"type": "AudioSource", "clip": "Shot", "playOnAwake": false}]},
       {"name": "IdleSound", "id": "idle", "components": [{"type": "AudioSource", "clip": "Click", "playOnAwake": false}]},
       {"name": "Flash", "id": "flash", "components": [
         {"type": "ParticleSystem", "main": {"duration": 0.05, "loop": false, "playOnAwake": false}}]}]}
  ]
})";

struct GunOptions {
  // The leading comma is needed because $WEAPON sits directly after the last field of the
  // component. An empty string leaves the JSON valid, and a key already present above it can be
  // given again to override it.
  std::string weapon;  // extra PlayerWeapon fields, each preceded by a comma
  // At 0 the bullets stay where they were made, since the template also has gravity off. Tests
  // that count or locate bullets rely on that.
  float bulletSpeed = 0;
  bool withInput = true;
};

class WeaponTest : public korvath_test::GameSceneTest {
 protected:
  // Waits are counted in these frames: 0.5 s is 30 frames, 0.25 s is 15 and 0.1 s is 6.
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    GameSceneTest::SetUp();
    engine::audio::ToneRecipe tone;
    tone.length = 0.05f;
    // The scene's audio sources name their clips as "Shot" and "Click", so both must be registered
    // before a test calls LoadGun. Distinct names let Played tell a shot from a dry fire.
    engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone("Shot", tone));
    engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone("Click", tone));
  }

  /// Loads the gun and runs one frame so that its first-frame step has run.
  void LoadGun(const GunOptions& o) {
    // Each placeholder is filled before the text is parsed. std::to_string writes a float as
    // "0.000000", which is a valid JSON number.
    std::string s = Replace(kScene, "$WEAPON", o.weapon);
    s = Replace(s, "$SPEED", std::to_string(o.bulletSpeed));
    // With "Untagged" the controller object and its component are still in the scene; what fails
    // is the lookup by tag.
    s = Replace(s, "$INPUT_TAG", o.withInput ? "InputController" : "Untagged");
    Load(s);
    Step();
    gun = Get<PlayerWeapon>("Gun");
    ASSERT_NE(gun, nullptr);
  }
  void Step(int n = 1) { Frames(n, kFrame); }
  /// Pulls the trigger before every frame for `frames` frames, as the player does while fire is held.
  void HoldTrigger(int frames, Vec3 at = {0, 1.5f, 50}) {
    // The pull comes before the frame, so pull i happens when i frames have passed since the hold
    // began. The shot counts in the tests below depend on this order.
    for (int i = 0; i < frames; ++i) {
      gun->Fire(at);
      Step();
    }
  }
  // Asks the runtime anew on each call, so bullets destroyed since the last call are no longer in
  // the result.
  std::vector<Bullet*> Bullets() { return rt().FindObjectsOfType<Bullet>(); }
  std::size_t Played(const std::string& clip) {
    return engine::audio::Recorder()->Count(engine::AudioEvent::Kind::Play, clip);
  }

  // Belongs to the loaded scene, not to the fixture. It is null until LoadGun has run.
  PlayerWeapon* gun = nullptr;
};

TEST_F(WeaponTest, DefaultsAreThoseOfAFreshGun) {
  // Built outside any scene, so these are the values before a first frame or scene data can change
  // them. Tests that call LoadGun({}) lean on them, for example when one shot leaves 29 in the
  // magazine.
  PlayerWeapon fresh;
  EXPECT_FLOAT_EQ(fresh.bulletLifeTime, 1);
  EXPECT_EQ(fresh.bulletsInMag, 30);
  EXPECT_EQ(fresh.bulletsAmount, 30);
  EXPECT_FLOAT_EQ(fresh.shootFrequency, 0.5f);
  EXPECT_EQ(fresh.recoilY, engine::Vec2(-1.5f, -0.5f));
  EXPECT_EQ(fresh.recoilX, engine::Vec2(-0.5f, 0.5f));
  EXPECT_EQ(fresh.availableBulletsCount, 30);
  EXPECT_TRUE(fresh.canShoot);
  EXPECT_TRUE(fresh.canReload);
  EXPECT_FALSE(fresh.isReloading);
  EXPECT_EQ(fresh.emptyFireVector, Vec3(-90, 0, 0));
  EXPECT_FALSE(fresh.scopeSettings.IsScopeAvailable);
  EXPECT_FLOAT_EQ(fresh.scopeSettings.ScopeCameraFieldOfView, 50);
}

// ---- cadence --------------------------------------------------------------------------------------

struct CadenceCase {
  float shootFrequency;
  int frames;  // at 60 frames per second
  // With a wait of w frames, pulls are accepted at frames 0, w, 2w and so on below `frames`. For
  // 0.25 s and 55 frames that is 0, 15, 30 and 45, so 4; the next would be frame 60.
  int shots;   // one per started cadence wait
};
void PrintTo(const CadenceCase& c, std::ostream* os) { *os << "cadence " << c.shootFrequency << " s, " << c.frames << " frames"; }

class WeaponCadenceTest : public WeaponTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(WeaponCadenceTest, HeldTriggerFiresOncePerCadenceWait) {
  const CadenceCase& c = GetParam();
  // The magazine of 30 is larger than the highest count in the table, 10, so no run ends in dry
  // fire and the cadence alone decides the number of shots.
  LoadGun({", \"bulletsInMag\": 30, \"bulletsAmount\": 0, \"shootFrequency\": " + std::to_string(c.shootFrequency)});
  HoldTrigger(c.frames);
  // Ammunition used, bullets in the scene and sounds played must all agree, so a shot that costs a
  // round without producing a bullet or a sound would show up here.
  EXPECT_EQ(gun->bulletsInMag, 30 - c.shots);
  EXPECT_EQ(static_cast<int>(Bullets().size()), c.shots);  // the lifetime (1 s) outlasts the runs
  EXPECT_EQ(static_cast<int>(Played("Shot")), c.shots);
}

INSTANTIATE_TEST_SUITE_P(Cadences, WeaponCadenceTest,
                         ::testing::Values(CadenceCase{0.5f, 30, 1},   // the wait ends as frame 30 ends
                                           CadenceCase{0.5f, 31, 2},   // ... and the 31st pull shoots
                                           CadenceCase{0.25f, 55, 4},  // pulls at frames 0, 15, 30, 45
                                           CadenceCase{0.1f, 55, 10},  // every sixth frame
                                           CadenceCase{0.0f, 5, 5}));  // no wait: one shot per frame

TEST_F(WeaponTest, TwoPullsInOneFrameFireOnce) {
  LoadGun({});
  gun->Fire({0, 1.5f, 50});
  // The first pull closes the gun inside Fire itself. If that waited for the next frame, this
  // second pull would also get through.
  gun->Fire({0, 1.5f, 50});
  Step();
  EXPECT_EQ(gun->bulletsInMag, 29);
  EXPECT_EQ(Bullets().size(), 1u);
  EXPECT_FALSE(gun->CanShoot());
}

TEST_F(WeaponTest, CadenceWaitIsFrozenWhileTheGameIsStopped) {
  LoadGun({});
  gun->Fire({0, 1.5f, 50});
  rt().SetTimeScale(0);
  // These 120 frames would cover the 0.5 s wait four times over if it ran on frame time. It runs
  // on scaled game time, so nothing of it elapses.
  Step(120);
  EXPECT_FALSE(gun->CanShoot());
  rt().SetTimeScale(1);
  // Thirty frames are the whole wait, because none of it had passed before the game was stopped.
  Step(30);
  EXPECT_TRUE(gun->CanShoot());
}

// ---- shots --------------------------------------------------------------------------------------

TEST_F(WeaponTest, ShotRestartsSoundAndFlashAndLeavesABulletAtTheMuzzleFacingTheTarget) {
  LoadGun({});
  // The target is off the muzzle's axis: from the muzzle the direction is (3, 0, 20), about 8.5
  // degrees to the side. A bullet that merely kept the gun's own heading would fail the check.
  const Vec3 target{3, 1.5f, 20.6f};
  gun->Fire(target);
  // No frame is run after Fire, so flash, sound and bullet must all come from the call itself.
  EXPECT_TRUE(Get<engine::ParticleSystem>("Flash")->isPlaying());
  EXPECT_TRUE(Get<engine::AudioSource>("FireSound")->isPlaying());
  ASSERT_EQ(Bullets().size(), 1u);
  const engine::Transform& b = Bullets()[0]->transform();
  // The gun stands at (0, 1.5, 0) and its muzzle child is 0.6 ahead of it.
  const Vec3 muzzle{0, 1.5f, 0.6f};
  EXPECT_NEAR(Distance(b.position(), muzzle), 0, 1e-4);
  const Vec3 wanted = (target - muzzle).Normalized();
  EXPECT_NEAR(Distance(b.forward(), wanted), 0, 1e-4);
  EXPECT_EQ(Bullets()[0]->object().tag(), "PlayerBullet");
}

TEST_F(WeaponTest, NoAimPointSendsTheShotStraightUp) {
  LoadGun({});
  // A zero vector means that there is no aim point, not that the world origin is the target;
  // aiming at the origin would send the shot back and down from the muzzle.
  gun->Fire(Vec3::Zero());
  ASSERT_EQ(Bullets().size(), 1u);
  EXPECT_NEAR(Distance(Bullets()[0]->transform().forward(), Vec3::Up()), 0, 1e-4);
  // The muzzle transform itself is turned, not just the bullet created from it.
  EXPECT_NEAR(Distance(Get<PlayerWeapon>("Gun")->bulletPosition->forward(), Vec3::Up()), 0, 1e-4);
}

TEST_F(WeaponTest, BulletThatHitsNothingIsDestroyedAfterTheLifetime) {
  LoadGun({", \"bulletLifeTime\": 0.5", 40.0f});
  gun->Fire({0, 1.5f, 50});
  Step(29);  // 0.483 s
  ASSERT_EQ(Bullets().size(), 1u);
  // At 40 m/s the bullet covers about 19 m in 0.483 s, so 15 leaves some slack while still proving
  // that it moved.
  EXPECT_GT(Bullets()[0]->transform().position().z, 15.0f);  // still flying
  // Now 31 frames, or about 0.517 s, have passed, just beyond the lifetime of 0.5 s.
  Step(2);
  EXPECT_TRUE(Bullets().empty());
}

TEST_F(WeaponTest, LastBulletThenOnlyDryFireAndTheOutOfAmmunitionLineEveryFrame) {
  LoadGun({", \"bulletsInMag\": 1, \"bulletsAmount\": 0"});
  // One round is still in the magazine during the loading frame, so an empty reserve alone does
  // not bring the line.
  EXPECT_EQ(log_->Count("没子弹啦"), 0u);
  // Held for two seconds: pulls are accepted at frames 0, 30, 60 and 90.
  HoldTrigger(120);
  EXPECT_EQ(gun->bulletsInMag, 0);
  EXPECT_EQ(gun->bulletsAmount, 0);
  EXPECT_EQ(Played("Shot"), 1u);
  // Of the four accepted pulls the first uses the last round, and the other three click.
  EXPECT_EQ(Played("Click"), 3u);
  EXPECT_EQ(Bullets().size(), 0u);  // the one bullet has outlived its second
  // The first pull empties the gun before the first frame runs, so each of the 120 frames sees
  // both counts at zero. The line follows the frames, not the pulls.
  EXPECT_EQ(log_->Count("没子弹啦"), 120u);
}

TEST_F(WeaponTest, DryFireStillStartsTheCadenceWait) {
  LoadGun({", \"bulletsInMag\": 1, \"bulletsAmount\": 5"});
  HoldTrigger(1);
  // HoldTrigger has already run one frame, so 31 frames separate this point from the shot, one
  // more than the wait needs.
  Step(30);  // the wait after the last bullet is over
  ASSERT_TRUE(gun->CanShoot());
  gun->Fire({0, 1.5f, 50});
  EXPECT_FALSE(gun->CanShoot());
  EXPECT_EQ(Played("Click"), 1u);
  // A pull on an empty magazine does not reload by itself: the reserve is left as it was.
  EXPECT_EQ(gun->bulletsInMag, 0);
  EXPECT_EQ(gun->bulletsAmount, 5);
  // Reserve left: no out-of-ammunition line.
  EXPECT_EQ(log_->Count("没子弹啦"), 0u);
}

TEST_F(WeaponTest, GunCreatedWithAnEmptyMagazineCannotFireUntilAReloadFinishes) {
  LoadGun({", \"bulletsInMag\": 0, \"bulletsAmount\": 10"});
  // This differs from a gun emptied by firing, which becomes ready again after its wait and
  // clicks. Here no wait is running that could make the gun ready, so pulls are refused without a
  // sound.
  EXPECT_FALSE(gun->CanShoot());
  HoldTrigger(60);
  EXPECT_EQ(Played("Click"), 0u);
  EXPECT_EQ(Played("Shot"), 0u);
  // Called without a Reload before it: this call alone fills the magazine and lets the gun fire
  // again.
  gun->ReloadFinished();
  EXPECT_EQ(gun->bulletsInMag, 10);
  HoldTrigger(1);
  EXPECT_EQ(Played("Shot"), 1u);
}

// ---- reload ---------------------------------------------------------------------------------------

struct ReloadCase {
  // Serves both as the printed description and, with other characters replaced, as the test's
  // name, so it must differ between cases.
  const char* what;
  int inMag, amount, capacity;
  // wantAdded is negative when rounds go back from the magazine to the reserve.
  int wantInMag, wantAmount, wantAdded;
  bool logsError;
};
void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.what; }

class WeaponReloadTest : public WeaponTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(WeaponReloadTest, ReloadMovesWhatFitsFromTheReserve) {
  const ReloadCase& c = GetParam();
  LoadGun({});
  // The counts are set after loading, so the first-frame step has already seen valid ones and the
  // odd values meet the reload code directly.
  gun->bulletsInMag = c.inMag;
  gun->bulletsAmount = c.amount;
  gun->availableBulletsCount = c.capacity;
  gun->Reload();
  EXPECT_FALSE(gun->CanShoot());
  EXPECT_FALSE(gun->CanReload());
  EXPECT_TRUE(gun->IsReloading());

  gun->ReloadFinished();
  // The number moved is the smaller of the gap and the reserve. With 28 of 30 and 1 in reserve the
  // gap is 2, so 1 moves; with 35 of 30 the gap is -5, so the magazine drops to 30 and a reserve
  // of 2 grows to 7.
  EXPECT_EQ(gun->bulletsInMag, c.wantInMag);
  EXPECT_EQ(gun->bulletsAmount, c.wantAmount);
  EXPECT_EQ(gun->addBulletsCount, c.wantAdded);
  EXPECT_TRUE(gun->CanShoot());
  EXPECT_TRUE(gun->CanReload());
  EXPECT_FALSE(gun->IsReloading());
  // Whatever counts went in, the reload must leave the magazine between 0 and the capacity and the
  // reserve at 0 or more.
  EXPECT_GE(gun->bulletsInMag, 0);
  EXPECT_LE(gun->bulletsInMag, std::max(c.capacity, 0));
  EXPECT_GE(gun->bulletsAmount, 0);
  bool weaponError = false;
  for (const auto& e : log_->Entries()) {
    // Matches from the start of the text, so errors from other components do not count. The
    // shorter ending "bulletsIn" also covers bulletsInMag.
    weaponError |= e.level == engine::log::Level::Error && e.text.rfind("PlayerWeapon: Gun: bulletsIn", 0) == 0;
    weaponError |= e.level == engine::log::Level::Error && e.text.rfind("PlayerWeapon: Gun: bulletsAmount", 0) == 0;
  }
  EXPECT_EQ(weaponError, c.logsError);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WeaponReloadTest,
    ::testing::Values(ReloadCase{"one short, one in reserve", 28, 1, 30, 29, 0, 1, false},
                      ReloadCase{"empty magazine, big reserve", 0, 100, 30, 30, 70, 30, false},
                      ReloadCase{"reserve smaller than the gap", 5, 7, 30, 12, 0, 7, false},
                      ReloadCase{"full magazine", 30, 40, 30, 30, 40, 0, false},
                      ReloadCase{"no reserve", 10, 0, 30, 10, 0, 0, false},
                      ReloadCase{"magazine above capacity gives the extra back", 35, 2, 30, 30, 7, -5, false},
                      ReloadCase{"negative magazine read as empty", -3, 10, 30, 10, 0, 10, true},
                      ReloadCase{"negative reserve read as empty", 5, -4, 30, 5, 0, 0, true}),
    [](const ::testing::TestParamInfo<ReloadCase>& i) {
      std::string n = i.param.what;
      // GoogleTest does not accept spaces or punctuation in parameter names. "no reserve" becomes
      // "no_reserve".
      for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(WeaponTest, CadenceWaitEndingDuringAReloadLeavesTheGunUnableToShoot) {
  LoadGun({", \"bulletsInMag\": 10, \"bulletsAmount\": 30"});
  gun->Fire({0, 1.5f, 50});
  gun->Reload();
  // The wait's end must not reopen the gun while the reload is running, otherwise the player could
  // shoot in the middle of it.
  Step(60);  // the cadence wait (0.5 s) ends inside the reload
  EXPECT_FALSE(gun->CanShoot());
  gun->ReloadFinished();
  EXPECT_TRUE(gun->CanShoot());
  EXPECT_EQ(gun->bulletsInMag, 30);
  // The shot left 9 in the magazine, so 21 of the 30 in reserve were needed to fill it.
  EXPECT_EQ(gun->bulletsAmount, 9);
}

// ---- partners -------------------------------------------------------------------------------------

TEST_F(WeaponTest, CollisionPointIsTheInputControllersAimPoint) {
  LoadGun({});
  // Set after the gun's first frame, so the gun has to read the point when asked rather than keep
  // an early copy.
  Get<WeaponTestInput>("Input")->AimAt({4, 5, 6});
  EXPECT_EQ(gun->GetCollisionPoint(), Vec3(4, 5, 6));
  EXPECT_FALSE(log_->Contains("WeaponBehaviour: no InputController found in the game.", engine::log::Level::Error));
}

TEST_F(WeaponTest, MissingInputControllerIsReportedAndTheGunStillFires) {
  GunOptions o;
  o.withInput = false;
  LoadGun(o);
  EXPECT_TRUE(log_->Contains("WeaponBehaviour: no InputController found in the game.", engine::log::Level::Error));
  // Zero is also the value that Fire takes as having no aim point, so the two fit together when
  // there is no controller.
  EXPECT_EQ(gun->GetCollisionPoint(), Vec3::Zero());
  HoldTrigger(1);
  EXPECT_EQ(gun->bulletsInMag, 29);
}

TEST_F(WeaponTest, MissingBulletTemplateOrMuzzleIsReportedAndShotsStillCount) {
  // Both keys already stand earlier in the component. The nulls come later and take effect, as the
  // two reported errors show.
  LoadGun({", \"bulletPrefab\": null, \"bulletPosition\": null"});
  EXPECT_TRUE(log_->Contains("PlayerWeapon: Gun: bulletPrefab:", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("PlayerWeapon: Gun: bulletPosition:", engine::log::Level::Error));
  HoldTrigger(1);
  // The round is spent and the sound plays although no bullet can be made.
  EXPECT_EQ(gun->bulletsInMag, 29);
  EXPECT_EQ(Played("Shot"), 1u);
  EXPECT_TRUE(Bullets().empty());
}

}  // namespace
}  // namespace Korvath
