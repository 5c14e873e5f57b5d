#pragma once
// Components of the modules demo scene's UI: a logger for the button, slider, toggle, keys and
// host messages, and an image that can be dragged around.
#include <string>

#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace Korvath {

/// Logs what the player does with the demo's controls and keys, and the host's messages, and
/// shows the last of it in its status label.
class ModulesDemoUi : public engine::Component {
  KORVATH_COMPONENT(ModulesDemoUi)
 public:
  engine::Ref<engine::Text> statusText;

  void Update() override;

  // Bound to the controls in the scene data.
  void PlayClicked();
  void VolumeChanged(float value);
  void MusicToggled(bool on);
  // Host messages.
  void CallAddCoin();
  void SwitchPay(std::string value);

 private:
  void Show(const std::string& line);
  float lastHorizontal_ = 0;
  float lastVertical_ = 0;
  int clicks_ = 0;
  int coins_ = 0;
};

/// Follows the pointer that drags it.
class DemoDraggable : public engine::Component, public engine::IPointerHandler {
  KORVATH_COMPONENT(DemoDraggable)
 public:
  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnDrag(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;
};

}  // namespace Korvath
