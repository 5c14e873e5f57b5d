// The player's settings where the desktop controls act: invert and sensitivity per device, the
// bindings on the key fields and the walk axes, the key capture, the prompts, and hold or toggle
// for the crouch across a pause in the play scene.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/input/input.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/hud/key_prompt.h"
#include "game/input/desktop_input_controller.h"
#include "game/menu/game_settings.h"
#include "game/player/player_behaviour.h"
#include "tests/support/desktop_input_test.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace {

using engine::KeyCode;
using Korvath::Action;
using Korvath::DesktopInputController;
using Korvath::GameSettings;
using Korvath::Setting;

class DesktopSettings : public korvath_test::DesktopInputTest {
 protected:
  /// The controller and two key prompts.
  DesktopInputController* Build(const std::string& fields = "") {
    return BuildDesktop(R"(, "mouseSensitivity": 10)" + fields, R"(
        {"name": "Reload", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"},
          {"type": "KeyPrompt", "format": "按 {key} 换弹夹", "action": "reload", "padKey": "PadWest"}]},
        {"name": "Ladder", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"},
          {"type": "KeyPrompt", "format": "按 {key} 爬梯子", "action": "forward", "padText": "左摇杆"}]})");
  }
};

struct LookCase {
  const char* name;
  bool pad;          // the right stick, else the mouse
  bool invertMouse, invertPad;
  float mouseSensitivity, padSensitivity;
  float expected;    // the vertical look delta of one frame, degrees
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class LookSettings : public DesktopSettings, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookSettings, EachDeviceHasItsOwnInvertAndSensitivity) {
  const LookCase& c = GetParam();
  GameSettings::Set(Setting::InvertYMouse, c.invertMouse);
  GameSettings::Set(Setting::InvertYPad, c.invertPad);
  GameSettings::Set(Setting::MouseSensitivity, c.mouseSensitivity);
  GameSettings::Set(Setting::PadSensitivity, c.padSensitivity);
  auto* controls = Build();
  if (c.pad) {
    input().SetAxisInput(engine::kPadRightY, 1);  // full up: 180 degrees a second
  } else {
    input().MouseDelta({0, 10});  // 1 axis unit x 10 degrees
  }
  Frames(1);
  EXPECT_NEAR(controls->VerticalRotationVar(), c.expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, LookSettings,
    ::testing::Values(LookCase{"mouse_default", false, false, false, 1, 1, 10},
                      LookCase{"mouse_inverted", false, true, false, 1, 1, -10},
                      LookCase{"mouse_faster", false, false, false, 2.5f, 1, 25},
                      LookCase{"mouse_ignores_the_pad_settings", false, false, true, 1, 3, 10},
                      LookCase{"pad_default", true, false, false, 1, 1, 3},
                      LookCase{"pad_inverted", true, false, true, 1, 1, -3},
                      LookCase{"pad_slower", true, false, false, 1, 0.5f, 1.5f},
                      LookCase{"pad_ignores_the_mouse_settings", true, true, false, 4, 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopSettings, ReboundActionsReplaceTheSceneKeysAtOnceAndTheOthersKeepThem) {
  ASSERT_EQ(GameSettings::Rebind(Action::Jump, KeyCode::J), Korvath::KeyBindings::Result::Bound);
  auto* c = Build(R"(, "reloadKeyCode": "T")");
  EXPECT_EQ(c->jumpKeyCode, KeyCode::J);
  EXPECT_EQ(c->reloadKeyCode, KeyCode::T);  // not rebound: the scene's key
  Tap(KeyCode::Space);
  EXPECT_FALSE(c->JumpPressed());
  Tap(KeyCode::J);
  EXPECT_TRUE(c->JumpPressed());

  // While playing: walking forward moves to I; fire to the right button.
  ASSERT_EQ(GameSettings::Rebind(Action::Forward, KeyCode::I), Korvath::KeyBindings::Result::Bound);
  ASSERT_EQ(GameSettings::Rebind(Action::Fire, KeyCode::Mouse1), Korvath::KeyBindings::Result::Bound);
  Frames(1);  // the controls take the bindings in their frame update, after this frame's axes
  input().KeyDown(KeyCode::I);
  input().MouseButtonDown(1);
  Frames(1);
  EXPECT_EQ(engine::Input::GetAxisRaw("Vertical"), 1.0f);
  EXPECT_TRUE(c->FirePressed());
  input().KeyUp(KeyCode::I);
  input().KeyDown(KeyCode::W);
  Frames(1);
  EXPECT_EQ(engine::Input::GetAxisRaw("Vertical"), 0.0f);
  input().KeyDown(KeyCode::UpArrow);  // the arrows always walk
  Frames(1);
  EXPECT_EQ(engine::Input::GetAxisRaw("Vertical"), 1.0f);

  GameSettings::ResetBindings();
  Frames(1);
  EXPECT_EQ(c->jumpKeyCode, KeyCode::Space);  // the class default: this scene sets no jump key
  EXPECT_EQ(c->reloadKeyCode, KeyCode::T);
}

TEST_F(DesktopSettings, NoKeyReachesTheGameWhileTheSettingsPageWaitsForOne) {
  auto* c = Build();
  Korvath::KeyCapture::Begin();
  Tap(KeyCode::Space);
  EXPECT_FALSE(c->JumpPressed());
  Tap(KeyCode::Escape);
  EXPECT_TRUE(engine::Cursor::lockState() == engine::CursorLockMode::Locked);  // no pause asked
  Korvath::KeyCapture::End();
  Tap(KeyCode::Space);
  EXPECT_TRUE(c->JumpPressed());
}

TEST_F(DesktopSettings, PromptsNameTheBoundKeyOrThePadButtonOfTheDeviceUsedLast) {
  Build();
  auto text = [&](const char* o) { return Get<engine::Text>(o)->text; };
  EXPECT_EQ(text("Reload"), "按 R 换弹夹");
  EXPECT_EQ(text("Ladder"), "按 W 爬梯子");
  ASSERT_EQ(GameSettings::Rebind(Action::Reload, KeyCode::T), Korvath::KeyBindings::Result::Bound);
  Frames(1);
  EXPECT_EQ(text("Reload"), "按 T 换弹夹");
  Tap(KeyCode::PadSouth);
  EXPECT_EQ(text("Reload"), "按 X 换弹夹");
  EXPECT_EQ(text("Ladder"), "按 左摇杆 爬梯子");
  input().MouseDelta({3, 0});
  Frames(1);
  EXPECT_EQ(text("Reload"), "按 T 换弹夹");
}

// ---- hold or toggle across a pause, with the play scene's player ----------------------------------

class CrouchAcrossPause : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    Load(korvath_test::PlaySceneWithoutSoldiers().dump());
    Run(0.5);
    player_ = Korvath::PlayerBehaviour::_Instance.get();
    manager_ = rt().FindObjectOfType<Korvath::GameManager>();
    ASSERT_NE(player_, nullptr);
    ASSERT_NE(manager_, nullptr);
  }
  void Pause() {
    Tap(KeyCode::Escape);
    ASSERT_TRUE(manager_->IsGameStopped());
  }
  void Resume() {
    Tap(KeyCode::Escape);
    ASSERT_FALSE(manager_->IsGameStopped());
  }
  Korvath::PlayerBehaviour* player_ = nullptr;
  Korvath::GameManager* manager_ = nullptr;
};

TEST_F(CrouchAcrossPause, HoldFollowsTheKeyLetGoDuringThePauseOnResume) {
  GameSettings::Set(Setting::CrouchMode, 1);
  input().KeyDown(KeyCode::C);
  Frames(2);
  EXPECT_TRUE(player_->isCrouching);
  Frames(30);
  EXPECT_TRUE(player_->isCrouching);  // held: stays down
  Pause();
  input().KeyUp(KeyCode::C);
  Frames(10);
  EXPECT_TRUE(player_->isCrouching);  // nothing moves while paused
  Resume();
  Frames(1);
  EXPECT_FALSE(player_->isCrouching);

  Pause();
  input().KeyDown(KeyCode::C);  // held through the resume
  Frames(5);
  Resume();
  Frames(1);
  EXPECT_TRUE(player_->isCrouching);
  input().KeyUp(KeyCode::C);
  Frames(2);
  EXPECT_FALSE(player_->isCrouching);
  Pause();
  Tap(KeyCode::C);  // pressed and let go within the pause: nothing at all
  Resume();
  Frames(3);
  EXPECT_FALSE(player_->isCrouching);
}

TEST_F(CrouchAcrossPause, ToggleFlipsOnEachPressAndAPressDuringThePauseWaitsForTheResume) {
  Tap(KeyCode::C);
  Frames(1);
  EXPECT_TRUE(player_->isCrouching);
  Frames(30);
  EXPECT_TRUE(player_->isCrouching);  // let go: stays down
  Pause();
  Tap(KeyCode::C);
  Frames(5);
  EXPECT_TRUE(player_->isCrouching);
  Resume();
  Frames(1);
  EXPECT_FALSE(player_->isCrouching);
  // The pad's crouch button is the pause panel's back button instead: it resumes, standing.
  Pause();
  Tap(KeyCode::PadEast);
  EXPECT_FALSE(manager_->IsGameStopped());
  Frames(2);
  EXPECT_FALSE(player_->isCrouching);
}

}  // namespace
