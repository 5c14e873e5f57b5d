#pragma once
// The player's key bindings of the desktop controls: one keyboard key or mouse button for each
// action, the defaults the desktop controls start with, and the rule for a new binding. The
// bindings are kept by GameSettings (game/menu/game_settings.h); the desktop controls and the
// engine's walk axes take them from there.
//
// A binding is refused when the key is not a keyboard key or mouse button (a game controller
// button, None), when the app keeps the key for itself (F3 the frame times, F12 a screenshot), when
// it is an arrow key (the arrows always walk, beside the walk actions' keys), or when another
// action holds it: one key, one action.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/key_code.h"

namespace Korvath {

enum class Action { Forward, Back, Left, Right, Run, Jump, Fire, Reload, Scope, Crouch, Grenade, Use, Brake, Pause, Count };
inline constexpr int kActionCount = static_cast<int>(Action::Count);

struct ActionInfo {
  Action action;
  const char* name;      // the preference key's ending and the settings page's binding name: "jump"
  engine::KeyCode defaultKey;
  const char* text;      // what it does, for log lines: "jump"
  const char* label;     // what the settings page calls it: "跳跃"
};

/// Every action in order, with its default key.
const std::array<ActionInfo, kActionCount>& Actions();
const ActionInfo& InfoOf(Action a);
/// The action named `name` ("jump"); false when there is none.
bool ActionFromName(std::string_view name, Action& out);

class KeyBindings {
 public:
  enum class Result { Bound, NotDesktopKey, KeptByApp, ArrowKey, Taken };

  /// Every action on its default key.
  KeyBindings() { ResetToDefaults(); }

  engine::KeyCode Key(Action a) const { return keys_[static_cast<int>(a)]; }
  /// True when the action's key is not its default.
  bool IsRebound(Action a) const { return Key(a) != InfoOf(a).defaultKey; }
  /// The action on `key`, if any.
  std::optional<Action> Holder(engine::KeyCode key) const;
  /// Why `key` cannot go to `a` (Bound when it can): see the rule above. The key the action has
  /// already is always allowed; `holder` receives the other action when the answer is Taken.
  Result Check(Action a, engine::KeyCode key, Action* holder = nullptr) const;
  /// Binds `key` to `a` when Check allows it; otherwise changes nothing and says why.
  Result Rebind(Action a, engine::KeyCode key, Action* holder = nullptr);
  /// Sets the key without the check (loading what was stored, which the caller checks itself).
  void SetUnchecked(Action a, engine::KeyCode key) { keys_[static_cast<int>(a)] = key; }
  void ResetToDefaults();

  /// One English sentence for a refusal: "F is already bound to use".
  static std::string Describe(Result r, engine::KeyCode key, Action holder);

 private:
  std::array<engine::KeyCode, kActionCount> keys_{};
};

/// The settings page waiting for the key of a new binding. While it waits, and in the frame it got
/// the key, the desktop controls read no keys, so that the key pressed for the binding does not
/// also act in the game.
class KeyCapture {
 public:
  static void Begin();
  static void End();
  static bool Active();
  /// Active, or ended in this frame.
  static bool Blocking();
};

}  // namespace Korvath
