/*
 * Keeps the fixed table of actions, decides whether a key may go to an action, and tracks the
 * capture of a new key. KeyBindings stores one key per action, indexed by the enum value; Rebind
 * writes only after Check answers Bound, while ResetToDefaults copies the table's keys unchecked.
 * KeyCapture works apart from the bindings, on one state shared by the whole process.
 */
#include "game/input/key_bindings.h"

#include "engine/core/runtime.h"
#include "engine/core/services.h"

namespace Korvath {

using engine::KeyCode;

namespace {
struct CaptureState {
  bool active = false;
  // No real frame reaches this number, so Blocking is false until a capture begins.
  uint64_t endFrame = UINT64_MAX;
};
CaptureState& Capture() {
  static CaptureState state;
  return state;
}
const engine::ServiceReset kResetCapture([] { Capture() = CaptureState(); });
}  // namespace

void KeyCapture::Begin() { Capture().active = true; }

void KeyCapture::End() {
  // An End without a Begin must not stamp the frame, or Blocking would hold keys back for a frame
  // without a capture.
  if (!Capture().active) return;
  Capture().active = false;
  Capture().endFrame = engine::Runtime::Get().frameCount();
}

bool KeyCapture::Active() { return Capture().active; }

// With a capture ended in frame 500, this stays true for the rest of frame 500 and turns false in
// frame 501.
bool KeyCapture::Blocking() { return Capture().active || Capture().endFrame == engine::Runtime::Get().frameCount(); }

const std::array<ActionInfo, kActionCount>& Actions() {
  // Row order must match the enum: InfoOf indexes by the action's value without a search, so
  // swapped rows would give an action another one's default key and text.
  static const std::array<ActionInfo, kActionCount> actions{{
      {Action::Forward, "forward", KeyCode::W, "walk forward", "前进"},
      {Action::Back, "back", KeyCode::S, "walk back", "后退"},
      {Action::Left, "left", KeyCode::A, "walk left", "左移"},
      {Action::Right, "right", KeyCode::D, "walk right", "右移"},
      {Action::Run, "run", KeyCode::LeftShift, "run", "奔跑"},
      {Action::Jump, "jump", KeyCode::Space, "jump", "跳跃"},
      {Action::Fire, "fire", KeyCode::Mouse0, "fire", "开火"},
      {Action::Reload, "reload", KeyCode::R, "reload", "换弹"},
      {Action::Scope, "scope", KeyCode::O, "scope", "瞄准镜"},
      {Action::Crouch, "crouch", KeyCode::C, "crouch", "蹲下"},
      {Action::Grenade, "grenade", KeyCode::G, "throw a grenade", "手雷"},
      {Action::Use, "use", KeyCode::F, "get in or out of a car", "上下车"},
      {Action::Brake, "brake", KeyCode::B, "brake", "刹车"},
      {Action::Pause, "pause", KeyCode::Escape, "pause", "暂停"},
  }};
  return actions;
}

const ActionInfo& InfoOf(Action a) { return Actions()[static_cast<std::size_t>(a)]; }

bool ActionFromName(std::string_view name, Action& out) {
  for (const ActionInfo& info : Actions()) {
    if (name == info.name) {
      out = info.action;
      return true;
    }
  }
  return false;
}

std::optional<Action> KeyBindings::Holder(KeyCode key) const {
  for (int i = 0; i < kActionCount; ++i) {
    if (keys_[i] == key) return static_cast<Action>(i);
  }
  return std::nullopt;
}

KeyBindings::Result KeyBindings::Check(Action a, KeyCode key, Action* holder) const {
  if (key == KeyCode::None || engine::IsPadKey(key) || static_cast<int>(key) <= 0 ||
      static_cast<int>(key) >= engine::kKeyCodeCount) {
    return Result::NotDesktopKey;
  }
  // Tested before the app and arrow rules, so a key the action got through SetUnchecked still
  // counts as Bound.
  if (key == Key(a)) return Result::Bound;
  if (key == KeyCode::F3 || key == KeyCode::F12) return Result::KeptByApp;
  if (key == KeyCode::UpArrow || key == KeyCode::DownArrow || key == KeyCode::LeftArrow || key == KeyCode::RightArrow) {
    return Result::ArrowKey;
  }
  // On the defaults, asking F for Jump finds Use here: the answer is Taken and holder becomes Use.
  // Other answers leave holder untouched.
  if (const std::optional<Action> other = Holder(key); other && *other != a) {
    if (holder) *holder = *other;
    return Result::Taken;
  }
  return Result::Bound;
}

KeyBindings::Result KeyBindings::Rebind(Action a, KeyCode key, Action* holder) {
  const Result r = Check(a, key, holder);
  if (r == Result::Bound) keys_[static_cast<int>(a)] = key;
  return r;
}

void KeyBindings::ResetToDefaults() {
  for (const ActionInfo& info : Actions()) keys_[static_cast<int>(info.action)] = info.defaultKey;
}

std::string KeyBindings::Describe(Result r, KeyCode key, Action holder) {
  const std::string name = engine::KeyName(key);
  switch (r) {
    case Result::Bound:
      return name + " is bound";
    case Result::NotDesktopKey:
      return name + " is not a keyboard key or mouse button";
    case Result::KeptByApp:
      return name + " is kept by the app (F3 frame times, F12 screenshot)";
    case Result::ArrowKey:
      return name + " is an arrow key, which always walks";
    case Result::Taken:
      // The table's text is used, not its name: for Use the sentence ends in "get in or out of a
      // car".
      return name + " is already bound to " + InfoOf(holder).text;
  }
  return name;
}

}  // namespace Korvath
