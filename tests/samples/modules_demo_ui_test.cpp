// The modules demo scene played with its committed timeline: every control, the drag, the keys
// and the host messages show up in the log in order.
#include <gtest/gtest.h>

#include "engine/playback/input_timeline.h"
#include "engine/platform/paths.h"
#include "samples/modules_demo_ui.h"
#include "tests/support/game_scene_test.h"

namespace {

// Replays a recorded input timeline against the "modules_demo" scene and compares what the demo's
// UI components logged with a fixed list. Input goes from the timeline file through the scripted
// backend to the controls, whose handlers write the log lines. The scene is loaded before the
// backend is installed, and the final state of two UI elements is read after the run.
class ModulesDemoUiTest : public korvath_test::GameSceneTest {};

TEST_F(ModulesDemoUiTest, TheCommittedTimelineDrivesTheDemoUi) {
  ASSERT_TRUE(rt().LoadScene("modules_demo"));
  auto timeline = engine::LoadInputTimeline(engine::ContentPath("input/modules_demo.txt"));
  // Checked before the timeline is moved into the backend; a line that failed to parse would
  // otherwise show up only as a missing log entry.
  EXPECT_EQ(timeline.badLines, 0);
  engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(std::move(timeline)));
  Run(5.0);

  std::vector<std::string> demo;
  for (const auto& e : log_->Entries()) {
    // Other parts of the scene write to the same log, so only lines starting with these two
    // prefixes are compared.
    if (e.text.rfind("ModulesDemoUi: ", 0) == 0 || e.text.rfind("DemoDraggable: ", 0) == 0) demo.push_back(e.text);
  }
  const std::vector<std::string> expected{
      "ModulesDemoUi: button clicked (1)",
      "ModulesDemoUi: volume 0",
      "ModulesDemoUi: volume 50",
      "ModulesDemoUi: volume 75",
      "ModulesDemoUi: music off",
      "ModulesDemoUi: music on",
      "DemoDraggable: Handle picked up at (240, 160)",
      "DemoDraggable: Handle dropped at (340, 210), its centre now at (340, 210)",
      "ModulesDemoUi: key Space pressed",
      "ModulesDemoUi: key Space released",
      "ModulesDemoUi: key D pressed",
      "ModulesDemoUi: axes Horizontal 1, Vertical 0",
      "ModulesDemoUi: key D released",
      "ModulesDemoUi: axes Horizontal 0, Vertical 0",
      "ModulesDemoUi: axes Horizontal 0, Vertical 1",
      "ModulesDemoUi: axes Horizontal 0, Vertical 0",
      "ModulesDemoUi: host message CallAddCoin: coins 200",
      "ModulesDemoUi: host message SwitchPay \"1\"",
      "ModulesDemoUi: key Mouse0 pressed",
      "ModulesDemoUi: button clicked (2)",  // the click comes in the input phase, before the frame update
      "ModulesDemoUi: key Mouse0 released",
  };
  EXPECT_EQ(demo, expected);
  auto* status = engine::UiSystem::FindByPath("Canvas/Status")->GetComponent<engine::Text>();
  EXPECT_EQ(status->text, "key Mouse0 released");
  auto* fill = engine::UiSystem::FindByPath("Canvas/Volume/Fill")->GetComponent<engine::RectTransform>();
  // The last volume logged was 75, which the bar shows as a right anchor of 0.75.
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.75f);
}

}  // namespace
