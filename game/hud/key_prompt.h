#pragma once
// A prompt that names the control of an action in its text label: the player's key for the action
// (GameSettings bindings), or the game controller's button while the controller is the device used
// last. Every "{key}" in `format` is replaced; the label is rewritten only when the text changes.
//
// Scene data, on the object of the prompt's Text:
//   {"type": "KeyPrompt", "format": "按 {key} 换弹夹", "action": "reload", "padKey": "PadWest"}
//   {"type": "KeyPrompt", "format": "按 {key} 爬梯子", "action": "forward", "padText": "左摇杆上"}
// `padText` names a pad control that is not one button (a stick); it wins over `padKey`.
#include <string>

#include "engine/core/runtime.h"
#include "engine/input/key_code.h"

namespace Korvath {

class KeyPrompt : public engine::Component {
  KORVATH_COMPONENT(KeyPrompt)
 public:
  std::string format = "{key}";
  std::string action;  // a desktop action: "reload", "forward", "use", ...
  engine::KeyCode padKey = engine::KeyCode::None;
  std::string padText;

  void Start() override;
  void Update() override;
  /// The text for the current device and bindings.
  std::string Text() const;

 private:
  bool known_ = false;
};

}  // namespace Korvath
