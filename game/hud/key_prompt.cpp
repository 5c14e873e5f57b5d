/*
 * Start looks up the action name once and remembers the result; Update then rebuilds the text
 * every frame from the last used device and the current bindings, so a rebind or a device change
 * needs no notification.
 */
#include "game/hud/key_prompt.h"

#include "engine/input/input.h"
#include "engine/ui/graphics.h"
#include "game/input/key_bindings.h"
#include "game/menu/game_settings.h"

namespace Korvath {

KORVATH_REGISTER(KeyPrompt) {
  t.Field("format", &KeyPrompt::format)
      .Field("action", &KeyPrompt::action)
      .Field("padKey", &KeyPrompt::padKey)
      .Field("padText", &KeyPrompt::padText);
}

void KeyPrompt::Start() {
  Action a;
  known_ = ActionFromName(action, a);
  if (!known_) ReportError("action: there is no action named \"" + action + "\"; the prompt keeps its text");
  if (!GetComponent<engine::Text>()) ReportError("no Text; the prompt shows nothing");
}

std::string KeyPrompt::Text() const {
  std::string name;
  Action a = Action::Jump;
  // A prompt with neither pad field set falls through to the keyboard name, even while the pad is
  // in use.
  if (engine::InputSystem::Get().lastDevice() == engine::InputDevice::Gamepad && (!padText.empty() || padKey != engine::KeyCode::None)) {
    name = padText.empty() ? engine::KeyLabel(padKey) : padText;
  } else if (ActionFromName(action, a)) {
    name = engine::KeyName(GameSettings::Key(a));
  }
  std::string out = format;
  // The search resumes behind the inserted name, so a name containing "{key}" is not expanded
  // again.
  for (std::size_t at = out.find("{key}"); at != std::string::npos; at = out.find("{key}", at + name.size())) {
    out.replace(at, 5, name);
  }
  return out;
}

void KeyPrompt::Update() {
  if (!known_) return;
  engine::Text* label = GetComponent<engine::Text>();
  if (!label) return;
  std::string text = Text();
  if (label->text != text) label->text = std::move(text);
}

}  // namespace Korvath
