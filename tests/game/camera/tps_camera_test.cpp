// TPSCamera in small scenes: a rig (rig, pivot, main camera) following a target, an input
// controller whose look deltas the test sets, walls for the wall check, and for the scope view the
// real player carrying a scoped and an unscoped gun.
#include "game/camera/tps_camera.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/camera/camera.h"
#include "engine/physics/physics.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "game/vehicles/vehicle.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/test_input.h"
#include "tests/support/text.h"

namespace Korvath {
namespace {

namespace fs = std::filesystem;
using engine::Vec2;
using engine::Vec3;

/// An input controller that reads no device and casts no ray; the test sets the look deltas.
class CameraTestInput : public korvath_test::TestInput {
  KORVATH_COMPONENT(CameraTestInput)
 public:
  void Initialize() override {}
  void Look(float yaw, float pitch) {
    horizontalRotationVar = yaw;
    verticalRotationVar = pitch;
  }
};

KORVATH_REGISTER(CameraTestInput) { t.Base<korvath_test::TestInput>(); }

using korvath_test::Replace;

// The rig at the origin, the pivot 1.5 m up, the main camera 3 m behind it. $CAMERA holds more
// TPSCamera fields, $SETTINGS more on-foot settings, $TARGET the player object's definition (a
// plain target by default), $EXTRA more root objects.
const char* const kScene = R"({
  "objects": [
    {"name": "Input", "tag": "$INPUT_TAG", "components": [{"type": "CameraTestInput"}]},
    $TARGET,
    {"name": "Rig", "components": [
       {"type": "TPSCamera", "target": "#player", "pivot": "#pivot",
        "playerCameraSettings": {"camPositionOffset": [0, 0, -3] $SETTINGS} $CAMERA}],
     "children": [
       {"name": "Pivot", "id": "pivot", "position": [0, 1.5, 0], "children": [
         {"name": "MainCamera", "tag": "MainCamera", "position": [0, 0, -3],
          "components": [{"type": "Camera", "fieldOfView": 70}]}]}]}
    $EXTRA
  ]
})";

const char* const kPlainTarget = R"({"name": "Player", "id": "player", "position": [0, 0, 0]})";

// The real player with its two guns: "Ak" without a scope, "Val" with one.
const char* const kRealPlayer = R"({"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Ground", "tag": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [100, 1, 100]}]},
    {"name": "Player", "id": "player", "tag": "Player", "layer": "Player",
     "components": [
       {"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
       {"type": "Animator", "controller": "player"},
       {"type": "PlayerBehaviour", "cameraBehaviour": "#rig",
        "weaponSettings": {"allWeapons": ["#ak", "#val"], "weapon": "#ak"}}],
     "children": [
       {"name": "Ak", "id": "ak", "tag": "Ak", "components": [{"type": "PlayerWeapon"}]},
       {"name": "Val", "id": "val", "tag": "Val",
        "components": [{"type": "PlayerWeapon",
                        "scopeSettings": {"IsScopeAvailable": true, "ScopePosition": "#scope",
                                          "ScopeCameraFieldOfView": 30}}],
        "children": [{"name": "Scope", "id": "scope", "position": [0.2, 1.6, 0.4], "rotation": [5, 10, 0]}]}]})";

struct RigOptions {
  std::string camera;    // extra TPSCamera fields, each preceded by a comma
  std::string settings;  // extra playerCameraSettings fields, each preceded by a comma
  std::string target = kPlainTarget;
  std::string extra;     // more root objects, each preceded by a comma
  std::string inputTag = "InputController";
};

class TPSCameraTest : public korvath_test::GameSceneTest {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  /// Loads the rig and runs one frame so that every first-frame hook has run.
  void LoadRig(const RigOptions& o = {}) {
    std::string s = Replace(kScene, "$CAMERA", o.camera);
    s = Replace(s, "$SETTINGS", o.settings);
    s = Replace(s, "$TARGET", o.target);
    s = Replace(s, "$EXTRA", o.extra);
    s = Replace(s, "$INPUT_TAG", o.inputTag);
    // The rig's id is set here so that the real player can name it as its camera.
    s = Replace(s, R"({"name": "Rig", )", R"({"name": "Rig", "id": "rig", )");
    Load(s);
    Step();
    cam = Get<TPSCamera>("Rig");
    input = Get<CameraTestInput>("Input");
    main = Get<engine::Camera>("MainCamera");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(main, nullptr);
  }
  /// The real player carrying `weapon` ("Ak" or "Val") as the saved current weapon.
  void LoadWithPlayer(const std::string& weapon, RigOptions o = {}) {
    SaveLoad::SetCurrentWeapon(weapon);
    SaveLoad::AddNewBoughtWeapon(WeaponInf(std::string("Ak"), 40, 30));
    SaveLoad::AddNewBoughtWeapon(WeaponInf(std::string("Val"), 40, 20));
    o.target = kRealPlayer;
    LoadRig(o);
    player = Get<PlayerBehaviour>("Player");
    ASSERT_NE(player, nullptr);
  }
  void Step(int n = 1) { Frames(n, kFrame); }
  engine::Transform& Pivot() { return Find("Pivot")->transform(); }
  engine::Transform& Camera() { return main->transform(); }

  TPSCamera* cam = nullptr;
  CameraTestInput* input = nullptr;
  engine::Camera* main = nullptr;
  PlayerBehaviour* player = nullptr;
};

/// Angle in degrees between two rotations given as Euler angles.
float AngleBetween(Vec3 eulerA, Vec3 eulerB) { return engine::Angle(engine::Quat::Euler(eulerA), engine::Quat::Euler(eulerB)); }

TEST_F(TPSCameraTest, DefaultsAreThoseOfAFreshCamera) {
  PlayerCameraSettings p;
  EXPECT_FLOAT_EQ(p.minAngle, -30);
  EXPECT_FLOAT_EQ(p.maxAngle, 70);
  EXPECT_FLOAT_EQ(p.movementLerpSpeed, 100);
  EXPECT_FLOAT_EQ(p.normalFieldOfView, 70);
  EXPECT_FLOAT_EQ(p.zoomSpeedIn, 3);
  EXPECT_FLOAT_EQ(p.zoomSpeedOut, 3);
  CarCameraSettings c;
  EXPECT_FLOAT_EQ(c.distanceToTheCar, 4);
  EXPECT_FLOAT_EQ(c.minTouchTime, 1.5f);
  EXPECT_EQ(c.carPitchMinMax, Vec2(-15, 45));
  EXPECT_FLOAT_EQ(c.normalCarPitch, 30);
  TPSCamera t;
  EXPECT_FLOAT_EQ(t.newY, 0);
  EXPECT_FLOAT_EQ(t.rotationDamping, 20);
  EXPECT_FLOAT_EQ(t.lastCarRotation, 0);
  EXPECT_FALSE(t.isScopeActivated);
  EXPECT_FALSE(t.carInputNotTouched);
  EXPECT_FALSE(t.playerSitInCar);
}

// ---- first frame ----------------------------------------------------------------------------------

TEST_F(TPSCameraTest, FirstFrameTakesThePivotAndReportsAMissingPlayer) {
  LoadRig();
  EXPECT_EQ(rt().targetFrameRate(), 60);
  EXPECT_EQ(cam->mainCamera.get(), main);
  EXPECT_EQ(cam->startPivotPosition, Vec3(0, 1.5f, 0));
  // The plain target carries no player component.
  EXPECT_TRUE(log_->Contains("TPSCameraBehaviour: no playerBehaviour found in the game.", engine::log::Level::Error));
  EXPECT_FALSE(log_->Contains("TPSCameraBehaviour: no inputController found in the game.", engine::log::Level::Error));
  // It still turns and follows without one.
  input->Look(10, 0);
  Step(60);
  EXPECT_NEAR(cam->newX, 600, 1e-3);
}

TEST_F(TPSCameraTest, MissingInputControllerIsReportedAndTheCameraStillFollows) {
  RigOptions o;
  o.inputTag = "Untagged";
  LoadRig(o);
  EXPECT_TRUE(log_->Contains("TPSCameraBehaviour: no inputController found in the game.", engine::log::Level::Error));
  Find("Player")->transform().SetPosition({2, 0, 0});
  Step();
  EXPECT_NEAR(Find("Rig")->transform().position().x, 2, 1e-4);
}

struct SoundCase {
  bool soundOn;
  float volume;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << (c.soundOn ? "sound on" : "sound off"); }

class TPSCameraSoundTest : public TPSCameraTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(TPSCameraSoundTest, SavedSoundSettingSetsTheGlobalVolume) {
  SaveLoad::SetIsSoundOn(GetParam().soundOn);
  LoadRig();
  EXPECT_FLOAT_EQ(engine::audio::Volume(), GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(Sound, TPSCameraSoundTest, ::testing::Values(SoundCase{true, 1}, SoundCase{false, 0}));

// ---- look angles ----------------------------------------------------------------------------------

struct PitchCase {
  const char* what;
  std::string settings;
  float pitchInputPerFrame;  // subtracted from the pitch
  float limit;
};
void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.what; }

class TPSCameraPitchTest : public TPSCameraTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(TPSCameraPitchTest, PitchStopsAtTheLimitAndTheSmoothingApproachesIt) {
  const PitchCase& c = GetParam();
  RigOptions o;
  o.settings = c.settings;
  LoadRig(o);
  input->Look(0, c.pitchInputPerFrame);
  Step(3);
  EXPECT_FLOAT_EQ(cam->newY, c.limit);
  // Smoothed, not snapped: after a fifth of a second it is still on the way.
  Step(9);
  EXPECT_GT(std::fabs(cam->currentRotation.x - c.limit), 0.2f * std::fabs(c.limit));
  input->Look(0, 0);
  Step(108);  // two seconds in all
  EXPECT_NEAR(cam->currentRotation.x, c.limit, 0.05f);
  EXPECT_FLOAT_EQ(cam->newY, c.limit);
  // The pivot carries the smoothed angles.
  EXPECT_LT(AngleBetween(Pivot().eulerAngles(), cam->currentRotation), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TPSCameraPitchTest,
    ::testing::Values(PitchCase{"down_stops_at_70", "", -40, 70}, PitchCase{"up_stops_at_minus_30", "", 40, -30},
                      PitchCase{"own_limits", R"(, "minAngle": -10, "maxAngle": 20)", -40, 20}),
    [](const ::testing::TestParamInfo<PitchCase>& i) { return std::string(i.param.what); });

TEST_F(TPSCameraTest, YawAddsUpWithoutWrappingAndThePlayerFacesTheSmoothedYaw) {
  LoadRig();
  engine::Transform& player = Find("Player")->transform();
  player.SetEulerAngles({0, 0, 0});
  input->Look(12, 0);
  Step(40);  // 480 degrees asked for
  input->Look(0, 0);
  EXPECT_NEAR(cam->newX, 480, 1e-3);
  Step(30);
  EXPECT_GT(cam->currentRotation.y, 360.0f);  // not wrapped
  EXPECT_LT(cam->currentRotation.y, 480.0f);  // still on the way
  const float yaw = cam->currentRotation.y;
  EXPECT_LT(AngleBetween(player.eulerAngles(), {0, yaw, 0}), 0.01f);
  Step(60);
  EXPECT_NEAR(cam->currentRotation.y, 480, 0.05f);
}

TEST_F(TPSCameraTest, PlayerKeepsItsOwnPitchAndRollWhileTurning) {
  LoadRig();
  engine::Transform& player = Find("Player")->transform();
  player.SetEulerAngles({10, 0, 5});
  input->Look(3, 0);
  Step(10);
  const Vec3 e = player.eulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.z, 5, 1e-3);
  EXPECT_NEAR(e.y, cam->currentRotation.y, 1e-3);
}

// ---- recoil -------------------------------------------------------------------------------------

struct RecoilCase {
  const char* what;
  Vec2 pitch, yaw;
};
void PrintTo(const RecoilCase& c, std::ostream* os) { *os << c.what; }

class TPSCameraRecoilTest : public TPSCameraTest, public ::testing::WithParamInterface<RecoilCase> {};

TEST_P(TPSCameraRecoilTest, KicksStayInsideTheRangesAndCoverThem) {
  const RecoilCase& c = GetParam();
  LoadRig();
  engine::random::Seed(7);
  float minP = 1e9f, maxP = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int i = 0; i < 400; ++i) {
    cam->newX = 0;
    cam->newY = 0;
    cam->Recoil(c.pitch, c.yaw);
    minP = std::min(minP, cam->newY);
    maxP = std::max(maxP, cam->newY);
    minY = std::min(minY, cam->newX);
    maxY = std::max(maxY, cam->newX);
  }
  EXPECT_GE(minP, c.pitch.x);
  EXPECT_LE(maxP, c.pitch.y);
  EXPECT_GE(minY, c.yaw.x);
  EXPECT_LE(maxY, c.yaw.y);
  // The draws spread over the ranges (pitch and yaw are drawn separately).
  EXPECT_GE(maxP - minP, 0.9f * (c.pitch.y - c.pitch.x));
  EXPECT_GE(maxY - minY, 0.9f * (c.yaw.y - c.yaw.x));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, TPSCameraRecoilTest,
    ::testing::Values(RecoilCase{"default_gun", {-1.5f, -0.5f}, {-0.5f, 0.5f}},
                      RecoilCase{"heavy_kick", {-4, -2}, {-1, 1.5f}}, RecoilCase{"fixed", {-1, -1}, {0.25f, 0.25f}}),
    [](const ::testing::TestParamInfo<RecoilCase>& i) { return std::string(i.param.what); });

TEST_F(TPSCameraTest, RecoilPastThePitchLimitIsClampedByTheNextRotation) {
  LoadRig();
  input->Look(0, 100);  // up to the -30 limit
  Step(2);
  input->Look(0, 0);
  ASSERT_FLOAT_EQ(cam->newY, -30);
  cam->Recoil({-1.5f, -0.5f}, {0, 0});
  EXPECT_LT(cam->newY, -30);
  Step();
  EXPECT_FLOAT_EQ(cam->newY, -30);
}

// ---- follow and wall check ----------------------------------------------------------------------

struct FollowCase {
  float lerpSpeed;
  float expectedFraction;  // of the way covered in one 1/60 s frame
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << "lerp speed " << c.lerpSpeed; }

class TPSCameraFollowTest : public TPSCameraTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(TPSCameraFollowTest, RigMovesTowardsTheTargetByFrameTimeTimesSpeed) {
  RigOptions o;
  o.settings = ", \"movementLerpSpeed\": " + std::to_string(GetParam().lerpSpeed);
  LoadRig(o);
  Find("Player")->transform().SetPosition({6, 0, 0});
  Step();
  EXPECT_NEAR(Find("Rig")->transform().position().x, 6 * GetParam().expectedFraction, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TPSCameraFollowTest,
                         ::testing::Values(FollowCase{100, 1}, FollowCase{60, 1}, FollowCase{30, 0.5f},
                                           FollowCase{6, 0.1f}));

TEST_F(TPSCameraTest, WithoutTargetItOnlyLooksForThePlayerWhenAskedTo) {
  struct Case {
    bool autoTarget;
    bool found;
  };
  for (Case c : {Case{true, true}, Case{false, false}}) {
    RigOptions o;
    o.camera = std::string(", \"target\": null, \"autoTargetPlayer\": ") + (c.autoTarget ? "true" : "false");
    o.target = R"({"name": "Player", "id": "player", "tag": "Player", "position": [5, 0, 0]})";
    LoadRig(o);
    EXPECT_EQ(static_cast<bool>(cam->target), c.found);
    // The frame that finds the target does nothing else.
    EXPECT_EQ(Find("Rig")->transform().position(), Vec3::Zero());
    Step();
    EXPECT_NEAR(Find("Rig")->transform().position().x, c.found ? 5 : 0, 1e-4) << c.autoTarget;
  }
}

struct WallCheckCase {
  const char* what;
  float lerpSpeed;
  int framesStillGliding;  // after the wall is gone, the camera is still more than 1 cm away
  int framesBack;          // ... and then within 1 cm of its offset
};
void PrintTo(const WallCheckCase& c, std::ostream* os) { *os << c.what; }

class TPSCameraWallTest : public TPSCameraTest, public ::testing::WithParamInterface<WallCheckCase> {};

TEST_P(TPSCameraWallTest, CameraSitsInFrontOfAWallBehindAndGlidesBackWhenItIsGone) {
  const WallCheckCase& c = GetParam();
  RigOptions o;
  o.settings = ", \"movementLerpSpeed\": " + std::to_string(c.lerpSpeed);
  // A wall 1.5 m behind the player (its near face at z = -1.5).
  o.extra = R"(, {"name": "Wall", "position": [0, 1.5, -2], "components": [{"type": "BoxCollider", "size": [6, 6, 1]}]})";
  LoadRig(o);
  Step(2);
  // The sphere (radius 0.1) stops with its surface on the wall.
  EXPECT_NEAR(Camera().position().z, -1.4f, 1e-3);
  EXPECT_NEAR(Camera().position().y, 1.5f, 1e-3);
  EXPECT_GT(Camera().position().z, -1.5f);

  Find("Wall")->SetActive(false);
  Step(c.framesStillGliding);
  if (c.framesStillGliding > 0) {
    EXPECT_GT(Camera().localPosition().z, -2.99f) << "still gliding";
  }
  Step(c.framesBack - c.framesStillGliding);
  EXPECT_NEAR(Camera().localPosition().z, -3, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TPSCameraWallTest,
                         ::testing::Values(WallCheckCase{"snaps_at_100", 100, 0, 1},
                                           // factor 0.05 per frame: the 1.6 m gap is 1.6 cm after 90
                                           // frames and 0.9 cm after 100
                                           WallCheckCase{"glides_at_3", 3, 90, 100}),
                         [](const ::testing::TestParamInfo<WallCheckCase>& i) { return std::string(i.param.what); });

TEST_F(TPSCameraTest, WallCheckIgnoresTriggerVolumes) {
  RigOptions o;
  o.extra = R"(, {"name": "Ladder", "tag": "Ladder", "position": [0, 1.5, -2],
                  "components": [{"type": "BoxCollider", "size": [6, 6, 1], "isTrigger": true}]})";
  LoadRig(o);
  Step(2);
  EXPECT_NEAR(Camera().localPosition().z, -3, 1e-3);
}

// ---- scope view ---------------------------------------------------------------------------------

TEST_F(TPSCameraTest, ScopeViewMovesToTheScopeZoomsInAndSnapsBackWhenOff) {
  LoadWithPlayer("Val");
  ASSERT_TRUE(player->GetCurrentWeaponBehaviour()->scopeSettings.IsScopeAvailable);
  const engine::Transform& scope = Find("Scope")->transform();

  player->ScopeOn();  // the camera registered itself as a scope listener
  EXPECT_TRUE(cam->isScopeActivated);
  Step();
  const float firstGap = Distance(Camera().position(), scope.position());
  EXPECT_GT(firstGap, 0.05f) << "eases towards the scope";
  EXPECT_LT(engine::Angle(Camera().rotation(), scope.rotation()), 0.01f);
  Step(59);
  EXPECT_NEAR(Distance(Camera().position(), scope.position()), 0, 1e-4);
  EXPECT_LT(engine::Angle(Camera().rotation(), scope.rotation()), 0.01f);
  EXPECT_NEAR(Distance(Find("Rig")->transform().position(), Find("Player")->transform().position()), 0, 1e-4);
  Step(60);  // two seconds: factor 0.05 per frame brings 70 to within 0.1 of 30
  EXPECT_NEAR(main->fieldOfView, 30, 0.1f);

  player->ScopeOff();
  EXPECT_FALSE(cam->isScopeActivated);
  EXPECT_EQ(Camera().localPosition(), Vec3(0, 0, -3));
  EXPECT_EQ(Camera().localRotation(), engine::Quat::Identity());
  Step();
  EXPECT_GT(main->fieldOfView, 30.5f);
  EXPECT_LT(main->fieldOfView, 69.0f);
  Step(119);
  EXPECT_NEAR(main->fieldOfView, 70, 0.1f);
}

TEST_F(TPSCameraTest, ScopeNoticesChangeNothingForAGunWithoutAScope) {
  LoadWithPlayer("Ak");
  ASSERT_FALSE(player->GetCurrentWeaponBehaviour()->scopeSettings.IsScopeAvailable);
  Step(10);
  const Vec3 before = Camera().localPosition();
  Camera().SetLocalPosition(before + Vec3(0.3f, 0, 0));
  Camera().SetLocalRotation(engine::Quat::Euler(0, 20, 0));
  cam->ScopeActive();
  EXPECT_FALSE(cam->isScopeActivated);
  cam->ScopeDisactivate();
  EXPECT_LT(engine::Angle(Camera().localRotation(), engine::Quat::Euler(0, 20, 0)), 1e-3f) << "not reset";
  EXPECT_NEAR(Camera().localPosition().x, before.x + 0.3f, 1e-5);
  cam->isScopeActivated = true;  // even a stale flag stays as it is
  cam->ScopeDisactivate();
  EXPECT_TRUE(cam->isScopeActivated);
}

// ---- car view -----------------------------------------------------------------------------------

TEST_F(TPSCameraTest, CarViewSwingsBehindTheCarFollowsTheLookInputAndReturnsToTheChaseView) {
  RigOptions o;
  o.extra = R"(, {"name": "Car", "id": "car", "tag": "Car", "layer": "Vehicle", "position": [10, 0, 10],
                   "rotation": [0, 90, 0], "components": [{"type": "Vehicle"}]})";
  LoadWithPlayer("Ak", o);
  cam->SetCarTransform(&Find("Car")->transform());
  player->currentVechicleBehaviour = Find("Car")->GetComponent<Vehicle>();
  player->isDrivingCar = true;
  const engine::Quat chase = engine::Quat::Euler(30, 90, 0);
  const float before = engine::Angle(Pivot().rotation(), chase);
  Step();
  EXPECT_TRUE(cam->playerSitInCar);
  EXPECT_TRUE(cam->carInputNotTouched);
  EXPECT_FLOAT_EQ(cam->carNewY, 30);
  EXPECT_FLOAT_EQ(cam->carNewX, 90);
  // The slow factor: frame time x 20 / 5 of the way.
  const float after = engine::Angle(Pivot().rotation(), chase);
  EXPECT_NEAR(after, before * (1 - kFrame * 4), 0.05f);
  // The pivot stays 4 m from the car, behind it along its own forward axis.
  EXPECT_NEAR(Distance(Pivot().position() + Pivot().forward() * 4, Find("Car")->transform().position()), 0, 1e-3);

  // The look input: manual view. Its first step also adds the car's whole turn since the last
  // manual step (none yet, so all of its 90 degrees).
  input->Look(5, 0);
  Step();
  input->Look(0, 0);
  EXPECT_FALSE(cam->carInputNotTouched);
  EXPECT_FLOAT_EQ(cam->carNewX, 90 + 5 + 90);
  // In the manual view the wanted yaw turns with the car.
  Find("Car")->transform().SetEulerAngles({0, 100, 0});
  Step();
  EXPECT_NEAR(cam->carNewX, 195, 1e-3);
  Step(87);  // 1.48 s after the touch: still manual
  EXPECT_FALSE(cam->carInputNotTouched);
  Step(3);
  EXPECT_TRUE(cam->carInputNotTouched);
  EXPECT_NEAR(cam->carNewX, 100, 1e-3);

  // Leaving the car: the on-foot view continues from the car view's angles, the pivot goes home.
  player->isDrivingCar = false;
  Step();
  EXPECT_FALSE(cam->playerSitInCar);
  EXPECT_NEAR(cam->newX, 100, 1e-3);
  EXPECT_FLOAT_EQ(cam->newY, 30);
  EXPECT_EQ(Pivot().localPosition(), Vec3(0, 1.5f, 0));
}

}  // namespace
}  // namespace Korvath
