// Ambient animation and rain: doors that rise as "FPSController" comes near, spinners, scrolling
// textures, clip speeds, rain volumes and the wet look, in small scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/clip_player.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/renderer.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"
#include "game/props/animation_speeds.h"
#include "game/props/door_animation.h"
#include "game/props/rain_camera_trigger.h"
#include "game/props/rain_material_parameter.h"
#include "game/props/rotate_object.h"
#include "game/props/uvw_animated.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

using engine::Vec3;

class AmbientTest : public korvath_test::GameSceneTest {};

TEST_F(AmbientTest, DoorRisesWithTheApproachNoFasterThanItsSpeedAndSinksBack) {
  // Each case loads its own door and measures where it comes to rest.
  struct Case {
    float speed;
    float distance;  // of FPSController from the door's starting point
    bool moves;
  };
  // riseUpBy 3, openOnRange 6: the goal is (1 - d / 6) x 3, with d measured from the door as it
  // rises, so the door settles where the goal equals its rise.
  const Case cases[] = {
      {2, 6, false},  // at the range: shut
      {2, 9, false},  // beyond it
      {2, 3, true},
      {2, 0, true},
      {0, 0, false},  // speed 0: never moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " distance " + std::to_string(c.distance));
    // Drops the scene of the case before, so Find returns this case's door and not an older one.
    engine::Runtime::Reset();
    Load(R"({"objects": [
      {"name": "Door", "position": [0, 1, 0], "components": [
        {"type": "DoorAnimation", "riseUpBy": 3, "openOnRange": 6, "speed": )" + std::to_string(c.speed) + R"(}]},
      {"name": "FPSController", "position": [)" + std::to_string(c.distance) + R"(, 1, 0]}]})");
    engine::Transform& door = Find("Door")->transform();
    // The door's height in the scene, so the first frame's step is checked too.
    float last = 1;
    // These 180 frames are 3 s. At speed 2 the door could travel 6 m in that time, twice its full
    // rise, so it has settled by the end.
    for (int i = 0; i < 180; ++i) {
      Frames(1);
      const float y = door.position().y;
      // At speed 2 a frame may move the door by at most 2 / 60, about 0.033 m, in either
      // direction. The small addition absorbs float rounding.
      EXPECT_LE(std::fabs(y - last), c.speed / 60.0f + 1e-4f) << "frame " << i;
      last = y;
    }
    float settled = 0;
    // Solves for the resting height by repetition, since rising also takes the door away from the
    // controller. At distance 0 the rise s satisfies s = (1 - s / 6) x 3, which gives 2. Each
    // round at least halves the error, so 200 rounds are plenty. For a door that does not move the
    // loop is skipped and 0 remains.
    for (int i = 0; c.moves && i < 200; ++i) settled = (1 - std::hypot(c.distance, settled) / 6) * 3;
    EXPECT_NEAR(door.position().y - 1, settled, 1e-3);
    if (c.speed > 0) {
      EXPECT_NEAR(Get<DoorAnimation>("Door")->toHeight, settled, 1e-3);
    }
    // The starting height must stay fixed while the door moves, because it is the base for the
    // rise and the place to return to.
    EXPECT_FLOAT_EQ(Get<DoorAnimation>("Door")->initialY, 1);
  }
  // Going away: the door sinks back to where it started.
  Find("FPSController")->transform().SetPosition({0, 1, 0});
  // The scene of the last case is still loaded, and its door has speed 0. Giving it a speed lets
  // the same door be used again, still at height 1.
  Get<DoorAnimation>("Door")->speed = 2;
  Run(3);
  EXPECT_NEAR(Find("Door")->transform().position().y, 3, 1e-3) << "2 m up: (1 - 2 / 6) x 3";
  Find("FPSController")->transform().SetPosition({20, 1, 0});
  // The controller is now far beyond the range of 6, so the goal is no rise at all. Sinking 2 m at
  // speed 2 takes 1 s, and the exact comparison shows that the door stops at its start without
  // passing it.
  Run(3);
  EXPECT_FLOAT_EQ(Find("Door")->transform().position().y, 1);
}

TEST_F(AmbientTest, DoorWithoutFPSControllerSaysSoOnceAndStays) {
  Load(R"({"objects": [{"name": "Door", "components": [
    {"type": "DoorAnimation", "riseUpBy": 3, "openOnRange": 6, "speed": 2}]}]})");
  Run(1);
  // A whole second of frames has passed, so a message written on each frame would be counted many
  // times.
  EXPECT_EQ(log_->Count("DoorAnimation: Door: trigger: no object named FPSController"), 1u);
  EXPECT_FLOAT_EQ(Find("Door")->transform().position().y, 0);
}

TEST_F(AmbientTest, SpinnersTurnAtTheirSpeedOrRedrawRandomSpeedsEveryFourSeconds) {
  Load(R"({"objects": [
    {"name": "Fan", "components": [{"type": "RotateObject", "rot_y": true, "speed": 90}]},
    {"name": "Wild", "components": [{"type": "RotateObject", "rand": true, "rot_z": true,
                                     "speed_X": 7, "speed_Y": 8, "speed_Z": 9}]}]})");
  Run(1);
  // A frame turns the fan by 1.5 degrees, so the tolerance of 0.5 would reveal one frame too many
  // or too few.
  EXPECT_NEAR(Find("Fan")->transform().eulerAngles().y, 90, 0.5);
  auto* wild = Get<RotateObject>("Wild");
  // Brings the total to 3.9 s, just short of the first redraw at 4 s.
  Run(2.9);
  EXPECT_FLOAT_EQ(wild->speed_Z, 9) << "the scene's speeds hold until the first redraw";
  EXPECT_NEAR(Find("Wild")->transform().eulerAngles().z, 9 * 3.9, 0.5);
  float highestZ = 0;
  for (int redraw = 0; redraw < 40; ++redraw) {
    // Every pass covers one full period, so each check sees newly drawn speeds.
    Run(4);
    // The upper limits are exclusive and differ by axis: 50, 100 and 1000. All three speeds are
    // kept in range although only z turns the object here.
    EXPECT_GE(wild->speed_X, 1);
    EXPECT_LT(wild->speed_X, 50);
    EXPECT_GE(wild->speed_Y, 1);
    EXPECT_LT(wild->speed_Y, 100);
    EXPECT_GE(wild->speed_Z, 1);
    EXPECT_LT(wild->speed_Z, 1000);
    EXPECT_LT(wild->timeRand, 4);
    highestZ = std::max(highestZ, wild->speed_Z);
  }
  // Separates the wide z range from the narrower ones. With 40 draws spread evenly up to 999, it
  // is practically impossible for all of them to stay at 500 or below.
  EXPECT_GT(highestZ, 500) << "z speeds range up to 999";
}

TEST_F(AmbientTest, ScrollingTextureMovesItsOffsetWhileTheRendererIsOn) {
  // The second material is the one to scroll, and the texture name is not a default one, so the
  // test notices if either setting is ignored.
  Load(R"({"objects": [{"name": "Sign", "components": [
    {"type": "MeshRenderer", "materials": [{"color": [1, 1, 1]}, {"mainTexture": "stripes"}]},
    {"type": "UVW_Animated", "materialIndex": 1, "uvAnimationRate": [0.5, -2], "textureName": "_DetailTex"}]}]})");
  Run(2);
  auto* sign = Get<UVW_Animated>("Sign");
  auto* renderer = Get<engine::MeshRenderer>("Sign");
  // Two seconds at rates 0.5 and -2 give 1 and -4.
  EXPECT_NEAR(sign->uvOffset.x, 1.0, 1e-3);
  EXPECT_NEAR(sign->uvOffset.y, -4.0, 1e-3) << "never wrapped";
  engine::Material* m = renderer->materialAt(1);
  EXPECT_NEAR(m->GetTextureOffset("_DetailTex").x, 1.0, 1e-3);
  EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
  // The keyword is switched on just for the material being scrolled.
  EXPECT_FALSE(renderer->materialAt(0)->IsKeywordEnabled("_EMISSION"));
  renderer->SetEnabled(false);
  Run(1);
  // One more second at 0.5 takes the component's own offset from 1.0 to 1.5, while the material
  // keeps the value last written to it.
  EXPECT_NEAR(sign->uvOffset.x, 1.5, 1e-3) << "the offset keeps growing";
  EXPECT_NEAR(m->GetTextureOffset("_DetailTex").x, 1.0, 1e-3) << "but is not written while the renderer is off";
}

TEST_F(AmbientTest, AnimationSpeedsRetunesTheClipsItFindsAndNamesTheMissingOnes) {
  Load(R"({"objects": [{"name": "Zombie", "components": [
    {"type": "ClipPlayer", "clips": [{"name": "Idle", "length": 1, "wrap": "loop"}, {"name": "Hit", "length": 1},
                                     {"name": "Walk", "length": 1}]},
    {"type": "AnimationSpeeds"}]}]})");
  Frames(1);
  auto* player = Get<engine::ClipPlayer>("Zombie");
  EXPECT_FLOAT_EQ(player->FindState("Idle")->speed, 0.2f);
  EXPECT_FLOAT_EQ(player->FindState("Hit")->speed, 0.7f);
  // A clip that the component does not retune keeps its normal speed.
  EXPECT_FLOAT_EQ(player->FindState("Walk")->speed, 1);
  EXPECT_EQ(Get<AnimationSpeeds>("Zombie")->anim.get(), player);
  // The missing clips are gathered into one message, and their absence does not stop the clips
  // that exist from being retuned.
  EXPECT_EQ(log_->Count("AnimationSpeeds: Zombie: anim: the ClipPlayer has no clip Idle2, Death01, AttackAxe, Death22."), 1u);
}

// A rain volume 10 m wide at the origin and a player body walked in and out of it.
std::string RainScene(bool outdoor, bool zoneActive = true) {
  // The indoor volume is handed its effect and material control by reference. The outdoor one gets
  // neither and has to find its partners in the scene by itself.
  const std::string partners = outdoor ? "" : R"(, "CameraRain": "#drips", "PlayerMaterial": "#wet")";
  // The volume reaches from -5 to 5 in x and z, so the player starts well outside at x = 20 and is
  // inside at the origin. The tests move the kinematic body straight between those two places.
  return R"({"objects": [
    {"name": "Zone", "active": )" + std::string(zoneActive ? "true" : "false") + R"(, "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [10, 4, 10], "center": [0, 2, 0]},
      {"type": "RainCameraTrigger", "outdoor": )" + (outdoor ? "true" : "false") + partners + R"(}]},
    {"name": "Rain", "components": [{"type": "ParticleSystem", "main": {"loop": true, "playOnAwake": true}}]},
    {"name": "Drips", "id": "drips", "components": [{"type": "ParticleSystem", "main": {"loop": true, "playOnAwake": false}}]},
    {"name": "Ground", "components": [{"type": "MeshRenderer", "id": "groundRenderer"}]},
    {"name": "RainMaterialParameterControl", "id": "wet", "components": [
      {"type": "RainMaterialParameter", "RendMat": "#groundRenderer", "TimeParam_Metalic": 0, "TimeParam_Smooth": 0.1,
       "WantedParam_M": 0.3, "WantedParam_S": 0.6, "EndWantedParam_M": 0, "EndWantedParam_S": 0.1}]},
    {"name": "Player", "tag": "Player", "position": [20, 0, 0], "components": [
      {"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider", "center": [0, 1, 0]}]}]})";
}

TEST_F(AmbientTest, OutdoorRainFallsWhileThePlayerIsInsideAndTheGroundGetsWet) {
  Load(RainScene(true));
  Frames(1);
  auto* rain = Get<engine::ParticleSystem>("Rain");
  auto* wet = Get<RainMaterialParameter>("RainMaterialParameterControl");
  auto* ground = Get<engine::MeshRenderer>("Ground");
  // The effect is set to play on awake, so it is the outdoor volume that has silenced it.
  EXPECT_FALSE(rain->isPlaying()) << "stopped on the first frame";
  Run(1);
  EXPECT_FALSE(rain->isPlaying());

  Find("Player")->transform().SetPosition({0, 0, 0});
  // Leaves a few frames for the physics to notice the overlap and call the trigger.
  Run(0.1);
  EXPECT_TRUE(rain->isPlaying());
  EXPECT_TRUE(wet->Rainy);
  Run(4);
  // 0.05 per second: about 0.2 in 4 s.
  EXPECT_NEAR(wet->TimeParam_Metalic, 0.2f, 0.01f);
  // Smoothness starts at 0.1 and gains the same 0.2, and the result reaches the ground's material
  // as _Glossiness.
  EXPECT_NEAR(ground->material().GetFloat("_Glossiness"), 0.3f, 0.01f);
  // About 14 s have now passed inside. Metallic needs 6 s to climb from 0 to 0.3 and smoothness 10
  // s from 0.1 to 0.6, so both have reached their limits.
  Run(10);
  EXPECT_FLOAT_EQ(wet->TimeParam_Metalic, 0.3f) << "capped at the wanted value";
  EXPECT_FLOAT_EQ(wet->TimeParam_Smooth, 0.6f);
  // The material may hold a value from just before the cap was applied, so one frame's step of
  // 0.05 / 60 is allowed on top.
  EXPECT_LE(ground->material().GetFloat("_Metallic"), 0.3f + 0.05f / 60 + 1e-5f) << "at most one step beyond";

  Find("Player")->transform().SetPosition({20, 0, 0});
  Run(0.05);
  EXPECT_FALSE(rain->isPlaying()) << "leaving stops the rain at once";
  EXPECT_FALSE(wet->Rainy);
  Run(2);
  EXPECT_NEAR(wet->TimeParam_Metalic, 0.2f, 0.01f) << "the wet look fades at 0.05 per second";
  // Smoothness has the longest way back, from 0.6 to 0.1, which takes 10 s. The values stop at the
  // end values set in the scene.
  Run(10);
  EXPECT_FLOAT_EQ(wet->TimeParam_Metalic, 0);
  EXPECT_FLOAT_EQ(wet->TimeParam_Smooth, 0.1f);
  // No message mentioning rain was logged, so the volume found its partners without complaint.
  EXPECT_EQ(log_->Count("Rain"), 0u);
}

TEST_F(AmbientTest, IndoorRainPlaysItsOwnEffectAndLeavesTheMaterialAlone) {
  Load(RainScene(false));
  Frames(1);
  auto* drips = Get<engine::ParticleSystem>("Drips");
  auto* wet = Get<RainMaterialParameter>("RainMaterialParameterControl");
  EXPECT_TRUE(Get<engine::ParticleSystem>("Rain")->isPlaying()) << "an indoor volume does not stop the outdoor rain";
  Find("Player")->transform().SetPosition({0, 0, 0});
  Run(1);
  EXPECT_TRUE(drips->isPlaying());
  // The indoor volume was given the material control as well, yet it must not start the wetting.
  EXPECT_FALSE(wet->Rainy);
  Find("Player")->transform().SetPosition({20, 0, 0});
  Run(0.1);
  EXPECT_FALSE(drips->isPlaying());
}

TEST_F(AmbientTest, RainIsOffWithoutAnActiveRainVolume) {
  // The scene turns rain off by leaving its volume inactive: the effect then keeps its own
  // setting and the player's visit changes nothing.
  Load(RainScene(true, /*zoneActive=*/false));
  Find("Player")->transform().SetPosition({0, 0, 0});
  Run(1);
  // With the zone inactive no trigger is delivered, so the wet look stays at its starting value
  // even with the player standing in the middle.
  EXPECT_FALSE(Get<RainMaterialParameter>("RainMaterialParameterControl")->Rainy);
  EXPECT_FLOAT_EQ(Get<RainMaterialParameter>("RainMaterialParameterControl")->TimeParam_Metalic, 0);
}

}  // namespace
}  // namespace Korvath
