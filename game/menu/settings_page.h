#pragma once
// The page of the player's settings (GameSettings), in the menu's settings screen and in the pause
// panel of the play scenes (the template "settings_page" in data/templates/settings.json).
//
// Its controls are found on the first frame among the page's descendants:
//   - a SettingControl names a setting; on its object a Slider (a number), a Toggle (a flag) or a
//     Button (a choice: each click takes the next one) edits it, and its optional `valueText`
//     shows the value ("102°", "80%", "按住") and `swatch` the crosshair colour;
//   - a KeyBindingButton names an action; a click on its Button waits for the next key or mouse
//     button, which becomes the action's key (Escape, or the pad's B, gives up). A refused key
//     leaves the binding as it was and the page's `message` says why; so does the log.
// Every control shows the value in force whenever the settings change. The operations ResetAll
// and ResetBindings are for the page's buttons. The store's file is written when the page goes
// (hidden or unloaded). In a play scene the page closes when the game resumes, so that the next
// pause opens on the pause panel.
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "game/flow/notifiers.h"
#include "game/input/key_bindings.h"
#include "game/menu/game_settings.h"

namespace engine {
class Text;
class Image;
class Slider;
class Toggle;
class Button;
}  // namespace engine

namespace Korvath {

class SettingControl : public engine::Component {
  KORVATH_COMPONENT(SettingControl)
 public:
  std::string setting;                     // a setting's name: "fieldOfView"
  engine::Ref<engine::Text> valueText;     // optional: the value as text
  engine::Ref<engine::Image> swatch;       // optional: the crosshair colour
};

class KeyBindingButton : public engine::Component {
  KORVATH_COMPONENT(KeyBindingButton)
 public:
  std::string action;                  // an action's name: "jump"
  engine::Ref<engine::Text> keyText;   // the key's text ("Space"), "..." while waiting
};

class SettingsPage : public engine::Component, public IGameNotifier {
  KORVATH_COMPONENT(SettingsPage)
 public:
  engine::Ref<engine::Text> message;  // refusals and the waiting prompt

  void Start() override;
  void Update() override;
  void OnDisable() override;

  void ResetAll();
  void ResetBindings();
  /// Waits for the key of `action` (also what a KeyBindingButton's click does).
  void BeginCapture(Action action);
  bool capturing() const { return capturing_; }

  // IGameNotifier (play scenes)
  void GameResumed() override { object().SetActive(false); }
  void GameStopped() override {}
  void GameEnded() override {}

 private:
  struct Control {
    engine::Ref<SettingControl> control;
    Setting setting;
  };
  struct Binding {
    engine::Ref<KeyBindingButton> button;
    Action action;
  };
  void Wire();
  void Refresh();
  void Capture();
  void EndCapture();
  void Say(const std::string& text);

  std::vector<Control> controls_;
  std::vector<Binding> bindings_;
  uint64_t shownRevision_ = 0;
  bool wired_ = false;
  bool capturing_ = false;
  Action captureAction_ = Action::Jump;
  uint64_t captureFrame_ = 0;
};

}  // namespace Korvath
