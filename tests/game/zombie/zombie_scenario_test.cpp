// The zombie scenario's components on small scenes: the stage bookkeeping of a zombie's death, the
// attack and stop ranges, hit reactions, the scenario gun's pending shot, shakes and bottles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/input/input.h"
#include "engine/playback/input_timeline.h"
#include "game/props/camera_effects.h"
#include "game/zombie/copter_and_bottles.h"
#include "game/zombie/player_control.h"
#include "game/zombie/shooting.h"
#include "game/zombie/zombie_life.h"
#include "game/zombie/zombie_logic.h"
#include "tests/support/game_scene_test.h"

namespace {

using korvath_test::GameSceneTest;
using Korvath::PlayerControl;
using Korvath::ZombieLogic;

// Builds small scenes from inline JSON and steps them frame by frame, checking how the zombie
// scenario's components act on one another. A test typically loads its scene, runs a frame, writes
// public fields such as life, receive or Shoot to set off an event, runs more frames and reads the
// outcome. Much of that outcome lands in the PlayerControl on "Main Camera", which holds the stage
// number and the counts of kills, salvos, rockets and blasts. A scene has to be loaded before
// control() or zombie() is called, because both look their object up by name.
class ZombieScenarioTest : public GameSceneTest {
 protected:
  /// "Main Camera" with the controller, a player at the origin and one zombie `distance` metres
  /// away carrying `zombie` (extra ZombieLogic fields) and `extra` (more components).
  void LoadZombie(float distance, const std::string& zombie, const std::string& extra = "") {
    // `zombie` is spliced into the ZombieLogic object and `extra` into the component list after
    // CameraShake, so a non-empty string must begin with a comma to keep the JSON valid.
    Load(R"({"objects": [
      {"name": "Main Camera", "components": [{"type": "PlayerControl"}, {"type": "CameraRotation"}]},
      {"name": "SFX", "components": [{"type": "AudioSource", "playOnAwake": false}]},
      {"name": "Player", "tag": "Player"},
      {"name": "Zombie", "position": [0, 0, )" + std::to_string(distance) + R"(],
       "components": [{"type": "ZombieLogic")" + zombie + R"(}, {"type": "CameraShake"})" + extra + R"(]}]})");
    Frames(1);
  }
  // Looked up afresh at each call instead of being kept, because the table tests load a new scene
  // for each row.
  PlayerControl& control() { return *Get<PlayerControl>("Main Camera"); }
  ZombieLogic& zombie() { return *Get<ZombieLogic>("Zombie"); }
};

// Each row sets the controller's stage and kill count just before a death and gives the values
// expected one frame later. With ActionNum 2 and Kills 5 the death is the sixth kill, so the stage
// becomes 3 and Kills returns to 0; with Kills 4 it only becomes 5.
TEST_F(ZombieScenarioTest, ADeathAdvancesTheStagesOnceAsTheCountsSay) {
  struct Case {
    const char* name;
    int actionNum, kills;
    bool afterFirst;
    int wantAction, wantKills;
    bool wantNext, wantMusic;
  };
  const Case cases[] = {
      {"first zombie: first kill and stage 1 in one frame", 0, 0, true, 1, 0, true, true},
      {"one kill in stage 1 starts stage 2", 1, 0, false, 2, 0, true, false},
      {"sixth kill in stage 2 starts stage 3", 2, 5, false, 3, 0, true, true},
      {"sixth kill in stage 3 only changes the music", 3, 5, false, 3, 0, false, true},
      {"fifth kill in stage 2 counts", 2, 4, false, 2, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadZombie(20, "");
    control().ActionNum = c.actionNum;
    control().Kills = c.kills;
    zombie().ActivateActionAfterFirst = c.afterFirst;
    // Life is written directly, so the death has to be noticed by the zombie's own update in the
    // next frame and needs no bullet.
    zombie().life = 0;
    Frames(1);
    EXPECT_TRUE(zombie().Dead);
    EXPECT_EQ(control().ActionNum, c.wantAction);
    EXPECT_EQ(control().Kills, c.wantKills);
    // A stage change shows either as a request still pending or as a stage number that has already
    // moved, so either one counts. In the stage 3 row the number stays 3, so there the flag itself
    // must be false.
    EXPECT_EQ(control().nextAction || control().ActionNum != c.actionNum, c.wantNext);
    EXPECT_EQ(control().zombiesKilled, 1);
    // Further hits on the dead zombie change nothing.
    zombie().life -= 10;
    // Life is now -10, still at or below zero, so these frames would count the death again if it
    // were not guarded by having happened once.
    Frames(3);
    EXPECT_EQ(control().zombiesKilled, 1);
    EXPECT_EQ(control().ActionNum, c.wantAction);
  }
}

// Pins both range limits as inclusive by testing the exact distance and one just beyond it. The
// third chaser, at 4 m, is well in range but not free, which shows that distance alone does not
// start an attack.
TEST_F(ZombieScenarioTest, AChaserAttacksAtExactlyFiveMetresAndABigZombieStopsAtFortyFive) {
  struct Case {
    float distance;
    const char* fields;
    bool attacks;
  };
  const Case chasers[] = {{5.0f, R"(, "free": true, "RandomMoves": true)", true},
                          {5.05f, R"(, "free": true, "RandomMoves": true)", false},
                          {4.0f, R"(, "free": false, "RandomMoves": true)", false}};
  for (const Case& c : chasers) {
    SCOPED_TRACE(c.distance);
    LoadZombie(c.distance, c.fields);
    Frames(1);
    EXPECT_EQ(!zombie().Waiting, c.attacks) << "an attack starts the hit window and clears Waiting";
  }
  // This scene is written out instead of using LoadZombie because the target "#p" needs a player
  // with an id, which the helper's player lacks.
  const char* big = R"(, "free": true, "BigZombie": true, "SledgeHammer": true, "target": ["#p"])";
  // std::to_string keeps six decimals, so 45.1f arrives as 45.099998, still clearly beyond the
  // limit of 45.
  for (float d : {45.0f, 45.1f}) {
    SCOPED_TRACE(d);
    Load(R"({"objects": [
      {"name": "Main Camera", "components": [{"type": "PlayerControl"}]},
      {"name": "Player", "id": "p", "tag": "Player"},
      {"name": "Zombie", "position": [0, 0, )" + std::to_string(d) + R"(], "components": [{"type": "ZombieLogic")" +
         big + R"(}]}]})");
    Frames(3);
    EXPECT_EQ(zombie().Stopped, d <= 45.0f);
  }
}

TEST_F(ZombieScenarioTest, AHitThatKillsStaggersAndDiesInOneFrame) {
  LoadZombie(20, R"(, "free": true)",
             R"(, {"type": "ZombieLife"}, {"type": "ClipPlayer", "clips": [{"name": "Hit", "length": 0.6}, {"name": "Death01", "length": 1, "wrap": "clamp"}, {"name": "Death22", "length": 1, "wrap": "clamp"}, {"name": "Death11", "length": 1, "wrap": "clamp"}]})");
  auto* life = Get<Korvath::ZombieLife>("Zombie");
  ASSERT_NE(life, nullptr);
  // The hit and the fatal life value are both set before the same frame, so the stagger and the
  // death have to be handled together, whichever component updates first.
  life->receive = true;
  zombie().life = 0;
  Frames(1);
  EXPECT_TRUE(zombie().Dead);
  EXPECT_FALSE(zombie().free);
  EXPECT_FALSE(life->enabled()) << "the dead zombie's hit reactions end";
  Frames(2);
  EXPECT_FALSE(zombie().free) << "a disabled ZombieLife never frees the zombie again";
  EXPECT_EQ(control().zombiesKilled, 1);
}

// Follows one shake from request to end: the first frame takes the request and sets the intensity,
// and the mouse look is seen off a frame later. An intensity of 0.2 falling by 0.01 per late
// update lasts about 20 updates.
TEST_F(ZombieScenarioTest, AShakeRequestStartsOnTheNextLateUpdateWithTheMouseLookOff) {
  LoadZombie(20, "");
  auto* shake = Get<Korvath::CameraShake>("Zombie");
  auto* look = Get<Korvath::CameraRotation>("Main Camera");
  shake->SetDensity = 0.2f;
  shake->SetDecay = 0.01f;
  shake->Shaking = true;
  Frames(1);
  EXPECT_FLOAT_EQ(shake->ShakeIntensity, 0.2f);
  EXPECT_FALSE(shake->Shaking);
  Frames(1);
  EXPECT_FALSE(look->enabled());
  shake->Shaking = true;  // a second request waits for the running shake
  // Starts at 1 because the look was already found off once above; the limit of 100 ends the loop
  // if the look never comes back.
  int offFor = 1;
  while (!look->enabled() && offFor < 100) {
    Frames(1);
    ++offFor;
  }
  EXPECT_GE(offFor, 20) << "about 20 late updates with 0.2 and 0.01";
  EXPECT_LE(offFor, 22);
  EXPECT_TRUE(shake->Shaking) << "the second request is still waiting";
  Frames(1);
  EXPECT_GT(shake->ShakeIntensity, 0) << "the waiting request has started the next shake";
}

// The collider and the Enemy tag sit on the child "Body", while the life being checked belongs to
// the parent's ZombieLogic, which ZombieLife reaches through its Zombie reference "#z".
TEST_F(ZombieScenarioTest, AShotIntoTheSkyStaysPendingAndAHitOnAZombieColliderTakesTen) {
  Load(R"({"objects": [
    {"name": "Main Camera", "id": "cam", "components": [{"type": "PlayerControl"}]},
    {"name": "Gun", "components": [{"type": "Shooting", "PlayerAnim": "#cam", "Spawner": "#muzzle"}],
     "children": [{"name": "Muzzle", "id": "muzzle", "position": [0, 1, 0]}]},
    {"name": "Zombie", "id": "z", "position": [0, 0, 10], "components": [{"type": "ZombieLogic", "BigZombie": true}],
     "children": [{"name": "Body", "tag": "Enemy", "position": [0, 1, 0],
                   "components": [{"type": "BoxCollider", "size": [1, 2, 1]}, {"type": "ZombieLife", "collisions": true, "Zombie": "#z"}]}]}]})");
  Frames(1);
  auto* gun = Get<Korvath::Shooting>("Gun");
  auto* z = Get<ZombieLogic>("Zombie");
  // The muzzle is a child of the gun and turns with it, so the shot leaves along negative z while
  // the zombie stands at z 10.
  Find("Gun")->transform().SetEulerAngles({0, 180, 0});  // away from the zombie: empty sky
  gun->Shoot = true;
  Frames(5);
  EXPECT_TRUE(gun->Shoot) << "a shot that hits nothing stays pending";
  EXPECT_FLOAT_EQ(z->life, 100);
  // Shoot is not set again: turning the gun back lets the same pending shot find the body, which
  // clears the flag and takes life from 100 to 90.
  Find("Gun")->transform().SetEulerAngles({0, 0, 0});
  Frames(2);
  EXPECT_FALSE(gun->Shoot);
  EXPECT_FLOAT_EQ(z->life, 90);
}

TEST_F(ZombieScenarioTest, ABottleShattersOnAnExplosionAndNotOnAnythingElse) {
  // "Glass" is only a template at first, so finding an object of that name later proves that the
  // bottle spawned it.
  Load(R"({"templates": {"Glass": {"name": "Glass"}}, "objects": [
    {"name": "Bottle", "position": [0, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.2, "isTrigger": true},
       {"type": "Rigidbody", "isKinematic": true}, {"type": "BottleExplosion", "GlassPref": "@Glass"}]},
    {"name": "Wall", "tag": "Untagged", "position": [5, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
    {"name": "Blast", "tag": "Explosions", "position": [0, 0, 10], "components": [{"type": "SphereCollider", "radius": 1, "isTrigger": true}]}]})");
  Frames(2);
  // The bottle is kinematic and is placed by hand, with its 0.2 m sphere wholly inside the 1 m
  // wall, so there is certainly an overlap for it to ignore.
  Find("Bottle")->transform().SetPosition({5, 0, 0});  // into the wall: a miss
  Frames(3);
  ASSERT_NE(Find("Bottle"), nullptr);
  EXPECT_EQ(Find("Glass"), nullptr);
  Find("Bottle")->transform().SetPosition({0, 0, 10});  // into the explosion
  Frames(3);
  EXPECT_EQ(Find("Bottle"), nullptr);
  EXPECT_NE(Find("Glass"), nullptr);
}

TEST_F(ZombieScenarioTest, TheHelicopterFiresSalvosFromAlternateLaunchPointsAFifthOfASecondApart) {
  Load(R"({"templates": {"Rocket": {"name": "Rocket"}}, "objects": [
    {"name": "Main Camera", "components": [{"type": "PlayerControl"}]},
    {"name": "Copter", "components": [{"type": "CopterLogic", "Spawners": ["#l", "#r"], "Bullets": ["@Rocket"]}],
     "children": [{"name": "L", "id": "l", "position": [-1, 0, 0]}, {"name": "R", "id": "r", "position": [1, 0, 0]}]}]})");
  Frames(1);
  auto* copter = Get<Korvath::CopterLogic>("Copter");
  // The opening draws are checked here, before the test overwrites them with fixed values to make
  // the salvo predictable.
  EXPECT_GE(copter->MaxTime, 5);
  EXPECT_LT(copter->MaxTime, 10);
  EXPECT_GE(copter->MaxBullets, 1);
  EXPECT_LE(copter->MaxBullets, 3);
  // One template: every draw gives template 0 and starts a salvo.
  copter->MaxTime = 0.5f;
  copter->RandomSpawnerTime = 0;
  copter->MaxBullets = 3;
  // Collects the live projectiles; comparing the count before and after a frame shows when a new
  // one appears.
  auto rockets = [&] {
    std::vector<engine::SceneObject*> out;
    for (engine::SceneObject* o : rt().objects())
      if (o->alive() && o->name() == "Rocket") out.push_back(o);
    return out;
  };
  std::vector<float> xs, times;  // where and when each projectile appeared
  // 90 frames of 1/60 s are 1.5 s, enough for the 0.5 s wait and two gaps of 0.2 s; the loop ends
  // early at the third projectile.
  for (int i = 0; i < 90 && xs.size() < 3; ++i) {
    const size_t before = rockets().size();
    Frames(1);
    const auto now = rockets();
    if (now.size() == before) continue;
    ASSERT_EQ(now.size(), before + 1) << "one projectile at a time";
    // The last object in the list is taken as the newest. Its x tells the launch point: -1 is "L",
    // index 0, and 1 is "R", index 1.
    xs.push_back(now.back()->transform().position().x);
    times.push_back(static_cast<float>(rt().gameTime()));
  }
  ASSERT_EQ(xs.size(), 3u);
  EXPECT_EQ(xs, (std::vector<float>{1, -1, 1})) << "from launch point 1 first, then alternating";
  EXPECT_EQ(copter->salvos, 1);
  EXPECT_FALSE(copter->SpawnRockets) << "the third projectile ends the salvo of three";
  EXPECT_EQ(copter->countBullets, 0);
  EXPECT_GE(copter->MaxBullets, 1) << "the next salvo's length is drawn afresh";
  EXPECT_LE(copter->MaxBullets, 3);
  EXPECT_GE(copter->MaxTime, 2) << "the next draw comes 2 to 4 s later";
  EXPECT_LT(copter->MaxTime, 5);
  // The tolerance of 0.02 s is a little more than one frame (about 0.017 s), as launches can only
  // fall on frame steps.
  EXPECT_NEAR(times[1] - times[0], 0.2f, 0.02f);
  EXPECT_NEAR(times[2] - times[1], 0.2f, 0.02f);
  EXPECT_EQ(control().copterSalvos, 1);
  EXPECT_EQ(control().copterRockets, 3);
}

TEST_F(ZombieScenarioTest, AHelicopterProjectileBlastsOnAThinZombieBetweenTwoFramesAndOnTheGroundAndFliesOn) {
  // At 300 m/s a frame of 1/60 s is 5 m: the zombie and the blast surface sit between two frames'
  // positions, where only the swept path meets them; the wall in the way is neither.
  Load(R"({"templates": {"Blast": {"name": "Blast"}}, "objects": [
    {"name": "Main Camera", "components": [{"type": "PlayerControl"}]},
    {"name": "Projectile", "position": [0, 1, 0], "components": [{"type": "SphereCollider", "radius": 0.25},
       {"type": "Rigidbody", "mass": 5, "useGravity": false}, {"type": "CopterBulletsExplosions", "ExploPref": "@Blast"}]},
    {"name": "ZombieBody", "tag": "Enemy", "position": [0, 1, 7.5], "components": [{"type": "BoxCollider", "size": [0.6, 1.9, 0.3]}]},
    {"name": "Wall", "position": [0, 1, 30], "components": [{"type": "BoxCollider", "size": [4, 4, 0.5]}]},
    {"name": "Ground", "tag": "Explos", "position": [0, 1, 42.5], "components": [{"type": "BoxCollider", "size": [4, 4, 0.3]}]}]})");
  // Twelve frames of 5 m carry the projectile about 60 m, past all three boxes.
  Frames(12);
  std::vector<float> blasts;
  for (engine::SceneObject* o : rt().objects())
    if (o->alive() && o->name() == "Blast") blasts.push_back(o->transform().position().z);
  ASSERT_EQ(blasts.size(), 2u) << "one blast on the zombie, one on the ground, none on the wall";
  // The blast belongs on the near face of the box: 7.5 less half the depth of 0.3 is 7.35, and
  // likewise 42.5 gives 42.35 for the ground.
  EXPECT_NEAR(blasts[0], 7.35f, 0.3f);
  EXPECT_NEAR(blasts[1], 42.35f, 0.3f);
  ASSERT_NE(Find("Projectile"), nullptr) << "the projectile flies on";
  EXPECT_GT(Find("Projectile")->transform().position().z, 55);
  EXPECT_EQ(control().rocketBlasts, 2);
  // With the 0.2 s already flown this makes 4.2 s, just past the projectile's lifetime.
  Run(4);
  EXPECT_EQ(Find("Projectile"), nullptr) << "gone after its 4 s";
}

TEST_F(ZombieScenarioTest, AStageListWithoutTheGroupsItNamesSaysSoOnceAndTheStagesGoOn) {
  // Two groups where the stages name eight and more: stage 2 shows group 1 and misses 2 to 6,
  // stage 3 misses group 7 and still brings the helicopter in.
  Load(R"({"objects": [
    {"name": "Main Camera", "components": [{"type": "PlayerControl", "ZombieGroupSelection": ["#g0", "#g1"], "Copter": "#copter"}]},
    {"name": "Group0", "id": "g0", "active": false}, {"name": "Group1", "id": "g1", "active": false},
    {"name": "Copter", "id": "copter", "active": false}]})");
  Frames(1);
  // Stage number and request flag are set by hand because the scene has no zombies whose deaths
  // could advance them.
  control().ActionNum = 2;
  control().nextAction = true;
  Run(21);
  ASSERT_EQ(control().ZombieGroupSelection.size(), 2u);
  EXPECT_TRUE(control().ZombieGroupSelection[1]->activeSelf());
  EXPECT_FALSE(control().ZombieGroupSelection[0]->activeSelf()) << "group 0 is stage 1's";
  control().ActionNum = 3;
  control().nextAction = true;
  Run(27);
  ASSERT_TRUE(control().Copter);
  EXPECT_TRUE(control().Copter->activeSelf()) << "the last stage goes on past the missing groups";
  // Counted after both stages have run, so the single line covers the groups missed in stage 2 as
  // well as the one missed in stage 3.
  EXPECT_EQ(log_->Count("no zombie group"), 1u) << "one line for the stage list, not one per group";
  EXPECT_TRUE(log_->Contains("ZombieGroupSelection", engine::log::Level::Error));
}

TEST_F(ZombieScenarioTest, AGunWithoutReserveAmmunitionOrSoundClipsEmptiesAndTheScenarioGoesOn) {
  struct Case {
    const char* name;
    const char* gun;  // Shooting fields
    // Decides both later checks: whether the player is held still after the magazine runs out, and
    // whether the gun ends with 100 bullets or 0.
    bool reloads;
  };
  const Case cases[] = {
      {"no reserve: the empty gun clicks and asks for no reload", R"("capacity": 0, "EnoughSound": ["DryFire", "DryFire"])", false},
      {"no clips at all: silent shots, the reload still comes", R"("capacity": 300)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The runtime and the captured log are both cleared for each row; otherwise the first row's
    // muzzle light error would make the second row's count 2.
    engine::Runtime::Reset();
    log_.sink().Clear();
    Load(R"({"objects": [
      {"name": "Main Camera", "id": "cam", "components": [{"type": "PlayerControl", "Player": "#gun"}]},
      {"name": "Gun", "id": "gun", "components": [{"type": "AudioSource", "playOnAwake": false},
        {"type": "Shooting", "PlayerAnim": "#cam", "Spawner": "#muzzle", "MaxTiming": 0.05, )" +
         std::string(c.gun) + R"(}], "children": [{"name": "Muzzle", "id": "muzzle"}]}]})");
    // Hold the trigger through the magazine (100 shots at 0.05 s), then press it again.
    engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(
        engine::ParseInputTimeline("0.1 mouse down left\n6.5 mouse up left\n7 mouse down left\n7.1 mouse up left\n", "t.txt"),
        false));
    Frames(1);
    auto* gun = Get<Korvath::Shooting>("Gun");
    // 100 shots at 0.05 s take 5 s and the trigger is held for 6.4 s, so the magazine is empty
    // before the release. Stopping at 7.2 s takes in the second press and still falls within the
    // reload.
    Run(7.2);
    EXPECT_EQ(gun->shotsFired, 100);
    EXPECT_EQ(control().DontMove, c.reloads) << "a reload holds the player still while it runs";
    // Gives the reload time to finish, so the magazine is full again and the player can move.
    Run(2);
    EXPECT_EQ(gun->BulletsCount, c.reloads ? 100 : 0);
    if (!c.reloads) {
      EXPECT_EQ(engine::audio::Recorder()->Count(engine::AudioEvent::Kind::OneShot, "DryFire"), 2u)
          << "the last shot's empty sound and the dry click of the next press";
    }
    EXPECT_FALSE(control().DontMove);
    EXPECT_EQ(log_->ErrorCount(), 1u) << "only the missing muzzle light is reported";
    EXPECT_TRUE(log_->Contains("no muzzle light", engine::log::Level::Error));
  }
}

}  // namespace
