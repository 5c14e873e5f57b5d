// Moving through the UI with the game controller: which controls take the focus, moving it by
// direction, clicking, going back, sliders, and when the pad does not navigate at all.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_probes.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::KeyCode;

class UiNavigationTest : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ui_test::Events().clear();
  }
  static std::string ButtonAt(const char* name, int x, int y, const char* extra = "") {
    return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "RectTransform", "anchoredPosition": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [100, 40]}, {"type": "Image"},
           {"type": "Button")" + extra + R"(, "onClick": [{"target": "#ops", "op": "Message", "arg": ")" + name + R"("}]}]})";
  }
  /// A menu: Play at the top, Settings below it, Quit right of Settings, a slider, and a dialog
  /// (inactive) that covers them with its own Ok and Close (the cancel one).
  void Build() {
    Load(R"({"objects": [
      {"name": "Ops", "components": [{"type": "OpProbe", "id": "ops", "label": "ops"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [)" +
         ButtonAt("Play", 0, 100) + "," + ButtonAt("Settings", 0, 0) + "," + ButtonAt("Quit", 200, 0, R"(, "cancel": true)") +
         R"(,
        {"name": "Volume", "components": [{"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [200, 20]},
          {"type": "Image"}, {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0.5}]},
        {"name": "Dialog", "active": false, "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [0, 0]}, {"type": "Image"}], "children": [)" +
         ButtonAt("Ok", -100, 0) + "," + ButtonAt("Close", 100, 0, R"(, "cancel": true)") + R"(]}]}]})");
    Frames(1);
  }
  std::string Focused() {
    engine::Selectable* s = engine::UiSystem::Get().navigation().focused();
    return s ? s->object().name() : "";
  }
};

TEST_F(UiNavigationTest, ThePadMovesTheFocusByDirectionClicksAndGoesBack) {
  Build();
  EXPECT_EQ(Focused(), "");  // the mouse was the last device
  Tap(KeyCode::PadDpadDown);   // the first pad use focuses the top-left control
  EXPECT_EQ(Focused(), "Play");
  Tap(KeyCode::PadDpadDown);
  EXPECT_EQ(Focused(), "Settings");
  Tap(KeyCode::PadDpadRight);
  EXPECT_EQ(Focused(), "Quit");
  Tap(KeyCode::PadDpadRight);  // nothing further right
  EXPECT_EQ(Focused(), "Quit");
  Tap(KeyCode::PadDpadLeft);
  Tap(KeyCode::PadSouth);
  EXPECT_EQ(ui_test::Events(), (std::vector<std::string>{"ops.Message(Settings)"}));
  Tap(KeyCode::PadEast);  // back: the cancel button on screen
  EXPECT_EQ(ui_test::Events().back(), "ops.Message(Quit)");
}

TEST_F(UiNavigationTest, APanelOnTopTakesTheFocusAndItsOwnCancelButton) {
  Build();
  Tap(KeyCode::PadDpadDown);
  ASSERT_EQ(Focused(), "Play");
  engine::UiSystem::FindByPath("Canvas/Dialog")->SetActive(true);
  Frames(1);
  EXPECT_EQ(Focused(), "Ok");  // the buttons below are covered
  Tap(KeyCode::PadDpadUp);
  EXPECT_EQ(Focused(), "Ok");
  Tap(KeyCode::PadEast);
  EXPECT_EQ(ui_test::Events(), (std::vector<std::string>{"ops.Message(Close)"}));
}

TEST_F(UiNavigationTest, LeftAndRightChangeAFocusedSliderAndTheStickRepeats) {
  Build();
  input().SetAxisInput(engine::kPadLeftY, -1);  // held down: moves at once, then repeats
  Frames(1);
  EXPECT_EQ(Focused(), "Play");  // the first move only focuses
  Run(0.5);
  Run(0.35);
  input().SetAxisInput(engine::kPadLeftY, 0);
  Frames(1);
  EXPECT_EQ(Focused(), "Volume");
  auto* slider = Get<engine::Slider>("Volume");
  Tap(KeyCode::PadDpadRight);
  EXPECT_FLOAT_EQ(slider->value(), 0.55f);
  Tap(KeyCode::PadDpadLeft);
  Tap(KeyCode::PadDpadLeft);
  EXPECT_FLOAT_EQ(slider->value(), 0.45f);
  EXPECT_EQ(Focused(), "Volume");
}

TEST_F(UiNavigationTest, NoFocusWhileTheCursorIsLockedForPlayOrTheMouseIsUsed) {
  Build();
  engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
  Tap(KeyCode::PadDpadDown);
  Tap(KeyCode::PadSouth);
  EXPECT_EQ(Focused(), "");
  EXPECT_TRUE(ui_test::Events().empty());
  engine::Cursor::SetLockState(engine::CursorLockMode::None);
  Tap(KeyCode::PadDpadDown);
  EXPECT_EQ(Focused(), "Play");
  input().MouseDelta({5, 0});
  Frames(1);
  EXPECT_EQ(Focused(), "");
}

}  // namespace
