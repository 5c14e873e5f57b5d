#pragma once
// The fixture of the keyboard-and-mouse controller's tests: a scene with the controller on "Input"
// (tag InputController) and a Canvas beside it for its prompts.
#include <string>

#include "game/input/desktop_input_controller.h"
#include "tests/support/game_scene_test.h"

namespace korvath_test {

class DesktopInputTest : public GameSceneTest {
 protected:
  /// Loads the controller with the scene-data fields `fields` (each after a comma) and the Canvas
  /// with the objects `canvasChildren` (a JSON list's items), then runs the first frame.
  Korvath::DesktopInputController* BuildDesktop(const std::string& fields, const std::string& canvasChildren) {
    Load(R"({"objects": [
      {"name": "Input", "tag": "InputController",
       "components": [{"type": "DesktopInputController")" + fields + R"(}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)" + canvasChildren + R"(]}
    ]})");
    Frames(1);
    return Get<Korvath::DesktopInputController>("Input");
  }
};

}  // namespace korvath_test
