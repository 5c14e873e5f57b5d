// The touch controller: its layouts (walking, driving, paused), the held buttons and their last
// written values, auto-shoot, the grenade count rules, the touchpads' priority, the joystick's
// walk axes, the pause button; the selector that picks the touch or the desktop controller; and
// the touch HUD template as a scene would use it. Fingers go through the engine's input and UI.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>

#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/input/desktop_input_controller.h"
#include "game/input/input_controller_selector.h"
#include "game/input/mobile_input_controller.h"
#include "game/input/touch_button.h"
#include "game/input/touchpad.h"
#include "game/input/virtual_joystick.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "tests/support/game_scene_test.h"

namespace {

using engine::Vec2;
using Korvath::MobileInputController;
using Korvath::SaveLoad;

std::string Rect(int x, int y, int w = 100, int h = 100) {
  return R"({"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" + std::to_string(w) + ", " +
         std::to_string(h) + "]}";
}

/// A held button at screen (x, y)..(x + 100, y + 100) bound to the controller's operations.
std::string Held(const std::string& name, int x, int y, const std::string& press, const std::string& release = "") {
  std::string onRelease = release.empty() ? "" : R"(, "onRelease": [{"target": "#mic", "op": ")" + release + R"("}])";
  return R"({"name": ")" + name + R"(", "id": ")" + name + R"(", "components": [)" + Rect(x, y) +
         R"(, {"type": "Image"}, {"type": "TouchButton", "onPress": [{"target": "#mic", "op": ")" + press + R"("}])" +
         onRelease + "}]}";
}

class MobileControls : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    SaveLoad::SetCurrentWeapon(std::string("Ak"));
  }

  struct Options {
    bool autoShoot = false;
    bool scope = true;
    bool player = true;
  };

  /// The game manager, the player with one gun, the main camera looking at a soldier (+z) with a
  /// wall to its right (+x), the controller and its HUD: two touchpads across the top half, the
  /// joystick, fire, scope and get-in controls in the walking group, the pedals in the driving
  /// group. Runs the first frame.
  MobileInputController* Build(Options o) {
    SaveLoad::SetIsAutoShoot(o.autoShoot);
    SaveLoad::SetTouchpadSensitivity(10);
    const std::string player = o.player ? R"(
      {"name": "Player", "tag": "Player", "layer": "Player",
       "components": [{"type": "PlayerBehaviour", "weaponSettings": {"allWeapons": ["#gun"]}}],
       "children": [{"name": "Gun", "id": "gun", "tag": "Ak", "components": [
         {"type": "PlayerWeapon", "scopeSettings": {"IsScopeAvailable": )" + std::string(o.scope ? "true" : "false") +
                                              "}}]}]},"
                                        : "";
    Load(R"({"objects": [
      {"name": "GM", "tag": "GameManager",
       "components": [{"type": "GameManager", "pauseObject": "#pause", "gameOverObject": "#over"}]},
      {"name": "Pause", "id": "pause", "active": false}, {"name": "Over", "id": "over", "active": false},)" +
         player + R"(
      {"name": "Camera", "tag": "MainCamera", "position": [0, 1, 0], "components": [{"type": "Camera"}]},
      {"name": "Soldier", "tag": "Enemy", "layer": "Enemy", "position": [0, 1, 10],
       "components": [{"type": "BoxCollider", "size": [2, 2, 1]}]},
      {"name": "Wall", "tag": "Concrete", "layer": "Ground", "position": [10, 1, 0],
       "components": [{"type": "BoxCollider", "size": [1, 20, 20]}]},
      {"name": "Input", "tag": "InputController", "components": [
        {"type": "MobileInputController", "id": "mic", "runSupported": true, "shootingLayers": ["Ground", "Enemy"],
         "availableCarUI": "#GetIn", "joystick": "#stick", "touchpads": ["#padA", "#padB"],
         "independentTarvos": ["#shared"], "playerOutCarObjects": ["#walk"], "playerInCarObjects": ["#car"],
         "rightFireButton": "#FireR", "leftFireButton": "#FireL", "scopeButton": "#Scope"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Shared", "id": "shared", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
          {"name": "PadA", "id": "padA", "components": [)" +
         Rect(0, 360, 640, 360) + R"(, {"type": "Image"}, {"type": "Touchpad"}]},
          {"name": "PadB", "id": "padB", "components": [)" +
         Rect(640, 360, 640, 360) + R"(, {"type": "Image"}, {"type": "Touchpad"}]}]},
        {"name": "Walk", "id": "walk", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
          {"name": "Stick", "id": "stick", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [1, 0],
             "anchoredPosition": [300, 100], "sizeDelta": [200, 160]},
            {"type": "Image"}, {"type": "VirtualJoystick", "ImgBackground": "#stick", "ImgJoystick": "#knob"}],
           "children": [{"name": "Knob", "id": "knob", "components": [{"type": "RectTransform", "sizeDelta": [40, 40]},
                                                                   {"type": "Image"}]}]},)" +
         Held("FireR", 1100, 50, "FirePressedTrue", "FirePressedFalse") + "," +
         Held("FireL", 400, 50, "FirePressedTrue", "FirePressedFalse") + "," + Held("Scope", 1100, 200, "ScopePressed") +
         "," + Held("GetIn", 900, 50, "Use") + R"(]},
        {"name": "Car", "id": "car", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [)" +
         Held("Fwd", 1100, 50, "CarFwdActivate", "CarFwdDeactivate") + "," +
         Held("Bwd", 1100, 200, "CarBwdActivate", "CarBwdDeactivate") + "," +
         Held("Left", 50, 50, "CarLeftActivate", "CarLeftDeactivate") + "," +
         Held("Right", 200, 50, "CarRightActivate", "CarRightDeactivate") + "," +
         Held("Brake", 900, 50, "BrakePressed", "BrakeDontPressed") + R"(]}]}
    ]})");
    Frames(1);
    c = Get<MobileInputController>("Input");
    gm = Get<Korvath::GameManager>("GM");
    return c;
  }

  /// An object by name, shown or hidden.
  engine::SceneObject& Object(const std::string& name) {
    for (engine::SceneObject* o : rt().objects()) {
      if (o->alive() && o->name() == name) return *o;
    }
    throw std::runtime_error("no object named " + name);
  }
  bool Shown(const std::string& name) { return Object(name).activeInHierarchy(); }
  /// The centre of a control on the screen.
  Vec2 At(const std::string& name) { return Object(name).GetComponent<engine::RectTransform>()->ScreenCentre(); }
  void Press(const std::string& name, int finger) {
    input().TouchDown(finger, At(name));
    Frames(1);
  }
  void Lift(const std::string& name, int finger) {
    input().TouchUp(finger, At(name));
    Frames(1);
  }
  void Aim(float yaw) {
    Find("Camera")->transform().SetEulerAngles({0, yaw, 0});
    Frames(1);
  }

  MobileInputController* c = nullptr;
  Korvath::GameManager* gm = nullptr;
};

// ---- the first frame ---------------------------------------------------------------------------------

struct StartCase {
  const char* name;
  bool autoShoot;
  bool scope;
};

void PrintTo(const StartCase& s, std::ostream* os) { *os << s.name; }

class MobileStart : public MobileControls, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MobileStart, ShowsTheWalkingLayoutWithFireAndScopeButtonsAsConfigured) {
  const StartCase& s = GetParam();
  Build({.autoShoot = s.autoShoot, .scope = s.scope});
  EXPECT_TRUE(Shown("Walk"));
  EXPECT_FALSE(Shown("Car"));
  EXPECT_TRUE(Shown("Shared"));
  EXPECT_FALSE(Shown("GetIn"));  // the get-in control is the car prompt: hidden until a car is near
  EXPECT_EQ(c->isAutoShoot, s.autoShoot);
  EXPECT_EQ(Shown("FireR"), !s.autoShoot);
  EXPECT_EQ(Shown("FireL"), !s.autoShoot);
  EXPECT_EQ(c->isScopeAvailable, s.scope);
  EXPECT_EQ(Shown("Scope"), s.scope);
  EXPECT_FALSE(log_->ContainsAny("MobileInputController:"));
}

INSTANTIATE_TEST_SUITE_P(Settings, MobileStart,
                         ::testing::Values(StartCase{"ManualFireWithScope", false, true},
                                           StartCase{"AutoShootWithScope", true, true},
                                           StartCase{"ManualFireNoScope", false, false},
                                           StartCase{"AutoShootNoScope", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MobileControls, WithoutAPlayerTheSetUpStopsAfterNamingIt) {
  Build({.player = false});
  EXPECT_TRUE(log_->Contains("MobileInputController: No Player with PlayerBehaviour script was found.",
                             engine::log::Level::Error));
  EXPECT_TRUE(Shown("Walk"));
  EXPECT_FALSE(Shown("Car"));
  EXPECT_TRUE(Shown("Scope"));  // untouched: the scope decision needs the player's weapon
}

// ---- buttons -----------------------------------------------------------------------------------------

TEST_F(MobileControls, CarButtonsWriteTheLastValue) {
  Build({});
  c->PlayerGetInCar();
  Frames(1);
  Press("Fwd", 1);
  EXPECT_EQ(c->VerticalCarMovementVar(), 1);
  Press("Bwd", 2);
  EXPECT_EQ(c->VerticalCarMovementVar(), -1);
  Lift("Fwd", 1);  // reverse is still held, but the release of forward wrote 0
  EXPECT_EQ(c->VerticalCarMovementVar(), 0);
  Lift("Bwd", 2);
  EXPECT_EQ(c->VerticalCarMovementVar(), 0);

  Press("Right", 3);
  Press("Left", 4);
  EXPECT_EQ(c->HorizontalCarMovementVar(), -1);
  Lift("Right", 3);
  EXPECT_EQ(c->HorizontalCarMovementVar(), 0);
  Lift("Left", 4);

  Press("Brake", 5);
  EXPECT_TRUE(c->IsBrakePressed());
  Lift("Brake", 5);
  EXPECT_FALSE(c->IsBrakePressed());
}

TEST_F(MobileControls, FireIsHeldWhileAFingerStaysOnTheButton) {
  Build({});
  Aim(90);  // at the wall: auto-shoot is off, so the aim does not matter anyway
  Press("FireR", 1);
  Frames(5);
  EXPECT_TRUE(c->FirePressed());
  // A second finger on the held button neither presses again nor releases.
  Press("FireR", 2);
  Lift("FireR", 2);
  EXPECT_TRUE(c->FirePressed());
  Lift("FireR", 1);
  EXPECT_FALSE(c->FirePressed());
}

TEST_F(MobileControls, AHeldButtonThatDisappearsReleases) {
  Build({});
  Press("FireR", 1);
  ASSERT_TRUE(c->FirePressed());
  // Getting into the car hides the walking layout with the finger still on the fire button: the
  // lift never reaches the button, so the fire must not stay held.
  c->PlayerGetInCar();
  EXPECT_FALSE(c->FirePressed());
  Lift("FireR", 1);
  c->PlayerGetOutCar();
  Frames(1);
  EXPECT_FALSE(c->FirePressed());
}

TEST_F(MobileControls, OneShotButtonsRaiseTheirRequests) {
  Build({.player = false});  // no player to consume the requests
  c->Jump();
  c->Jump();  // raised twice before the read: read once
  EXPECT_TRUE(c->JumpPressed());
  EXPECT_FALSE(c->JumpPressed());
  c->Reload();
  EXPECT_TRUE(c->ReloadPressed());
  c->Crouch();
  EXPECT_TRUE(c->IsCrouchPressed());
  c->Use();
  EXPECT_TRUE(c->IsUsePressed());
  EXPECT_FALSE(c->IsScopePressed());
  Press("Scope", 1);  // through the button: the request waits however many frames pass
  Lift("Scope", 1);
  Frames(3);
  EXPECT_TRUE(c->IsScopePressed());
  EXPECT_FALSE(c->IsScopePressed());
}

// ---- auto-shoot -------------------------------------------------------------------------------------

TEST_F(MobileControls, AutoShootFollowsTheAimRayAndOverridesTheFireButtons) {
  Build({.autoShoot = true});
  Aim(0);  // on the soldier
  EXPECT_EQ(c->HitObjectTag(), "Enemy");
  EXPECT_TRUE(c->FirePressed());
  c->FirePressedFalse();  // a bound release cannot stop it
  Frames(1);
  EXPECT_TRUE(c->FirePressed());

  Aim(90);  // on the wall
  EXPECT_EQ(c->HitObjectTag(), "Concrete");
  EXPECT_FALSE(c->FirePressed());
  c->FirePressedTrue();
  Frames(1);
  EXPECT_FALSE(c->FirePressed());
}

TEST_F(MobileControls, WithoutAutoShootTheAimDoesNotFire) {
  Build({});
  Aim(0);
  EXPECT_EQ(c->HitObjectTag(), "Enemy");
  EXPECT_FALSE(c->FirePressed());
}

TEST_F(MobileControls, AutoShootKeepsTheFireButtonsHiddenAfterResumeAndGettingOut) {
  Build({.autoShoot = true});
  c->StopResume();
  ASSERT_TRUE(gm->IsGameStopped());
  c->StopResume();
  ASSERT_FALSE(gm->IsGameStopped());
  EXPECT_TRUE(Shown("Walk"));
  EXPECT_FALSE(Shown("FireR"));
  EXPECT_FALSE(Shown("FireL"));
  c->PlayerGetInCar();
  c->PlayerGetOutCar();
  EXPECT_TRUE(Shown("Walk"));
  EXPECT_FALSE(Shown("FireR"));
  EXPECT_FALSE(Shown("FireL"));
}

// ---- grenades ---------------------------------------------------------------------------------------

struct GrenadeCase {
  const char* name;
  std::optional<int> count;  // the "Grenade" preference; none: absent (reads 1)
  bool start;                // GrenadeStart raises the take request
  bool thrown;               // GrenadeThrow raises the release request
  int outOfGrenadeLines;     // "没雷了" lines for one press and one release
};

void PrintTo(const GrenadeCase& g, std::ostream* os) { *os << g.name; }

class MobileGrenades : public MobileControls, public ::testing::WithParamInterface<GrenadeCase> {};

TEST_P(MobileGrenades, PressAndReleaseFollowTheCount) {
  const GrenadeCase& g = GetParam();
  Build({.player = false});
  if (g.count) engine::Prefs().SetInt(Korvath::PreferenceKeys::Grenade, *g.count);
  c->GrenadeStart();
  c->GrenadeThrow();
  EXPECT_EQ(c->IsGrenadeThrowingStart(), g.start);
  EXPECT_EQ(c->IsGrenadeThrow(), g.thrown);
  int out = 0;
  for (const auto& e : log_->Entries()) out += e.text == "没雷了" ? 1 : 0;
  EXPECT_EQ(out, g.outOfGrenadeLines);
  EXPECT_EQ(log_->Contains("扔雷Start"), g.start);
  EXPECT_EQ(log_->Contains("扔雷Throw"), g.thrown);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MobileGrenades,
    ::testing::Values(GrenadeCase{"AbsentCountsAsOne", std::nullopt, true, true, 0},
                      GrenadeCase{"SomeLeft", 3, true, true, 0},
                      // 0: no take (the video is offered instead), but the release still goes
                      // through (0 is not below 0) and the player ignores it.
                      GrenadeCase{"NoneLeft", 0, false, true, 1},
                      GrenadeCase{"BelowZero", -1, false, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MobileControls, TheLastGrenadeIsTakenAndThrown) {
  Build({.player = false});
  engine::Prefs().SetInt(Korvath::PreferenceKeys::Grenade, 1);
  c->GrenadeStart();
  EXPECT_TRUE(c->IsGrenadeThrowingStart());
  engine::Prefs().SetInt(Korvath::PreferenceKeys::Grenade, 0);  // the player takes it in hand
  c->GrenadeThrow();
  EXPECT_TRUE(c->IsGrenadeThrow());
}

// ---- touchpads and the joystick ---------------------------------------------------------------------

TEST_F(MobileControls, TheFirstPressedTouchpadInOrderTurnsTheCamera) {
  Build({.player = false});
  // Only the second pad pressed and dragged: it turns the camera.
  input().TouchDown(2, {900, 500});
  input().TouchMove(2, {910, 500});
  Frames(1);
  EXPECT_NEAR(c->HorizontalRotationVar(), 10 * 10 * 0.0061f, 1e-5f);

  // Both pressed and dragged: the first in array order wins.
  input().TouchDown(1, {300, 500});
  Frames(1);
  input().TouchMove(1, {300, 520});
  input().TouchMove(2, {950, 500});
  Frames(1);
  EXPECT_EQ(c->HorizontalRotationVar(), 0.0f);
  EXPECT_NEAR(c->VerticalRotationVar(), 10 * 20 * 0.0061f, 1e-5f);

  // Pressed but not dragged this frame: no look.
  Frames(1);
  EXPECT_EQ(c->HorizontalRotationVar(), 0.0f);
  EXPECT_EQ(c->VerticalRotationVar(), 0.0f);

  // Nothing pressed: no look.
  input().TouchUp(1, {300, 520});
  input().TouchUp(2, {950, 500});
  Frames(1);
  EXPECT_EQ(c->HorizontalRotationVar(), 0.0f);
  EXPECT_EQ(c->VerticalRotationVar(), 0.0f);
}

TEST_F(MobileControls, TheJoystickWalksAndRuns) {
  Build({.player = false});
  input().TouchDown(1, {260, 185});  // the side band, right
  Frames(1);
  EXPECT_EQ(c->HorizontalMovementVar(), 1);
  EXPECT_EQ(c->VerticalMovementVar(), 0);
  EXPECT_FALSE(c->IsRun());
  input().TouchMove(1, {200, 420});  // well above the pad
  Frames(1);
  EXPECT_EQ(c->VerticalMovementVar(), 1);
  EXPECT_TRUE(c->IsRun());
  input().TouchUp(1, {200, 420});
  Frames(1);
  EXPECT_EQ(c->HorizontalMovementVar(), 0);
  EXPECT_EQ(c->VerticalMovementVar(), 0);
  EXPECT_FALSE(c->IsRun());
}

// ---- layouts and pause -------------------------------------------------------------------------------

TEST_F(MobileControls, GettingInAndOutSwitchesTheLayouts) {
  Build({.scope = false});
  c->PlayerGetInCar();
  EXPECT_TRUE(Shown("Car"));
  EXPECT_FALSE(Shown("Walk"));
  EXPECT_TRUE(Shown("Shared"));
  c->PlayerGetOutCar();
  EXPECT_FALSE(Shown("Car"));
  EXPECT_TRUE(Shown("Walk"));
  EXPECT_FALSE(Shown("Scope"));
}

TEST_F(MobileControls, PauseHidesEverythingAndResumeRebuildsTheDrivingLayout) {
  Build({});
  auto* player = Get<Korvath::PlayerBehaviour>("Player");
  c->PlayerGetInCar();
  player->isDrivingCar = true;

  c->StopResume();
  EXPECT_TRUE(gm->IsGameStopped());
  EXPECT_FALSE(Shown("Shared"));
  EXPECT_FALSE(Shown("Walk"));
  EXPECT_FALSE(Shown("Car"));

  c->StopResume();
  EXPECT_FALSE(gm->IsGameStopped());
  EXPECT_TRUE(Shown("Shared"));
  EXPECT_TRUE(Shown("Car"));
  EXPECT_FALSE(Shown("Walk"));
}

TEST_F(MobileControls, ThePauseButtonNoLongerPausesOnceThePlayerDied) {
  Build({});
  Get<Korvath::PlayerBehaviour>("Player")->isAlive = false;
  c->StopResume();
  EXPECT_FALSE(gm->IsGameStopped());
  EXPECT_TRUE(Shown("Walk"));
}

TEST_F(MobileControls, TheEndOfTheGameHidesAllControls) {
  Build({});
  gm->EndGame();
  EXPECT_FALSE(Shown("Shared"));
  EXPECT_FALSE(Shown("Walk"));
  EXPECT_FALSE(Shown("Car"));
}

// ---- choosing the controller and the HUD template ------------------------------------------------------

class ControllerChoice : public korvath_test::GameSceneTest {
 protected:
  /// A play-scene skeleton: the selector with the desktop controller and the touch HUD template,
  /// then the main camera, the game manager and the player.
  void Build(bool touch) {
    Korvath::InputControllerSelector::SetTouchControls(touch);
    Load(R"({"objects": [
      {"name": "InputControllers",
       "components": [{"type": "InputControllerSelector", "desktop": "#desktopInput", "touch": "#touchInput"}],
       "children": [
        {"name": "DesktopInputController", "id": "desktopInput", "tag": "InputController",
         "components": [{"type": "DesktopInputController", "availableCarUI": "#carPrompt"}]},
        {"name": "TouchInputController", "id": "touchInput", "template": "@touch_controls"}]},
      {"name": "CarPrompt", "id": "carPrompt", "active": false},
      {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "GM", "tag": "GameManager",
       "components": [{"type": "GameManager", "pauseObject": "#pause", "gameOverObject": "#over"}]},
      {"name": "Pause", "id": "pause", "active": false}, {"name": "Over", "id": "over", "active": false},
      {"name": "Player", "tag": "Player", "layer": "Player", "components": [{"type": "PlayerBehaviour"}]}
    ]})");
    Frames(1);
  }
  Korvath::InputController* PlayersController() {
    return Get<Korvath::PlayerBehaviour>("Player")->inputController.get();
  }
};

TEST_F(ControllerChoice, DesktopByDefault) {
  Build(false);
  EXPECT_TRUE(engine::UiSystem::FindByPath("InputControllers/DesktopInputController")->activeSelf());
  EXPECT_FALSE(engine::UiSystem::FindByPath("InputControllers/TouchInputController")->activeSelf());
  EXPECT_EQ(PlayersController(), Get<Korvath::DesktopInputController>("DesktopInputController"));
  EXPECT_EQ(Get<Korvath::GameManager>("GM")->inputController.get(), PlayersController());
  EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
}

TEST_F(ControllerChoice, TouchControlsSwapInTheTouchControllerBeforeAnyoneLooksForIt) {
  Build(true);
  EXPECT_FALSE(engine::UiSystem::FindByPath("InputControllers/DesktopInputController")->activeSelf());
  ASSERT_TRUE(engine::UiSystem::FindByPath("InputControllers/TouchInputController")->activeSelf());
  auto* touch = Get<MobileInputController>("TouchInputController");
  EXPECT_EQ(PlayersController(), touch);
  EXPECT_EQ(Get<Korvath::GameManager>("GM")->inputController.get(), touch);
  // The desktop controller never started: the cursor stays free.
  EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
  // The template loaded without a load error (those name the scene file first) and its
  // references all resolved.
  for (const auto& e : log_->Entries()) EXPECT_NE(e.text.rfind("test-scene:", 0), 0u) << e.text;
  EXPECT_FALSE(log_->ContainsAny("MobileInputController:"));
  EXPECT_FALSE(log_->ContainsAny("VirtualJoystick"));
  EXPECT_FALSE(log_->ContainsAny("Touchpad:"));
  EXPECT_NE(touch->joystick.get(), nullptr);
  EXPECT_EQ(touch->touchpads.size(), 1u);
  engine::SceneObject* walk = engine::UiSystem::FindByPath("InputControllers/TouchInputController/TouchCanvas/Walk");
  engine::SceneObject* car = engine::UiSystem::FindByPath("InputControllers/TouchInputController/TouchCanvas/Car");
  ASSERT_NE(walk, nullptr);
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(walk->activeInHierarchy());
  EXPECT_FALSE(car->activeInHierarchy());
}

TEST_F(ControllerChoice, TheTemplatesFireButtonAndJoystickWorkByTouch) {
  Build(true);
  auto* touch = Get<MobileInputController>("TouchInputController");
  auto centre = [](const char* path) {
    return engine::UiSystem::FindByPath(path)->GetComponent<engine::RectTransform>()->ScreenCentre();
  };
  const Vec2 fire = centre("InputControllers/TouchInputController/TouchCanvas/Walk/FireRight");
  engine::InputSystem::Get().TouchDown(0, fire);
  Frames(1);
  EXPECT_TRUE(touch->FirePressed());
  engine::InputSystem::Get().TouchUp(0, fire);
  Frames(1);
  EXPECT_FALSE(touch->FirePressed());

  // A finger just above the joystick's centre walks forward.
  const Vec2 stick = centre("InputControllers/TouchInputController/TouchCanvas/Walk/Joystick");
  engine::InputSystem::Get().TouchDown(1, stick + Vec2(0, 30));
  Frames(1);
  EXPECT_EQ(touch->VerticalMovementVar(), 1);
  EXPECT_EQ(touch->HorizontalMovementVar(), 0);
}

TEST_F(ControllerChoice, ASelectorWithoutTheChosenControllerLeavesTheSceneAsItIs) {
  Korvath::InputControllerSelector::SetTouchControls(true);
  Load(R"({"objects": [
    {"name": "InputControllers", "components": [{"type": "InputControllerSelector", "desktop": "#desktopInput"}],
     "children": [{"name": "DesktopInputController", "id": "desktopInput", "tag": "InputController",
                   "components": [{"type": "DesktopInputController"}]}]}]})");
  Frames(1);
  EXPECT_TRUE(engine::UiSystem::FindByPath("InputControllers/DesktopInputController")->activeSelf());
  EXPECT_TRUE(log_->Contains("InputControllerSelector: InputControllers: touch is not set", engine::log::Level::Error));
}

}  // namespace
