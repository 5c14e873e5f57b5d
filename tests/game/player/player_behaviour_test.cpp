// PlayerBehaviour in small scenes with the real engine parts: the character mover on a ground box,
// the animator running data/anim/player.json, the game manager, the guns and a scripted input
// controller whose state each test sets by hand.
#include "game/player/player_behaviour.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/camera/tps_camera.h"
#include "game/flow/game_manager.h"
#include "game/input/debug_keys.h"
#include "game/menu/save_load.h"
#include "game/player/bullet.h"
#include "game/player/player_weapon.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/test_input.h"
#include "tests/support/text.h"

namespace Korvath {
namespace {

namespace fs = std::filesystem;
using engine::Vec3;

/// An input controller whose state the test writes directly; it reads no device and casts no ray.
class PlayerTestInput : public korvath_test::TestInput {
  KORVATH_COMPONENT(PlayerTestInput)
 public:

  // The axes stay as written until the next call, so one Walk before Step(50) means fifty frames
  // of the same stick position. Nothing here limits the values to the range -1 to 1.
  void Walk(float forward, float side) {
    verticalMovementVar = forward;
    horizontalMovementVar = side;
  }
  void HoldRun(bool held) { isRun = held; }
  void HoldFire(bool held) { isFirePressed = held; }
  // The tag is passed apart from the object, so a test can make the two disagree, for example a
  // ladder object reported with the tag "Ground". The target may be null when only the tag
  // matters.
  void AimAt(engine::SceneObject* target, const std::string& tag, Vec3 point) {
    hitObject = target;
    hitObjectTag = tag;
    fireShootAt = point;
  }
  // These accessors return references so that a test can raise a request and afterwards read the
  // same flag to see whether the player consumed it.
  bool& jump() { return isJumpPressed; }
  bool& reload() { return isReloadPressed; }
  bool& scope() { return isScopePressed; }
  bool& crouch() { return isCrouchPressed; }
  bool& grenadeStart() { return isGrenadeThrowingStart; }
  bool& grenadeThrow() { return isGrenadeThrow; }
  bool& use() { return isUsePressed; }
};

KORVATH_REGISTER(PlayerTestInput) { t.Base<korvath_test::TestInput>(); }

/// A scope listener that records what it hears into a shared list.
class ScopeRecorder : public engine::Component, public IScopeNotifier {
  KORVATH_COMPONENT(ScopeRecorder)
 public:
  // One list serves every recorder, which is what makes the order between different listeners
  // visible. It is static and outlives a test, so the fixture's SetUp empties it.
  static std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
  }
  void ScopeActive() override { Heard().push_back(object().name() + " on"); }
  void ScopeDisactivate() override { Heard().push_back(object().name() + " off"); }
};

KORVATH_REGISTER(ScopeRecorder) {}

using korvath_test::Replace;

// The play-scene pieces the player talks to. $PLAYER_TAG, $PLAYER_LAYER, $PLAYER_Y, $ARMOR and
// $EXTRA (more root objects) are filled in per test.
const char* const kScene = R"({
  "templates": {
    "TestGrenade": {"components": [{"type": "Rigidbody", "mass": 0.4, "useGravity": false},
                                   {"type": "SphereCollider", "radius": 0.05}]}
  },
  "objects": [
    {"name": "Ground", "tag": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
    {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Input", "tag": "InputController",
     "components": [{"type": "PlayerTestInput", "runSupported": true, "reloadUI": "#reloadPrompt",
                     "availableCarUI": "#carPrompt"}]},
    {"name": "ReloadPrompt", "id": "reloadPrompt", "active": false},
    {"name": "CarPrompt", "id": "carPrompt", "active": true},
    {"name": "CameraRig", "id": "rig", "components": [{"type": "TPSCamera"}],
     "children": [{"name": "Main Camera", "tag": "MainCamera", "rotation": [0, 90, 0],
                   "components": [{"type": "Camera"}]}]},
    {"name": "Hud", "children": [
      {"name": "PeacefulAim", "id": "peaceful", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "EnemyAim", "id": "enemyAim", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "CashNotice", "id": "cash"},
      {"name": "HealthBar", "id": "health",
       "components": [{"type": "RectTransform"}, {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 100}]},
      {"name": "BulletsText", "id": "bullets", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "LadderPrompt", "id": "ladderUI"},
      {"name": "Joystick", "id": "piece1"},
      {"name": "FireButton", "id": "piece2"}]},
    {"name": "Player", "tag": "$PLAYER_TAG", "layer": "$PLAYER_LAYER", "position": [0, $PLAYER_Y, 0],
     "components": [
       {"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
       {"type": "Animator", "controller": "player"},
       {"type": "PlayerBehaviour", "cameraBehaviour": "#rig", "armor": $ARMOR,
        "weaponSettings": {"allWeapons": ["#ak", "#val"], "weapon": "#ak", "grenadePrefab": "@TestGrenade",
                           "grenadePosition": "#grip", "grenadeArmParent": "#hand"},
        "uiSettings": {"peacefulAim": "#peaceful", "enemyAim": "#enemyAim", "playerUICash": "#cash",
                       "healthBar": "#health", "bulletsCountText": "#bullets", "ladderUI": "#ladderUI",
                       "disappearingUI": ["#piece1", "#piece2"]}}],
     "children": [
       {"name": "Hand", "id": "hand", "position": [0.3, 1.3, 0.2]},
       {"name": "Grip", "id": "grip", "position": [0.3, 1.4, 0.3]},
       {"name": "Ak", "id": "ak", "tag": "Ak",
        "components": [{"type": "PlayerWeapon", "shootFrequency": 0.5, "availableBulletsCount": 30,
                        "fireSound": "#akShot"}],
        "children": [{"name": "AkShot", "id": "akShot",
                      "components": [{"type": "AudioSource", "clip": "Shot", "playOnAwake": false}]}]},
       {"name": "Val", "id": "val", "tag": "Val",
        "components": [{"type": "PlayerWeapon", "shootFrequency": 0.2, "availableBulletsCount": 20,
                        "scopeSettings": {"IsScopeAvailable": true}}]}]}
    $EXTRA
  ]
})";

struct SceneOptions {
  std::string tag = "Player";
  std::string layer = "Player";
  float y = 0;
  float armor = 0.5f;
  std::string extra;  // more root objects, each preceded by a comma
  bool withManager = true;
  bool withInput = true;
};

// The placeholders must be gone before the text is parsed, since $PLAYER_Y and $ARMOR stand where
// JSON expects a number. The extra objects go in as they are, directly after the Player object, so
// their text has to begin with a comma.
std::string SceneText(const SceneOptions& o) {
  std::string s = kScene;
  s = Replace(s, "$PLAYER_TAG", o.tag);
  s = Replace(s, "$PLAYER_LAYER", o.layer);
  s = Replace(s, "$PLAYER_Y", std::to_string(o.y));
  s = Replace(s, "$ARMOR", std::to_string(o.armor));
  s = Replace(s, "$EXTRA", o.extra);
  // The manager and input objects stay in the scene with their components; only the tag changes.
  // That is enough to make the player report them as not found, while Get by object name still
  // works in the tests.
  if (!o.withManager) s = Replace(s, R"("tag": "GameManager")", R"("tag": "Untagged")");
  if (!o.withInput) s = Replace(s, R"("tag": "InputController")", R"("tag": "Untagged")");
  return s;
}

class PlayerBehaviourTest : public korvath_test::GameSceneTest {
 protected:
  // A frame is 0.02 s, which turns frame counts into times throughout: Step(5) is 0.1 s, Step(50)
  // is 1 s and Step(200) is 4 s.
  static constexpr float kFrame = 1.0f / 50.0f;

  void SetUp() override {
    GameSceneTest::SetUp();
    // The run carries the Ak with 12 in the magazine and 40 in reserve.
    SaveLoad::SetCurrentWeapon(std::string("Ak"));
    // The first number is the reserve and the second the magazine. Val's 7 and 3 read back as
    // bulletsAmount 7 and bulletsInMag 3. These records have to exist before LoadPlayer, because
    // the guns take their ammunition from them while the scene starts.
    SaveLoad::AddNewBoughtWeapon(WeaponInf(std::string("Ak"), 40, 12));
    SaveLoad::AddNewBoughtWeapon(WeaponInf(std::string("Val"), 7, 3));
    ScopeRecorder::Heard().clear();
  }

  /// Loads the scene and runs one frame so that every first-frame hook has run.
  void LoadPlayer(const SceneOptions& o = {}) {
    Load(SceneText(o));
    Frames(1, kFrame);
    // The pointers are fetched again on each load. A test that resets the runtime and loads twice
    // would otherwise keep pointers into the scene that is gone.
    player = Get<PlayerBehaviour>("Player");
    input = Get<PlayerTestInput>("Input");
    anim = Get<engine::Animator>("Player");
    cc = Get<engine::CharacterController>("Player");
    ASSERT_NE(player, nullptr);
  }
  /// Lets the character settle on the ground (the grounding test needs the ground below it).
  void Settle() { Frames(10, kFrame); }
  // The gun is asked for anew on each call, so the result follows a change of the player's current
  // weapon instead of staying with the one chosen at load.
  PlayerWeapon* weapon() const { return player->GetCurrentWeaponBehaviour(); }
  /// An object by name, shown or hidden.
  engine::SceneObject* Any(const std::string& name) {
    // Objects that are no longer alive are passed over, the first match wins, and an unknown name
    // gives null. Hidden objects have to be found too, because the gun not carried and several
    // prompts are inactive when tests look at them.
    for (engine::SceneObject* o : rt().objects()) {
      if (o->alive() && o->name() == name) return o;
    }
    return nullptr;
  }
  float Y() const { return player->transform().position().y; }
  // This reads the object's own flag and not the state of its parents. A name that does not exist
  // also counts as not shown, so a misspelt name would satisfy an EXPECT_FALSE.
  bool Shown(const std::string& name) { return Any(name) && Any(name)->activeSelf(); }
  void Step(int n = 1) { Frames(n, kFrame); }

  PlayerBehaviour* player = nullptr;
  PlayerTestInput* input = nullptr;
  engine::Animator* anim = nullptr;
  engine::CharacterController* cc = nullptr;
};

// ---- creation -------------------------------------------------------------------------------------

struct CreationCase {
  // The errors field lists the messages that must appear. The test also requires the remaining
  // messages of its full list to be absent, so a case with an empty list asserts that none of the
  // four is logged.
  const char* what;
  SceneOptions options;
  std::vector<std::string> errors;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the case's name in a
// failure report instead of a dump of the struct's bytes. It must stay in the same namespace as
// the struct. The other case types below do the same.
void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.what; }

class PlayerCreationTest : public PlayerBehaviourTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(PlayerCreationTest, ReportsConfigurationErrorsAndGoesOn) {
  const CreationCase& c = GetParam();
  LoadPlayer(c.options);
  for (const std::string& e : c.errors) EXPECT_TRUE(log_->Contains(e, engine::log::Level::Error)) << e;
  // A new configuration message has to be added here as well as to its case; otherwise its wrong
  // appearance in the other cases goes unnoticed.
  const std::vector<std::string> all = {"PlayerBehaviour: Player has to be tagged as Player.",
                                        "PlayerBehaviour: Player has to be layered as Player.",
                                        "Player: did not find GameManager in the game.",
                                        "Player: did not find InputController in the game."};
  for (const std::string& e : all) {
    bool expected = std::find(c.errors.begin(), c.errors.end(), e) != c.errors.end();
    if (!expected) {
      EXPECT_FALSE(log_->Contains(e, engine::log::Level::Error)) << e;
    }
  }
  // Set-up went on: the weapon was chosen and the mover's standing shape remembered.
  EXPECT_NE(player->GetCurrentWeaponBehaviour(), nullptr);
  // These come from the CharacterController in the scene text, height 1.8 and centre 0.9. Standing
  // up from a crouch returns the capsule to the same numbers, so they must be remembered before
  // the first crouch.
  EXPECT_FLOAT_EQ(player->characterInitialHeight, 1.8f);
  EXPECT_EQ(player->characterInitiaCenter, Vec3(0, 0.9f, 0));
  // The game goes on frame after frame without a partner.
  Step(5);
}

SceneOptions WithTag(std::string tag) {
  SceneOptions o;
  o.tag = std::move(tag);
  return o;
}
SceneOptions WithLayer(std::string layer) {
  SceneOptions o;
  o.layer = std::move(layer);
  return o;
}
// The arguments name what is missing, the reverse of the option fields: Without(true, false) gives
// a scene with no manager but with input.
SceneOptions Without(bool manager, bool inputController) {
  SceneOptions o;
  o.withManager = !manager;
  o.withInput = !inputController;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerCreationTest,
    ::testing::Values(
        CreationCase{"complete", {}, {}},
        CreationCase{"wrong tag", WithTag("Untagged"), {"PlayerBehaviour: Player has to be tagged as Player."}},
        CreationCase{"wrong layer", WithLayer("Default"), {"PlayerBehaviour: Player has to be layered as Player."}},
        CreationCase{"no manager", Without(true, false), {"Player: did not find GameManager in the game."}},
        CreationCase{"no input", Without(false, true), {"Player: did not find InputController in the game."}},
        CreationCase{"nothing",
                     Without(true, true),
                     {"Player: did not find GameManager in the game.", "Player: did not find InputController in the game."}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so "no
      // manager" is registered as "no_manager". The other suites write their case names with
      // underscores from the start and need no such step.
      std::string n = info.param.what;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(PlayerBehaviourTest, CarriesTheSavedWeaponWithItsSavedAmmunition) {
  // This overrides the Ak chosen in SetUp and must come before the load. The scene's own settings
  // name the Ak as the starting gun, so the test shows that the saved choice wins over the
  // scene's.
  SaveLoad::SetCurrentWeapon(std::string("Val"));
  LoadPlayer();
  EXPECT_FALSE(Any("Ak")->activeSelf());
  EXPECT_TRUE(Any("Val")->activeSelf());
  ASSERT_EQ(weapon(), Any("Val")->GetComponent<PlayerWeapon>());
  EXPECT_EQ(weapon()->bulletsInMag, 3);
  EXPECT_EQ(weapon()->bulletsAmount, 7);
  EXPECT_EQ(&player->weaponSettings.weapon->transform(), &Any("Val")->transform());
  // The cash notice starts hidden; the player registered as a game notifier.
  EXPECT_FALSE(Shown("CashNotice"));
  EXPECT_EQ(Get<GameManager>("GameManager")->gameNotifiers.size(), 1u);
}

TEST_F(PlayerBehaviourTest, WithoutAMatchingSavedWeaponTheSceneGunIsShownAndSounds) {
  // Two ways to have no usable choice: nothing saved, and a saved name that matches neither gun's
  // tag. Both have to fall back to the gun named in the scene's weaponSettings.
  for (const std::optional<std::string>& saved : {std::optional<std::string>(), std::optional<std::string>("Aug")}) {
    SCOPED_TRACE(saved.value_or("no current weapon"));
    engine::Runtime::Reset();
    engine::audio::ToneRecipe tone;
    tone.length = 0.05f;
    // The clip is added before the scene loads, under the name that the AudioSource in the scene
    // text refers to.
    engine::AudioSystem::Get().clips().Add(engine::audio::MakeTone("Shot", tone));
    SaveLoad::SetCurrentWeapon(saved);
    LoadPlayer();
    EXPECT_TRUE(Any("Ak")->activeSelf());
    EXPECT_FALSE(Any("Val")->activeSelf());
    ASSERT_EQ(weapon(), Any("Ak")->GetComponent<PlayerWeapon>());
    EXPECT_EQ(weapon()->bulletsInMag, 12);  // the Ak's saved record still supplies its ammunition
    EXPECT_NE(weapon()->inputController.get(), nullptr) << "the gun's first-frame step ran";
    input->HoldFire(true);
    Step();
    EXPECT_EQ(weapon()->bulletsInMag, 11);
    // The second pass expects exactly one Play as well, so the count must start from zero again
    // after the reset at the top of the loop.
    EXPECT_EQ(engine::audio::Recorder()->Count(engine::AudioEvent::Kind::Play, "Shot"), 1u);
  }
}

TEST_F(PlayerBehaviourTest, InstanceIsTheLivePlayerAndClearsWithIt) {
  LoadPlayer();
  EXPECT_EQ(PlayerBehaviour::_Instance.get(), player);
  // From here on the player member points to a destroyed component. Only the static handle may be
  // read, and it has to give null by itself.
  rt().DestroyNow(Find("Player"));
  EXPECT_EQ(PlayerBehaviour::_Instance.get(), nullptr);
}

// ---- movement -------------------------------------------------------------------------------------

struct RunCase {
  const char* what;
  float speed, turn;
  bool run, fire, crouching, scoping, reloading;
  bool expected;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

class PlayerRunTest : public PlayerBehaviourTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PlayerRunTest, RunDecision) {
  const RunCase& c = GetParam();
  LoadPlayer();
  Settle();
  input->Walk(c.speed, c.turn);
  input->HoldRun(c.run);
  input->HoldFire(c.fire);
  // The three states are forced on the player directly instead of through input requests. This
  // keeps the decision apart from side effects such as the shrunken capsule or a running reload
  // clip.
  player->isCrouching = c.crouching;
  player->isScoping = c.scoping;
  player->isReloading = c.reloading;
  Step();
  EXPECT_EQ(player->isRunning, c.expected);
  EXPECT_EQ(anim->GetBool("IsRun"), c.expected);
  // The stick values reach the animator unsmoothed in the same frame, so -0.5 reads back as -0.5.
  // They are passed on whether or not the run was accepted.
  EXPECT_FLOAT_EQ(anim->GetFloat("Forward"), c.speed);
  EXPECT_FLOAT_EQ(anim->GetFloat("Strafe"), c.turn);
}

// A run needs the run button, a forward value that is not negative and some movement; a pure
// sidestep of 1 or -1 is enough. The firing, crouching, scoping and reloading rows each change one
// flag of the accepted "forward" row, so a failing row points at one condition.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerRunTest,
    ::testing::Values(RunCase{"forward", 1, 0, true, false, false, false, false, true},
                      RunCase{"fully_sideways", 0, 1, true, false, false, false, false, true},
                      RunCase{"sideways_left", 0, -1, true, false, false, false, false, true},
                      RunCase{"backwards", -0.5f, 0, true, false, false, false, false, false},
                      RunCase{"backwards_and_sideways", -0.5f, 1, true, false, false, false, false, false},
                      RunCase{"standing", 0, 0, true, false, false, false, false, false},
                      RunCase{"run_not_held", 1, 0, false, false, false, false, false, false},
                      RunCase{"firing", 1, 0, true, true, false, false, false, false},
                      RunCase{"crouching", 1, 0, true, false, true, false, false, false},
                      RunCase{"scoping", 1, 0, true, false, false, true, false, false},
                      RunCase{"reloading", 1, 0, true, false, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlayerBehaviourTest, RunningNeedsTheControllerToSupportIt) {
  LoadPlayer();
  Settle();
  input->runSupported = false;
  input->Walk(1, 0);
  input->HoldRun(true);
  Step();
  EXPECT_FALSE(player->isRunning);
}

TEST_F(PlayerBehaviourTest, GroundedPlayerIsPressedDownAndAFallStartsAtResetSpeed) {
  LoadPlayer();
  Settle();
  EXPECT_TRUE(player->IsGrounded());
  // The gravity field is a downward speed and not an acceleration. Grounded, it holds a fixed 50
  // that presses the character down. Kept for the first airborne frame, it would drop the
  // character by 50 * 0.02 = 1 m at once, which is why a fall restarts from 1.2.
  EXPECT_FLOAT_EQ(player->gravity, 50.0f);
  EXPECT_FALSE(player->resetGravity);
  EXPECT_TRUE(anim->GetBool("IsGrounded"));
  const float yOnGround = Y();

  // Take the ground away: the first airborne frame starts the fall at 1.2 m/s plus one frame of 9.81.
  rt().DestroyNow(Find("Ground"));
  Step();
  EXPECT_FALSE(player->IsGrounded());
  EXPECT_NEAR(player->gravity, 1.2f + kFrame * 9.81f, 1e-4f);
  EXPECT_TRUE(player->resetGravity);
  // The speed grows before the move: 1.2 + 0.02 * 9.81 = 1.396 m/s, so the first frame drops
  // 0.0279 m. Moving with the old 1.2 would give 0.024 m, which is outside the tolerance.
  EXPECT_NEAR(Y(), yOnGround - player->gravity * kFrame, 1e-3f);
  Step();
  EXPECT_NEAR(player->gravity, 1.2f + 2 * kFrame * 9.81f, 1e-4f);
  EXPECT_FALSE(anim->GetBool("IsGrounded"));
}

TEST_F(PlayerBehaviourTest, JumpRisesAtJumpSpeedForJumpTimeAndCannotBeRepeatedMeanwhile) {
  LoadPlayer();
  Settle();
  ASSERT_TRUE(player->IsGrounded());
  const float y0 = Y();
  input->jump() = true;
  Step();
  EXPECT_FALSE(input->jump()) << "the request is consumed";
  EXPECT_TRUE(player->Jumping());
  EXPECT_TRUE(anim->GetBool("IsJumping"));
  // The full jump speed applies from the very frame that consumes the request: 8 * 0.02 = 0.16 m.
  // The growing fall speed is not subtracted while the character rises.
  EXPECT_NEAR(Y() - y0, 8.0f * kFrame, 1e-3f);

  // A second press 0.1 s later does not restart the 0.25 s upward phase.
  Step(4);
  input->jump() = true;
  Step();
  EXPECT_FALSE(input->jump());
  // The limit of 100 frames turns a jump that never ends into a failed assertion below instead of
  // an endless loop.
  for (int i = 0; i < 100 && player->Jumping(); ++i) Step();
  ASSERT_FALSE(player->Jumping());
  // About 0.25 s at 8 m/s; a restarted phase would have risen 0.35 s.
  EXPECT_GT(Y() - y0, 8.0f * 0.23f);
  // The 0.25 s phase is 12.5 frames long, so the rise comes out near 12 or 13 frames, 1.92 or 2.08
  // m. Both fit between 1.84 and 2.32 m, while a restarted phase of 0.35 s would give about 2.8 m.
  EXPECT_LT(Y() - y0, 8.0f * 0.29f);
  // The fall speed kept growing while the character rose, so the descent starts faster than 1.2.
  EXPECT_GT(player->gravity, 1.2f + 0.18f * 9.81f);
  EXPECT_LT(player->gravity, 1.2f + 0.27f * 9.81f);
  // The parameter follows at the end of the next on-foot frame.
  EXPECT_TRUE(anim->GetBool("IsJumping"));
  Step();
  EXPECT_FALSE(anim->GetBool("IsJumping"));
}

TEST_F(PlayerBehaviourTest, JumpInTheAirDoesNothing) {
  SceneOptions o;
  o.y = 20;
  LoadPlayer(o);
  Step(3);
  ASSERT_FALSE(player->IsGrounded());
  input->jump() = true;
  Step();
  EXPECT_FALSE(input->jump());
  EXPECT_FALSE(player->Jumping());
  // Five frames have passed since the scene started, which puts the fall speed near 1.2 + 5 *
  // 0.196 = 2.18 m/s. The refused jump must neither lift the character nor disturb the fall.
  EXPECT_LT(player->gravity, 3.0f);  // still falling, slowly at first
}

TEST_F(PlayerBehaviourTest, LadderTriggerLiftsTheCharacterAndLeavingItStartsAFall) {
  SceneOptions o;
  o.extra = R"(, {"name": "LadderVolume", "tag": "Ladder", "position": [0, 1.5, 0],
                  "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]}]})";
  LoadPlayer(o);
  Step(3);  // a physics step delivers the trigger contact
  ASSERT_TRUE(player->isClimbing);
  float last = Y();
  Step();
  // A negative value means upward motion: on a ladder the fall speed is replaced by a climb of 8
  // m/s, and this happens with no stick input at all.
  EXPECT_FLOAT_EQ(player->gravity, -8.0f);
  EXPECT_NEAR(Y() - last, 8.0f * kFrame, 1e-3f);

  // Climb out of the volume (3 m high); once the exit arrives the fall starts at 1.2 m/s.
  for (int i = 0; i < 100 && player->isClimbing; ++i) Step();
  ASSERT_FALSE(player->isClimbing);
  EXPECT_FALSE(player->IsGrounded());
  Step();
  EXPECT_TRUE(player->resetGravity);
  // The upper bound is about 1.79 m/s and leaves room for three frames of falling. The lower one
  // shows that the fall began from 1.2; a fall that carried on from the climb's -8 would still be
  // going up.
  EXPECT_LT(player->gravity, 1.2f + 3 * kFrame * 9.81f);
  EXPECT_GT(player->gravity, 1.2f);
}

TEST_F(PlayerBehaviourTest, LettingGoAtTheTopOfTheLadderHoversAtItsEdgeAndThenLands) {
  SceneOptions o;
  o.extra = R"(, {"name": "LadderVolume", "tag": "Ladder", "position": [0, 1.5, 0],
                  "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]}]})";
  LoadPlayer(o);
  // Climb to the top (3 m) and stay there with no input: each exit starts a fall at 1.2 m/s that
  // drops the character back in, so it stays at the volume's top edge instead of bouncing up.
  float highest = 0;
  // The run of 150 frames is 3 s, while climbing 3 m at 8 m/s takes under 0.4 s. Nearly the whole
  // time is therefore spent at the top edge, where a growing bounce would show in the highest
  // point.
  for (int i = 0; i < 150; ++i) {
    Step();
    highest = std::max(highest, Y());
  }
  EXPECT_GT(highest, 2.9f) << "it climbed to the top";
  // One climbing frame covers 0.16 m, so the limit allows for a small overshoot past the 3 m edge
  // before the exit contact arrives.
  EXPECT_LT(highest, 3.3f) << "no bounce above the ladder";
  // Walk back off the ladder: in the air, air control carries the character out; it lands.
  input->Walk(-1, 0);
  int frames = 0;
  // Height is tested together with grounding, so that being grounded somewhere up on the ladder
  // does not pass as a landing.
  while (frames < 100 && !(player->IsGrounded() && Y() < 0.1f)) {
    Step();
    ++frames;
  }
  EXPECT_LT(frames, 100) << "landed within 2 s; height " << Y();
}

TEST_F(PlayerBehaviourTest, CrouchTogglesTheCapsuleAndStopsRunning) {
  LoadPlayer();
  Settle();
  input->Walk(1, 0);
  input->HoldRun(true);
  Step();
  ASSERT_TRUE(player->isRunning);
  EXPECT_FLOAT_EQ(player->Noise(), 5.0f);

  input->crouch() = true;
  Step();
  EXPECT_FALSE(input->crouch());
  EXPECT_TRUE(player->isCrouching);
  EXPECT_TRUE(anim->GetBool("IsCrouch"));
  EXPECT_FALSE(player->isRunning);
  EXPECT_FLOAT_EQ(cc->height, 1.2f);
  // The centre is half the height in both stances, 0.6 of 1.2 and 0.9 of 1.8. The bottom of the
  // capsule thus stays at the character's feet, and changing stance neither lifts it off the
  // ground nor sinks it in.
  EXPECT_EQ(cc->center, Vec3(0, 0.6f, 0));
  Step();
  // The stick and the run button are still held from before. The drop from 5 to 3 therefore comes
  // from the crouch alone and not from a change of input.
  EXPECT_FLOAT_EQ(player->Noise(), 3.0f);

  input->crouch() = true;
  Step();
  EXPECT_FALSE(player->isCrouching);
  EXPECT_FLOAT_EQ(cc->height, 1.8f);
  EXPECT_EQ(cc->center, Vec3(0, 0.9f, 0));
}

TEST_F(PlayerBehaviourTest, WalkingComesFromRootMotionThroughTheMover) {
  LoadPlayer();
  Settle();
  const Vec3 start = player->transform().position();
  input->Walk(1, 0);
  // One second at 1.5 m/s would be 1.5 m. The lower bound of 1.0 leaves room for a slower start,
  // and the upper one shows that the motion is applied once and not twice.
  Step(50);
  const Vec3 moved = player->transform().position() - start;
  // The controller's walk moves 1.5 m/s forward (the player faces +z).
  EXPECT_GT(moved.z, 1.0f);
  EXPECT_LT(moved.z, 1.6f);
  EXPECT_NEAR(moved.y, 0.0f, 0.05f);
}

TEST_F(PlayerBehaviourTest, WalkingIntoAWallStopsAtIt) {
  SceneOptions o;
  o.extra = R"(, {"name": "Wall", "tag": "Concrete", "position": [0, 1.5, 1.5],
                  "components": [{"type": "BoxCollider", "size": [10, 3, 1]}]})";
  LoadPlayer(o);
  Settle();
  input->Walk(1, 0);
  input->HoldRun(true);
  Step(100);
  // The wall's near face is at z = 1; the capsule (radius 0.3) stays in front of it.
  EXPECT_LT(player->transform().position().z, 0.75f);
  // The capsule's centre can come to about z = 1 - 0.3 = 0.7. The lower bound matters as well:
  // without it a character that never moved from 0 would pass.
  EXPECT_GT(player->transform().position().z, 0.5f);
}

TEST_F(PlayerBehaviourTest, NoiseFollowsShootingMovementAndJumps) {
  LoadPlayer();
  Settle();
  EXPECT_FLOAT_EQ(player->Noise(), 0.0f);

  input->HoldFire(true);
  Step();
  input->HoldFire(false);
  // The Ak's shootFrequency is 0.5 s, and the noise of a shot lasts as long as this wait does.
  // Releasing the trigger does not silence it: after 20 frames it is still 50, and after 30
  // frames, 0.6 s, it is back to 0.
  EXPECT_FALSE(weapon()->CanShoot());
  EXPECT_FLOAT_EQ(player->Noise(), 50.0f);
  Step(20);  // 0.4 s: still in the 0.5 s cadence wait
  EXPECT_FLOAT_EQ(player->Noise(), 50.0f);
  Step(10);
  EXPECT_TRUE(weapon()->CanShoot());
  EXPECT_FLOAT_EQ(player->Noise(), 0.0f);

  input->jump() = true;
  Step();
  Step();
  EXPECT_FLOAT_EQ(player->Noise(), 7.0f);
}

// ---- aiming ---------------------------------------------------------------------------------------

struct AimCase {
  const char* what;
  bool airborne, run, fire, crouching, reloading, throwing, scoping;
  bool expected;
};

void PrintTo(const AimCase& c, std::ostream* os) { *os << c.what; }

class PlayerAimTest : public PlayerBehaviourTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(PlayerAimTest, AimingDecision) {
  const AimCase& c = GetParam();
  SceneOptions o;
  // From 30 m up the character is still far from the ground after the settling frames, having
  // fallen less than a metre, so the airborne cases stay airborne through the checked frame.
  o.y = c.airborne ? 30.0f : 0.0f;
  LoadPlayer(o);
  Settle();
  ASSERT_EQ(player->IsGrounded(), !c.airborne);
  input->Walk(c.run ? 1.0f : 0.0f, 0);
  input->HoldRun(c.run);
  input->HoldFire(c.fire);
  player->isCrouching = c.crouching;
  player->isReloading = c.reloading;
  // A real reload raises the player's flag and the gun's flag together, as PlayerReloadTest
  // checks, so a reload forced by hand has to set both.
  weapon()->isReloading = c.reloading;
  player->isThrowingGrenade = c.throwing;
  player->isScoping = c.scoping;
  Step();
  EXPECT_EQ(player->IsAiming(), c.expected);
  EXPECT_EQ(anim->GetBool("IsAiming"), c.expected);
}

// Crouching keeps the aim up through a reload, which otherwise lowers it on the ground and in the
// air alike. A grenade throw lowers it on the ground, but in the air only when the player is
// scoping too. Running lowers it unless the fire button is held.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerAimTest,
    ::testing::Values(AimCase{"standing", false, false, false, false, false, false, false, true},
                      AimCase{"running", false, true, false, false, false, false, false, false},
                      AimCase{"running_and_firing", false, true, true, false, false, false, false, true},
                      AimCase{"reloading", false, false, false, false, true, false, false, false},
                      AimCase{"crouched_and_reloading", false, false, false, true, true, false, false, true},
                      AimCase{"throwing", false, false, false, false, false, true, false, false},
                      AimCase{"airborne_throwing", true, false, false, false, false, true, false, true},
                      AimCase{"airborne_throwing_scoped", true, false, false, false, false, true, true, false},
                      AimCase{"airborne_reloading", true, false, false, false, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlayerBehaviourTest, RunningWithoutFiringLowersTheGunAndReleasesTheLeftHand) {
  LoadPlayer();
  Settle();
  input->Walk(1, 0);
  input->HoldRun(true);
  Step();
  EXPECT_TRUE(player->isRunning);
  EXPECT_FALSE(player->IsAiming());
  EXPECT_FALSE(anim->GetBool("IsAiming"));
  // The left hand's weight changes in the same frame as the aim. At 0 the run animation moves the
  // hand freely; at 1 the hand is held to its target on the gun.
  EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(engine::AvatarIKGoal::LeftHand), 0.0f);

  // Firing refuses the run, so the player aims and the hand goes back on the gun.
  input->HoldFire(true);
  Step();
  EXPECT_FALSE(player->isRunning);
  EXPECT_TRUE(player->IsAiming());
  EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(engine::AvatarIKGoal::LeftHand), 1.0f);
}

TEST_F(PlayerBehaviourTest, CrouchedAimingSurvivesAReloadButTheLeftHandLetsGo) {
  LoadPlayer();
  Settle();
  input->crouch() = true;
  Step();
  input->reload() = true;
  Step();
  ASSERT_TRUE(player->isReloading);
  EXPECT_TRUE(player->IsAiming());
  // In this one state the aim and the hand part ways: IsAiming stays true, yet the hand must be
  // free to follow the reload animation. Code that derives the hand's weight from IsAiming alone
  // fails here.
  EXPECT_FLOAT_EQ(anim->GetIKPositionWeight(engine::AvatarIKGoal::LeftHand), 0.0f);
  EXPECT_FLOAT_EQ(anim->GetIKRotationWeight(engine::AvatarIKGoal::LeftHand), 0.0f);
  EXPECT_FLOAT_EQ(anim->lookAtWeight(), 0.0f);
}

TEST_F(PlayerBehaviourTest, CrosshairShowsItsEnemyFormOnAnythingTaggedEnemy) {
  LoadPlayer();
  Settle();
  auto* peaceful = Get<engine::Image>("PeacefulAim");
  auto* enemy = Get<engine::Image>("EnemyAim");
  struct Row {
    const char* tag;
    bool enemyForm;
  };
  // An exact comparison with "Enemy" would fail the EnemyBullet and EnemySoldier rows. The object
  // is null throughout, so the crosshair has to be decided by the tag alone, and an empty tag
  // counts as harmless.
  for (Row r : {Row{"EnemyBullet", true}, Row{"Enemy", true}, Row{"EnemySoldier", true}, Row{"Ground", false},
                Row{"", false}}) {
    input->AimAt(nullptr, r.tag, Vec3(0, 1, 10));
    Step();
    EXPECT_EQ(enemy->enabled(), r.enemyForm) << r.tag;
    EXPECT_EQ(peaceful->enabled(), !r.enemyForm) << r.tag;
  }
  // While scoping both are off.
  player->isScoping = true;
  Step();
  EXPECT_FALSE(enemy->enabled());
  EXPECT_FALSE(peaceful->enabled());
}

TEST_F(PlayerBehaviourTest, LadderPromptOnlyWithinEightMetres) {
  SceneOptions o;
  o.extra = R"(, {"name": "NearLadder", "tag": "Ladder", "position": [0, 0, 7.9]},
                 {"name": "FarLadder", "tag": "Ladder", "position": [0, 0, 8.1]})";
  LoadPlayer(o);
  Settle();
  // The player stands at the origin, so the two ladders lie just inside and just outside the limit
  // at 7.9 and 8.1 m. They have no colliders and cannot start a climb.
  input->AimAt(Find("NearLadder"), "Ladder", Vec3(0, 1, 7.9f));
  Step();
  EXPECT_TRUE(Shown("LadderPrompt"));
  input->AimAt(Find("FarLadder"), "Ladder", Vec3(0, 1, 8.1f));
  Step();
  EXPECT_FALSE(Shown("LadderPrompt"));
  // The object is near enough but its tag is not "Ladder": the prompt needs both the distance and
  // the tag.
  input->AimAt(Find("NearLadder"), "Ground", Vec3(0, 1, 7.9f));
  Step();
  EXPECT_FALSE(Shown("LadderPrompt"));
}

// ---- combat ---------------------------------------------------------------------------------------

TEST_F(PlayerBehaviourTest, EveryShotKicksTheCameraExceptTheOneThatEmptiesTheMagazine) {
  LoadPlayer();
  Settle();
  auto* camera = Get<TPSCamera>("CameraRig");
  // Two rounds and an empty reserve give one ordinary shot, then the shot that empties the
  // magazine, and after that dry pulls.
  weapon()->bulletsInMag = 2;
  weapon()->bulletsAmount = 0;
  input->HoldFire(true);
  Step();
  EXPECT_EQ(weapon()->bulletsInMag, 1);
  const float afterFirst = camera->newY;
  EXPECT_LE(afterFirst, -0.5f);
  // The kick is checked as a range, a downward change between 0.5 and 1.5, and not as one exact
  // value. The amount actually applied is kept in afterFirst for the comparison after the last
  // shot.
  EXPECT_GE(afterFirst, -1.5f);
  EXPECT_FALSE(log_->Contains("子弹打光了"));

  // The trigger is still held. In 0.6 s the 0.5 s cadence permits one more shot but not two, so
  // exactly one message is expected.
  Step(30);  // the next permitted shot empties the magazine
  EXPECT_EQ(weapon()->bulletsInMag, 0);
  EXPECT_FLOAT_EQ(camera->newY, afterFirst);
  EXPECT_EQ(log_->Count("子弹打光了"), 1u);

  Step(30);  // a dry pull with the reserve empty asks again
  EXPECT_EQ(log_->Count("子弹打光了"), 2u);
}

struct ReloadCase {
  const char* what;
  int inMag, reserve;
  bool starts;
};

void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.what; }

class PlayerReloadTest : public PlayerBehaviourTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(PlayerReloadTest, ReloadStartsOnlyWhenItCanAddBullets) {
  const ReloadCase& c = GetParam();
  LoadPlayer();
  Settle();
  weapon()->bulletsInMag = c.inMag;
  weapon()->bulletsAmount = c.reserve;
  input->reload() = true;
  Step();
  EXPECT_FALSE(input->reload()) << "the request is consumed either way";
  EXPECT_EQ(player->isReloading, c.starts);
  EXPECT_EQ(weapon()->IsReloading(), c.starts);
  // After a refused reload the gun must still be usable: with 10 in the magazine and no reserve it
  // can fire at once. During an accepted one it cannot fire, whatever is left in the magazine.
  EXPECT_EQ(weapon()->CanShoot(), !c.starts && c.inMag > 0);
  // These 4 s are twice the length of the 2 s reload clip, enough for the end event to arrive in
  // every case that starts.
  Step(200);  // the reload clip's end event refills the magazine
  EXPECT_FALSE(player->isReloading);
  EXPECT_FALSE(weapon()->IsReloading());
  if (c.starts) {
    // The reload moves bullets and creates none: as many as the Ak's magazine of 30 has room for,
    // or as many as are left. With 28 and 1 it moves min(2, 1) = 1, giving 29 and 0; with 0 and
    // 100 it moves 30, leaving 70.
    const int moved = std::min(30 - c.inMag, c.reserve);
    EXPECT_EQ(weapon()->bulletsInMag, c.inMag + moved);
    EXPECT_EQ(weapon()->bulletsAmount, c.reserve - moved);
    EXPECT_TRUE(weapon()->CanShoot());
  } else {
    EXPECT_EQ(weapon()->bulletsInMag, c.inMag);
    EXPECT_EQ(weapon()->bulletsAmount, c.reserve);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerReloadTest,
                         ::testing::Values(ReloadCase{"full_magazine", 30, 50, false},
                                           ReloadCase{"no_reserve", 10, 0, false},
                                           ReloadCase{"one_in_reserve", 28, 1, true},
                                           ReloadCase{"empty_magazine", 0, 100, true},
                                           ReloadCase{"half_full", 15, 40, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlayerBehaviourTest, ReloadFinishesOnTheClipsEndEventAfterTheClip) {
  LoadPlayer();
  Settle();
  weapon()->bulletsInMag = 5;
  input->reload() = true;
  Step();
  ASSERT_TRUE(player->isReloading);
  Step(50);  // 1 s into the 2 s reload clip
  EXPECT_TRUE(player->isReloading);
  EXPECT_EQ(weapon()->bulletsInMag, 5);
  // The ammunition is moved at the end of the clip and not at the request, so nothing may change
  // at 1 s. These 60 frames bring the total past 2 s; then 25 bullets go over, leaving 15 of the
  // 40.
  Step(60);
  EXPECT_FALSE(player->isReloading);
  EXPECT_EQ(weapon()->bulletsInMag, 30);
  EXPECT_EQ(weapon()->bulletsAmount, 40 - 25);
}

TEST_F(PlayerBehaviourTest, ReloadOnAScopedWeaponTurnsTheScopeOff) {
  SaveLoad::SetCurrentWeapon(std::string("Val"));
  LoadPlayer();
  Settle();
  player->AddScopeNotifier(Find("Ground")->AddComponent<ScopeRecorder>());
  input->scope() = true;
  Step();
  ASSERT_TRUE(player->isScoping);
  input->reload() = true;
  Step();
  EXPECT_TRUE(player->isReloading);
  EXPECT_FALSE(player->isScoping);
  // The listener hears exactly one "off" for the forced end of the scope, the same notice that a
  // second press of the scope button would give.
  EXPECT_EQ(ScopeRecorder::Heard(), (std::vector<std::string>{"Ground on", "Ground off"}));
}

TEST_F(PlayerBehaviourTest, ReloadPromptShowsOncePerEmptyMagazine) {
  LoadPlayer();
  Settle();
  weapon()->bulletsInMag = 0;
  weapon()->bulletsAmount = 0;  // also with nothing to reload from
  Step();
  EXPECT_TRUE(Shown("ReloadPrompt"));
  EXPECT_TRUE(player->usedReloadUI);
  // The prompt is hidden by hand here. If the player showed it again on each frame with an empty
  // magazine, it would be back within the next five; usedReloadUI prevents that.
  Any("ReloadPrompt")->SetActive(false);
  Step(5);
  EXPECT_FALSE(Shown("ReloadPrompt")) << "not shown a second time for the same magazine";
}

TEST_F(PlayerBehaviourTest, GrenadeIsTakenInHandThrownByTheClipAndEndsWithIt) {
  LoadPlayer();
  Settle();
  // The count drops from 2 to 1 as the grenade is taken in hand and not when it is thrown.
  engine::Prefs().SetInt("Grenade", 2);
  input->grenadeStart() = true;
  Step();
  EXPECT_FALSE(input->grenadeStart());
  ASSERT_TRUE(player->isThrowingGrenade);
  engine::SceneObject* grenade = player->currentGrenade.get();
  ASSERT_NE(grenade, nullptr);
  EXPECT_EQ(grenade->transform().parent(), &Find("Hand")->transform());
  // Two scene objects share the work: the grenade is placed at Grip but becomes a child of Hand,
  // so it starts at the grip point and then follows the arm. It is kinematic meanwhile, so physics
  // does not pull it away.
  EXPECT_LT(engine::Distance(grenade->transform().position(), Find("Grip")->transform().position()), 1e-4f);
  EXPECT_TRUE(grenade->GetComponent<engine::Rigidbody>()->isKinematic);
  EXPECT_EQ(engine::Prefs().GetInt("Grenade"), 1);
  EXPECT_TRUE(log_->Contains("扔出去"));

  Step(20);  // held: nothing is thrown until the throw request
  EXPECT_EQ(grenade->transform().parent(), &Find("Hand")->transform());

  input->grenadeThrow() = true;
  Step();
  EXPECT_FALSE(input->grenadeThrow());
  // The test template carries just a body and a collider, with no fuse, so the grenade still
  // exists after these 2 s and the pointer taken earlier can be used.
  Step(100);  // the throw clip releases the grenade, then ends the throw
  ASSERT_TRUE(player->currentGrenade);
  EXPECT_EQ(grenade->transform().parent(), nullptr);
  auto* body = grenade->GetComponent<engine::Rigidbody>();
  EXPECT_FALSE(body->isKinematic);
  EXPECT_FALSE(player->isThrowingGrenade);
  // Pushed once along the main camera's forward direction (+x here), not the player's (+z).
  const Vec3 v = body->velocity();
  EXPECT_GT(v.x, 10.0f);
  // The template turns gravity off, so a single push leaves a constant direction, and the sideways
  // and vertical parts can be held to 1% of the forward speed.
  EXPECT_NEAR(v.z, 0.0f, 0.01f * v.x);
  EXPECT_NEAR(v.y, 0.0f, 0.01f * v.x);
}

TEST_F(PlayerBehaviourTest, RefusedGrenadeRequestsAreStillCleared) {
  LoadPlayer();
  Settle();
  // A throw request without a grenade in hand.
  input->grenadeThrow() = true;
  Step();
  // A request that stayed raised would act later by itself, throwing a grenade as soon as one was
  // taken in hand. It therefore has to be cleared even when it is refused.
  EXPECT_FALSE(input->grenadeThrow());
  EXPECT_FALSE(player->isThrowingGrenade);

  // A grenade start while reloading.
  weapon()->bulletsInMag = 3;
  input->reload() = true;
  Step();
  ASSERT_TRUE(player->isReloading);
  input->grenadeStart() = true;
  Step();
  EXPECT_FALSE(input->grenadeStart());
  EXPECT_FALSE(player->isThrowingGrenade);
  EXPECT_EQ(player->currentGrenade, nullptr);
  // A refused start must not cost a grenade. The second argument is the fallback for a count that
  // was never stored, so 1 is expected whether the count is absent or is 1.
  EXPECT_EQ(engine::Prefs().GetInt("Grenade", 1), 1);
}

// ---- scope ----------------------------------------------------------------------------------------

TEST_F(PlayerBehaviourTest, ScopeTogglesAndTellsListenersInRegistrationOrder) {
  SaveLoad::SetCurrentWeapon(std::string("Val"));
  LoadPlayer();
  Settle();
  player->scopeNotifiers.clear();  // leave out the camera rig
  player->AddScopeNotifier(Find("Ground")->AddComponent<ScopeRecorder>());
  player->AddScopeNotifier(Find("Hud")->AddComponent<ScopeRecorder>());
  input->scope() = true;
  Step();
  input->scope() = true;
  Step();
  EXPECT_FALSE(player->isScoping);
  // Both notices go out in the order of registration; turning the scope off does not reverse it.
  EXPECT_EQ(ScopeRecorder::Heard(), (std::vector<std::string>{"Ground on", "Hud on", "Ground off", "Hud off"}));
}

TEST_F(PlayerBehaviourTest, ScopeRequestIsDroppedWithoutAScopeOrDuringAReloadOrThrow) {
  LoadPlayer();  // the Ak has no scope
  Settle();
  input->scope() = true;
  Step();
  EXPECT_FALSE(input->scope());
  EXPECT_FALSE(player->isScoping);

  for (bool reloading : {true, false}) {
    player->isReloading = reloading;
    player->isThrowingGrenade = !reloading;
    // The gun is swapped for the one that has a scope, without a proper weapon change. Otherwise
    // the Ak's missing scope would already explain the refusal, and the reload and throw
    // conditions would go untested.
    player->weaponBehaviour = Any("Val")->GetComponent<PlayerWeapon>();
    input->scope() = true;
    Step();
    EXPECT_FALSE(input->scope());
    EXPECT_FALSE(player->isScoping) << (reloading ? "reloading" : "throwing");
  }
}

TEST_F(PlayerBehaviourTest, ADestroyedScopeListenerIsDroppedAndTheOthersStillHear) {
  LoadPlayer();
  Settle();
  player->scopeNotifiers.clear();
  player->AddScopeNotifier(Find("Ground")->AddComponent<ScopeRecorder>());
  player->AddScopeNotifier(Find("Hud")->AddComponent<ScopeRecorder>());
  // Ground is now registered twice and hears each notice twice. Destroying Hud's recorder leaves
  // two of the three entries, which is the size checked at the end.
  player->AddScopeNotifier(Find("Ground")->GetComponent<ScopeRecorder>());  // no duplicate test
  rt().DestroyNow(Find("Hud"));
  // Dropping the dead listener has to be silent, so the error count is compared with its value
  // just before the notices.
  const std::size_t errorsBefore = log_->ErrorCount();
  player->ScopeOn();
  player->ScopeOff();
  EXPECT_EQ(ScopeRecorder::Heard(), (std::vector<std::string>{"Ground on", "Ground on", "Ground off", "Ground off"}));
  EXPECT_EQ(player->scopeNotifiers.size(), 2u);
  EXPECT_EQ(log_->ErrorCount(), errorsBefore);
}

// ---- health ---------------------------------------------------------------------------------------

struct DamageCase {
  const char* what;
  float armor, hp, damage;
  float expectedHp;
  bool ends;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class PlayerDamageTest : public PlayerBehaviourTest, public ::testing::WithParamInterface<DamageCase> {};

// The loss is the damage times what the armour lets through: 100 - 20 * (1 - 0.5) = 90. Armour
// above 1 counts as 1; without that limit 1.5 would turn the hit into a gain, 50 + 10 = 60 instead
// of 50. The game ends at 0 exactly, not only below it.
TEST_P(PlayerDamageTest, EnemyBulletDamageAfterArmour) {
  const DamageCase& c = GetParam();
  SceneOptions o;
  o.armor = c.armor;
  o.extra = R"(, {"name": "Shot", "tag": "EnemyBullet", "position": [30, 1, 0],
                  "components": [{"type": "Bullet", "startSpeed": 0, "damage": )" +
            std::to_string(c.damage) + R"(}, {"type": "Rigidbody", "isKinematic": true},
                                       {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.05, "height": 0.3}]})";
  LoadPlayer(o);
  Settle();
  player->HP = c.hp;
  // The bullet reaches the player: its trigger overlaps the capsule after the next physics step.
  const Vec3 at = player->transform().position() + Vec3(0, 1, 0);
  Find("Shot")->transform().SetPosition(at);
  // The bullet is placed at the player instead of flying there, since its startSpeed is 0. Its
  // recorded start is moved along with it, so it does not look as if it had travelled the 30 m.
  Get<Bullet>("Shot")->startingPosition = at;
  // The exact HP checked next also shows that a bullet which stays inside the capsule for several
  // frames hurts once: 90 is expected, not 80.
  Step(3);
  EXPECT_NEAR(player->HP, c.expectedHp, 1e-4f);
  // HP itself may go below zero, -5 in one case, but the bar's minimum is 0, so the two are
  // compared with different values.
  EXPECT_NEAR(Get<engine::Slider>("HealthBar")->value(), std::max(0.0f, c.expectedHp), 1e-4f);
  EXPECT_EQ(Get<GameManager>("GameManager")->IsGameEnded(), c.ends);
  EXPECT_EQ(player->IsAlive(), !c.ends);
  EXPECT_NE(Find("Shot"), nullptr) << "the bullet is left alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerDamageTest,
                         ::testing::Values(DamageCase{"half_armour", 0.5f, 100, 20, 90, false},
                                           DamageCase{"full_armour", 1.0f, 100, 20, 100, false},
                                           DamageCase{"no_armour", 0.0f, 100, 20, 80, false},
                                           DamageCase{"below_zero", 0.5f, 5, 20, -5, true},
                                           DamageCase{"exactly_zero", 0.0f, 10, 10, 0, true},
                                           DamageCase{"armour_above_one_heals_nothing", 1.5f, 50, 20, 50, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlayerBehaviourTest, DeathStopsThePlayerAndHidesItsHud) {
  SaveLoad::SetCurrentWeapon(std::string("Val"));
  LoadPlayer();
  Settle();
  player->scopeNotifiers.clear();
  player->AddScopeNotifier(Find("Ground")->AddComponent<ScopeRecorder>());
  input->scope() = true;
  Step();
  ASSERT_TRUE(player->isScoping);
  // The prompt is switched on after the last frame, since an on-foot frame without a ladder in
  // view would hide it again. Only the death notice can then be what hides it.
  Any("LadderPrompt")->SetActive(true);

  Get<GameManager>("GameManager")->EndGame();
  // No frame has run since EndGame, so the player must have handled the notice inside that call.
  EXPECT_FALSE(player->IsAlive());
  EXPECT_FALSE(cc->enabled());
  EXPECT_FALSE(player->IsAiming());
  EXPECT_FALSE(anim->GetBool("IsAiming"));
  EXPECT_FALSE(player->isScoping);
  EXPECT_FALSE(Shown("LadderPrompt"));
  EXPECT_FALSE(Shown("Joystick"));
  EXPECT_FALSE(Shown("FireButton"));
  EXPECT_EQ(ScopeRecorder::Heard().back(), "Ground off");
  Step(20);
  EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Death"));

  // After death the on-foot steps are skipped (requests wait) and trigger contacts are ignored.
  input->jump() = true;
  Step(3);
  EXPECT_TRUE(input->jump());
}

TEST_F(PlayerBehaviourTest, VictoryAlsoKillsThePlayerBehindTheWinPanel) {
  LoadPlayer();
  Settle();
  auto* gm = Get<GameManager>("GameManager");
  gm->CloseAll();
  EXPECT_FALSE(player->IsAlive());
  // The player is dead although the game does not count as ended. One state therefore cannot be
  // inferred from the other.
  EXPECT_FALSE(gm->IsGameEnded());
  Step(20);
  EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Death"));
}

// ---- game notices, cash and rewards ---------------------------------------------------------------

TEST_F(PlayerBehaviourTest, PauseHidesTheHudAndTheLadderPromptAndResumeShowsTheHudOnly) {
  LoadPlayer();
  Settle();
  Any("LadderPrompt")->SetActive(true);
  auto* gm = Get<GameManager>("GameManager");
  gm->StopGame();
  EXPECT_FALSE(Shown("Joystick"));
  EXPECT_FALSE(Shown("FireButton"));
  EXPECT_FALSE(Shown("LadderPrompt"));

  // Stopped: no on-foot step runs, so a jump request waits.
  input->jump() = true;
  Step(2);
  EXPECT_TRUE(input->jump());

  gm->ResumeGame();
  EXPECT_TRUE(Shown("Joystick"));
  EXPECT_TRUE(Shown("FireButton"));
  // Resuming brings back the pieces listed in disappearingUI but leaves the ladder prompt hidden;
  // the on-foot frames decide about that from what the player is looking at.
  EXPECT_FALSE(Shown("LadderPrompt"));
  Step();
  // The jump request raised during the stop was kept and is consumed by the first frame after the
  // resume.
  EXPECT_FALSE(input->jump());
}

TEST_F(PlayerBehaviourTest, DebugKeyRefillsOnlyWithCheatsEvenWhileStoppedOrDead) {
  LoadPlayer();
  Settle();
  // The game is ended first, so that the refill is tested in a state where the on-foot steps no
  // longer run.
  Get<GameManager>("GameManager")->EndGame();
  player->HP = -5;
  const int reserve = weapon()->bulletsAmount;
  engine::Prefs().SetInt("Grenade", 0);
  // The key is held for one frame and released for another. The frame after the release lets the
  // input system see the key up, so the next call counts as a new press.
  auto pressB = [this] {
    engine::InputSystem::Get().KeyDown(engine::KeyCode::B);
    Step();
    engine::InputSystem::Get().KeyUp(engine::KeyCode::B);
    Step();
  };
  // Without --cheats B is only the brake key.
  pressB();
  EXPECT_EQ(weapon()->bulletsAmount, reserve);
  EXPECT_FLOAT_EQ(player->HP, -5.0f);
  EXPECT_EQ(engine::Prefs().GetInt("Grenade"), 0);

  DebugKeys::SetEnabled(true);
  pressB();
  // The switch is static and would stay on for later tests, so it is turned off before the checks.
  DebugKeys::SetEnabled(false);
  EXPECT_EQ(weapon()->bulletsAmount, reserve + 10);
  EXPECT_FLOAT_EQ(player->HP, 100.0f);
  EXPECT_FLOAT_EQ(Get<engine::Slider>("HealthBar")->value(), 100.0f);
  EXPECT_EQ(engine::Prefs().GetInt("Grenade"), 3);
  EXPECT_EQ(Get<engine::Text>("BulletsText")->text, std::to_string(reserve + 10) + "/12");
}

TEST_F(PlayerBehaviourTest, FiveQuickKillsEarnTwentyFiveAndTheFirstTimerHidesTheNotice) {
  LoadPlayer();
  Settle();
  for (int i = 0; i < 5; ++i) {
    player->AddCash();
    // The kills fall at 0, 0.2, 0.4, 0.6 and 0.8 s, and the shorter last wait ends at 0.9 s. The
    // ten frames that follow reach 1.1 s, past the first kill's timer. Later kills add their 5
    // each but do not put off the hiding.
    Step(i < 4 ? 10 : 5);  // kills 0.2 s apart
  }
  EXPECT_EQ(player->EarnedCash(), 25);
  EXPECT_TRUE(Shown("CashNotice")) << "0.9 s after the first kill";
  Step(10);
  EXPECT_FALSE(Shown("CashNotice")) << "1.1 s after the first kill, 0.3 s after the last";
}

TEST_F(PlayerBehaviourTest, RewardsAndTheAmmunitionReadout) {
  LoadPlayer();
  Settle();
  Step();
  auto* text = Get<engine::Text>("BulletsText");
  EXPECT_EQ(text->text, "40/12") << "reserve first, then the magazine";
  player->AddBull();
  EXPECT_EQ(weapon()->bulletsAmount, 60);
  // No frame has run since AddBull, so the reward itself must refresh the readout. The health bar
  // below is held to the same rule.
  EXPECT_EQ(text->text, "60/12");
  player->HP = 30;
  player->AddHP();
  EXPECT_FLOAT_EQ(player->HP, 100.0f);
  EXPECT_FLOAT_EQ(Get<engine::Slider>("HealthBar")->value(), 100.0f);
  player->AddGrenade();
  EXPECT_EQ(engine::Prefs().GetInt("Grenade"), 3);
}

TEST_F(PlayerBehaviourTest, UseRequestWithoutACarInReachIsConsumedAndHidesTheCarPrompt) {
  LoadPlayer();
  Settle();
  // The ground is reported with the tag "Car" but has no vehicle on it, so the tag alone must not
  // put the player in a car. The car prompt starts visible in the scene text, which makes its
  // hiding a real change.
  input->AimAt(Find("Ground"), "Car", Vec3(0, 0, 1));
  input->use() = true;
  Step();
  EXPECT_FALSE(input->use());
  EXPECT_FALSE(player->IsDrivingCar());
  EXPECT_FALSE(Shown("CarPrompt"));
}

}  // namespace
}  // namespace Korvath
