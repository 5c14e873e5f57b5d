// The settings page end to end: a person changes every setting on the menu's page with the mouse
// and the keyboard, the app restarts, and the play scene runs with all of it applied.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_system.h"
#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/input/desktop_input_controller.h"
#include "game/menu/game_settings.h"
#include "game/menu/settings_page.h"
#include "tests/game/menu/menu_test_support.h"

namespace {

using engine::KeyCode;
using Korvath::Action;
using Korvath::GameSettings;
using Korvath::Setting;

constexpr const char* kPage = "Canvas/Settings/GameSettings";

class SettingsPageTest : public korvath_test::MenuTest {
 protected:
  engine::SceneObject* At(const std::string& path) { return engine::UiSystem::FindByPath(path); }
  /// A left click at the fraction (fx, 0.5) of the UI object's rectangle.
  void Click(const std::string& path, float fx = 0.5f) {
    engine::SceneObject* o = At(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << path;
    const engine::Rect r = o->GetComponent<engine::RectTransform>()->ScreenRect();
    input().MouseMove({r.x + r.width * fx, r.y + r.height * 0.5f});
    input().MouseButtonDown(0);
    Frames(1);
    input().MouseButtonUp(0);
    Frames(1);
  }
  std::string TextAt(const std::string& path) { return At(path)->GetComponent<engine::Text>()->text; }
  void OpenPage() {
    LoadMenu();
    Frames(30);
    Click("Canvas/Home/Settings");
    Click("Canvas/Settings/More");
    ASSERT_TRUE(At(kPage)->activeInHierarchy());
  }
};

TEST_F(SettingsPageTest, EverySettingChangedOnThePageIsAppliedAfterARestart) {
  engine::SetPrefs(engine::PreferenceStore(dataDir() / "prefs.json"));
  GameSettings::Reload();
  OpenPage();
  const std::string p = std::string(kPage) + "/";
  EXPECT_EQ(TextAt(p + "FieldOfViewValue"), "102°");
  Click(p + "FieldOfView", 0.25f);  // 60 + 60 x 0.25
  EXPECT_EQ(TextAt(p + "FieldOfViewValue"), "75°");
  Click(p + "MouseSensitivity", 0.5f);
  Click(p + "PadSensitivity", 0.1f);
  Click(p + "InvertYMouse");
  Click(p + "InvertYPad");
  Click(p + "ScopeMode");
  EXPECT_EQ(TextAt(p + "ScopeMode/Label"), "按住");
  Click(p + "CrouchMode");
  Click(p + "CameraShake");
  Click(p + "CrosshairColour");
  Click(p + "CrosshairColour");
  EXPECT_EQ(TextAt(p + "CrosshairColour/Label"), "天蓝");
  Click(p + "MasterVolume", 0.8f);
  Click(p + "MusicVolume", 0.2f);
  Click(p + "EffectsVolume", 0.6f);
  Click(p + "Fullscreen");
  EXPECT_TRUE(engine::FullScreen());  // at once, not after the restart only

  // A key: the button waits, the next key is the new binding.
  Click(p + "KeyJump");
  EXPECT_EQ(TextAt(p + "KeyJump/Label"), "...");
  Tap(KeyCode::J);
  EXPECT_EQ(TextAt(p + "KeyJump/Label"), "J");
  // A key another action has is refused with a message, and the binding stays.
  Click(p + "KeyReload");
  Tap(KeyCode::F);
  EXPECT_EQ(TextAt(p + "KeyReload/Label"), "R");
  EXPECT_EQ(TextAt(p + "Message"), "F 已用于 上下车");
  EXPECT_TRUE(log_->Contains("SettingsPage: F is already bound to get in or out of a car; reload stays on R."));
  // Escape gives up waiting.
  Click(p + "KeyUse");
  Tap(KeyCode::Escape);
  EXPECT_EQ(TextAt(p + "KeyUse/Label"), "F");

  Click(p + "Back");  // the page goes, and the store is written
  EXPECT_FALSE(At(kPage)->activeInHierarchy());
  EXPECT_EQ(log_->ErrorCount(), 0u);

  // ---- a restart: the store from its file, a fresh runtime, the play scene ----
  engine::SetPrefs(engine::PreferenceStore(dataDir() / "prefs.json"));
  GameSettings::Reload();
  engine::SetFullScreen(false);
  rt().Reset();
  EXPECT_NEAR(GameSettings::Value(Setting::FieldOfView), 75, 0.01f);
  EXPECT_NEAR(GameSettings::Value(Setting::MouseSensitivity), 2.05f, 0.01f);
  EXPECT_NEAR(GameSettings::Value(Setting::PadSensitivity), 0.5f, 0.01f);
  EXPECT_EQ(GameSettings::Mode(Setting::ScopeMode), Korvath::HoldMode::Hold);
  EXPECT_EQ(GameSettings::Mode(Setting::CrouchMode), Korvath::HoldMode::Hold);
  EXPECT_FALSE(GameSettings::Flag(Setting::CameraShake));
  EXPECT_TRUE(GameSettings::Flag(Setting::Fullscreen));

  ASSERT_TRUE(rt().LoadScene("Play"));
  Run(2.0);
  // The camera: the field of view (vertical, from 75 horizontal at 16:9).
  ASSERT_NE(engine::Camera::main(), nullptr);
  EXPECT_NEAR(engine::Camera::main()->fieldOfView, GameSettings::VerticalFieldOfView(), 0.5f);
  EXPECT_NEAR(GameSettings::VerticalFieldOfView(), 46.69f, 0.01f);
  // The controls: the new jump key, the mouse look inverted at the new sensitivity.
  auto* controls = rt().FindObjectOfType<Korvath::DesktopInputController>();
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(controls->jumpKeyCode, KeyCode::J);
  EXPECT_EQ(controls->reloadKeyCode, KeyCode::R);
  input().MouseDelta({0, 10});
  Frames(1);
  EXPECT_NEAR(controls->VerticalRotationVar(), -10 * 0.1f * controls->mouseSensitivity * 2.05f, 1e-3f);
  // The crosshair in the palette's sky blue; the sound at the new volumes.
  engine::Image* crosshair = At("Canvas/HUD/PeacefulAim")->GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(crosshair->color.r, Korvath::CrosshairPalette()[2].colour.r);
  EXPECT_FLOAT_EQ(crosshair->color.b, Korvath::CrosshairPalette()[2].colour.b);
  EXPECT_NEAR(engine::audio::Volume(), 0.8f, 0.01f);
  EXPECT_NEAR(engine::audio::GroupVolume(engine::AudioGroup::Music), 0.2f, 0.01f);
  EXPECT_NEAR(engine::audio::GroupVolume(engine::AudioGroup::Effects), 0.6f, 0.01f);
}

TEST_F(SettingsPageTest, ResetAllPutsEverySettingAndKeyBackAndThePageShowsIt) {
  OpenPage();
  const std::string p = std::string(kPage) + "/";
  Click(p + "InvertYMouse");
  Click(p + "KeyCrouch");
  Tap(KeyCode::K);
  ASSERT_EQ(GameSettings::Key(Action::Crouch), KeyCode::K);
  Click(p + "ResetKeys");
  EXPECT_EQ(GameSettings::Key(Action::Crouch), KeyCode::C);
  EXPECT_TRUE(GameSettings::Flag(Setting::InvertYMouse));  // the keys only
  EXPECT_EQ(TextAt(p + "KeyCrouch/Label"), "C");
  Click(p + "ResetAll");
  EXPECT_FALSE(GameSettings::Flag(Setting::InvertYMouse));
  EXPECT_FALSE(At(p + "InvertYMouse")->GetComponent<engine::Toggle>()->isOn());
  EXPECT_EQ(TextAt(p + "Message"), "已恢复默认设置");
}

}  // namespace
