#pragma once
// ControlsOnly: keeps a HUD piece to one kind of controls. Prompts that name keys ("按 W 爬梯子")
// mean nothing on a touch screen, so their graphics draw only while the desktop controls are in
// use; "touch" does the reverse. The object itself stays as the game sets it (shown or hidden):
// only the graphics on it and below it are switched, every frame.
//
// Scene data: {"type": "ControlsOnly", "controls": "desktop"}   ("desktop" or "touch")
#include <string>

#include "engine/core/runtime.h"

namespace Korvath {

class ControlsOnly : public engine::Component {
  KORVATH_COMPONENT(ControlsOnly)
 public:
  std::string controls = "desktop";

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  /// Whether the graphics draw with the controls in use now.
  bool Shows() const;

 private:
  void Apply();
};

}  // namespace Korvath
