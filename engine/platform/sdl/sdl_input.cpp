/*
 * Turns SDL events into engine input events and remembers what is held, so that presses and
 * releases reach the engine in pairs. Translate is the way in: it sorts an event by type, hands
 * keys and controllers to the private helpers, handles mouse and fingers itself, and appends the
 * results to the caller's list. The held sets and finger maps decide whether a press or release is
 * news, and ReleaseAll empties them when focus is lost. Positions depend on the sizes given to
 * SetSizes, so the app must call it again with the real drawable size after a Resized result.
 */
#include "engine/platform/sdl/sdl_input.h"

#include <algorithm>
#include <string>

#include "engine/platform/log.h"

namespace engine::sdl {
namespace {

// The range tests rely on SDL's codes and the engine's KeyCode values running in the same order:
// SDLK_c is 2 past SDLK_a, so it becomes KeyCode::A + 2. Reordering those KeyCode values would
// break this without a compile error.
KeyCode KeyFromKeycode(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
  // SDL places keypad 0 after keypad 9, so the range starts at 1 and the switch below handles 0.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (sym - SDLK_KP_1));
  }
  switch (sym) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_MINUS: return KeyCode::Minus;
    case SDLK_EQUALS: return KeyCode::Equals;
    case SDLK_COMMA: return KeyCode::Comma;
    case SDLK_PERIOD: return KeyCode::Period;
    case SDLK_SLASH: return KeyCode::Slash;
    case SDLK_BACKSLASH: return KeyCode::Backslash;
    case SDLK_SEMICOLON: return KeyCode::Semicolon;
    case SDLK_QUOTE: return KeyCode::Quote;
    case SDLK_LEFTBRACKET: return KeyCode::LeftBracket;
    case SDLK_RIGHTBRACKET: return KeyCode::RightBracket;
    case SDLK_BACKQUOTE: return KeyCode::BackQuote;
    // None is not final here: KeyFromSdl then tries the key's place on the keyboard.
    default: return KeyCode::None;
  }
}

/// Letters and digits by their place on a US keyboard, for layouts whose labels the engine has
/// no key for (a Cyrillic or Greek layout gives no Latin keycode).
KeyCode KeyFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
  }
  // Scancodes run 1 to 9 and then 0, unlike the keycodes, so the offset counts from Alpha1 (the 4
  // key gives Alpha1 + 3) and 0 has its own test.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
  }
  if (sc == SDL_SCANCODE_0) return KeyCode::Alpha0;
  return KeyCode::None;
}

InputEvent MakeEvent(InputEvent::Kind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

// A button without an engine key gives None; Translate then sends no key for it, though the event
// still marks the controller as connected.
KeyCode PadButtonKey(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return KeyCode::PadSouth;
    case SDL_CONTROLLER_BUTTON_B: return KeyCode::PadEast;
    case SDL_CONTROLLER_BUTTON_X: return KeyCode::PadWest;
    case SDL_CONTROLLER_BUTTON_Y: return KeyCode::PadNorth;
    case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::PadBack;
    case SDL_CONTROLLER_BUTTON_START: return KeyCode::PadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return KeyCode::PadLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return KeyCode::PadRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyCode::PadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyCode::PadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::PadDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::PadDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::PadDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::PadDpadRight;
    default: return KeyCode::None;
  }
}

/// A trigger counts as pressed past this share of its travel and as let go below the lower one,
/// so a trigger resting near the threshold does not flicker.
constexpr float kTriggerPress = 0.5f;
constexpr float kTriggerRelease = 0.4f;

// SDL counts middle as 2 and right as 3, while the engine has right as 1 and middle as 2, so the
// number cannot just be lowered by one. Other buttons give -1, which makes Translate drop the
// event.
int MouseButtonNumber(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

// The label wins, so on a French keyboard the key labelled A gives KeyCode::A although it sits
// where a US keyboard has Q.
KeyCode KeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode) {
  KeyCode k = KeyFromKeycode(sym);
  return k != KeyCode::None ? k : KeyFromScancode(scancode);
}

// Sizes are kept at 1 or more because the window size is a divisor in the scale factors; a window
// reported as 0 wide would otherwise divide by zero.
void EventTranslator::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowWidth_ = std::max(1, windowWidth);
  windowHeight_ = std::max(1, windowHeight);
  pixelWidth_ = std::max(1, pixelWidth);
  pixelHeight_ = std::max(1, pixelHeight);
}

// The half is added before scaling, so it is half a window unit. With a 1280x720 window and a
// 2560x1440 drawable, the point (0, 0) becomes (0.5 * 2, 719.5 * 2) = (1, 1439).
Vec2 EventTranslator::WindowToScreen(float x, float y) const {
  const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
  const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
  return {(x + 0.5f) * sx, (static_cast<float>(windowHeight_) - y - 0.5f) * sy};
}

// Finger coordinates are fractions of the window, so no half pixel is added and the window size
// plays no part: (0.25, 0.25) on 1280x720 pixels gives (320, 540).
Vec2 EventTranslator::FingerToScreen(float x, float y) const {
  return {x * static_cast<float>(pixelWidth_), (1.0f - y) * static_cast<float>(pixelHeight_)};
}

// Searches fingerPositions_, not fingers_, because the mouse's finger in touch mode is listed only
// there. With ids 0 and 2 down it returns 1. The id is not reserved until the caller stores a
// position under it.
int EventTranslator::FreeFingerId() const {
  int id = 0;
  while (fingerPositions_.count(id)) ++id;
  return id;
}

void EventTranslator::Key(const SDL_KeyboardEvent& k, bool down, std::vector<InputEvent>& out) {
  if (k.repeat) return;  // the engine counts presses, not the keyboard's auto-repeat
  const KeyCode key = KeyFromSdl(k.keysym.sym, k.keysym.scancode);
  if (key == KeyCode::None) return;
  if (down) {
    // The insert both records the key and tells whether it was already held, so a second down
    // without an up between them sends nothing.
    if (!heldKeys_.insert(key).second) return;
  } else if (!heldKeys_.erase(key)) {
    return;  // its press went elsewhere (before the window had focus)
  }
  InputEvent e = MakeEvent(down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp);
  e.key = key;
  out.push_back(std::move(e));
}

EventTranslator::WindowAction EventTranslator::Translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
  switch (ev.type) {
    case SDL_QUIT:
      return WindowAction::Quit;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // Keep the pixel scale of the old size until the app tells the new drawable size.
          const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
          const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
          // Adding 0.5 before the cast rounds to the nearest pixel. At scale 2, a window resized
          // to 1600 wide is taken as 3200 pixels wide for now.
          SetSizes(ev.window.data1, ev.window.data2, static_cast<int>(ev.window.data1 * sx + 0.5f),
                   static_cast<int>(ev.window.data2 * sy + 0.5f));
          return WindowAction::Resized;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
          ReleaseAll(out);
          return WindowAction::None;
        case SDL_WINDOWEVENT_CLOSE:
          return WindowAction::Quit;
        default:
          return WindowAction::None;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(ev.key, ev.type == SDL_KEYDOWN, out);
      return WindowAction::None;
    case SDL_MOUSEMOTION: {
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return WindowAction::None;
      const Vec2 p = WindowToScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
      // While locked, the movement is scaled to pixels with y flipped: a yrel of -5 at scale 2
      // becomes +10. mousePosition_ stays as it was, so the pointer remains where MouseWarped put
      // it.
      if (relative_) {
        const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
        const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
        InputEvent e = MakeEvent(InputEvent::Kind::MouseDelta);
        e.point = {static_cast<float>(ev.motion.xrel) * sx, -static_cast<float>(ev.motion.yrel) * sy};
        out.push_back(std::move(e));
      } else {
        InputEvent e = MakeEvent(InputEvent::Kind::MouseMove);
        e.point = p;
        out.push_back(std::move(e));
        mousePosition_ = p;
      }
      // In touch mode a drag sends TouchMove on top of the MouseMove above. The stored position is
      // kept up to date because ReleaseAll lifts the finger there.
      if (mouseFinger_ >= 0 && !relative_) {
        InputEvent t = MakeEvent(InputEvent::Kind::TouchMove);
        t.id = mouseFinger_;
        t.point = p;
        fingerPositions_[mouseFinger_] = p;
        out.push_back(std::move(t));
      }
      return WindowAction::None;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) return WindowAction::None;
      const int button = MouseButtonNumber(ev.button.button);
      if (button < 0) return WindowAction::None;
      const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      // A locked cursor has no meaningful window position, so the last known one is used.
      const Vec2 p = relative_ ? mousePosition_
                               : WindowToScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      if (!relative_ && p != mousePosition_) {
        // The press happens where the button is; tell the position first so the UI hits the right spot.
        InputEvent move = MakeEvent(InputEvent::Kind::MouseMove);
        move.point = p;
        out.push_back(std::move(move));
        mousePosition_ = p;
      }
      // In touch mode the left button ends here and never enters heldButtons_; mouseFinger_ serves
      // as its held state, with -1 for up. A second down, or an up without a finger, sends
      // nothing.
      if (touchMode_ && button == 0) {
        if (down && mouseFinger_ < 0) {
          mouseFinger_ = FreeFingerId();
          fingerPositions_[mouseFinger_] = p;
          InputEvent t = MakeEvent(InputEvent::Kind::TouchDown);
          t.id = mouseFinger_;
          t.point = p;
          out.push_back(std::move(t));
        } else if (!down && mouseFinger_ >= 0) {
          InputEvent t = MakeEvent(InputEvent::Kind::TouchUp);
          t.id = mouseFinger_;
          t.point = p;
          out.push_back(std::move(t));
          fingerPositions_.erase(mouseFinger_);
          mouseFinger_ = -1;
        }
        return WindowAction::None;
      }
      // Insert and erase update the set and report whether anything changed, so a repeated down or
      // an up whose press was not seen stops here.
      if (down ? !heldButtons_.insert(button).second : !heldButtons_.erase(button)) return WindowAction::None;
      InputEvent e = MakeEvent(down ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp);
      e.id = button;
      out.push_back(std::move(e));
      return WindowAction::None;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The touch device is part of the key, so equal finger ids on two devices remain two
      // fingers.
      const auto key = std::make_pair(ev.tfinger.touchId, ev.tfinger.fingerId);
      const Vec2 p = FingerToScreen(ev.tfinger.x, ev.tfinger.y);
      auto it = fingers_.find(key);
      if (ev.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) return WindowAction::None;  // already down
        const int id = FreeFingerId();
        fingers_[key] = id;
        fingerPositions_[id] = p;
        InputEvent t = MakeEvent(InputEvent::Kind::TouchDown);
        t.id = id;
        t.point = p;
        out.push_back(std::move(t));
        return WindowAction::None;
      }
      if (it == fingers_.end()) return WindowAction::None;  // its down went elsewhere
      InputEvent t = MakeEvent(ev.type == SDL_FINGERUP ? InputEvent::Kind::TouchUp : InputEvent::Kind::TouchMove);
      t.id = it->second;
      t.point = p;
      out.push_back(std::move(t));
      if (ev.type == SDL_FINGERUP) {
        // The position goes first, because erasing from fingers_ ends the iterator that holds the
        // id.
        fingerPositions_.erase(it->second);
        fingers_.erase(it);
      } else {
        fingerPositions_[it->second] = p;
      }
      return WindowAction::None;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // For this event SDL's `which` is a device index, while in the removal, button and axis
      // events it is the instance id. PadAdded converts between them.
      PadAdded(ev.cdevice.which, out);
      return WindowAction::None;
    case SDL_CONTROLLERDEVICEREMOVED:
      PadRemoved(ev.cdevice.which, out);
      return WindowAction::None;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // Comes before the button itself so that PadConnected is down before the first button of a
      // new controller.
      PadSeen(ev.cbutton.which, out);
      const KeyCode key = PadButtonKey(ev.cbutton.button);
      if (key != KeyCode::None) PadKey(key, ev.type == SDL_CONTROLLERBUTTONDOWN, out);
      return WindowAction::None;
    }
    case SDL_CONTROLLERAXISMOTION:
      PadSeen(ev.caxis.which, out);
      PadAxis(ev.caxis.which, ev.caxis.axis, ev.caxis.value, out);
      return WindowAction::None;
    default:
      return WindowAction::None;
  }
}

// Closing needs SDL's controller subsystem still running, and Window's destructor stops it, so the
// translator must be destroyed before the window.
EventTranslator::~EventTranslator() {
  for (const auto& [id, pad] : openPads_) {
    if (pad) SDL_GameControllerClose(pad);
  }
}

void EventTranslator::PadAdded(int deviceIndex, std::vector<InputEvent>& out) {
  if (!SDL_IsGameController(deviceIndex)) {
    if (unknownDevices_.insert(deviceIndex).second) {
      const char* name = SDL_JoystickNameForIndex(deviceIndex);
      log::Error(std::string("EventTranslator: the joystick \"") + (name ? name : "unnamed") +
                 "\" has no game controller mapping; it is ignored (keyboard, mouse and other controllers work).");
    }
    return;
  }
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    log::Error(std::string("EventTranslator: cannot open game controller ") + std::to_string(deviceIndex) + ": " +
               SDL_GetError());
    return;
  }
  // The instance id stays with a controller while it is connected, whereas device indices shift as
  // others come and go, so the maps use the id.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  // SDL counts opens of the same controller, so this close only takes back the second open and the
  // handle already stored stays valid.
  if (openPads_.count(id)) {
    SDL_GameControllerClose(pad);  // SDL reports a controller present at start-up twice
  } else {
    openPads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    log::Info(std::string("EventTranslator: game controller \"") + (name ? name : "unnamed") + "\" connected.");
  }
  PadSeen(id, out);
}

// Sends PadConnected for the first controller only: a known one fails the insert, and a second one
// makes the size 2. Button and axis events call this too, so a controller counts even when
// PadAdded did not open it.
void EventTranslator::PadSeen(SDL_JoystickID pad, std::vector<InputEvent>& out) {
  if (!pads_.insert(pad).second || pads_.size() > 1) return;
  InputEvent e = MakeEvent(InputEvent::Kind::KeyDown);
  e.key = KeyCode::PadConnected;
  out.push_back(std::move(e));
}

void EventTranslator::PadRemoved(SDL_JoystickID pad, std::vector<InputEvent>& out) {
  if (auto it = openPads_.find(pad); it != openPads_.end()) {
    if (it->second) SDL_GameControllerClose(it->second);
    openPads_.erase(it);
  }
  // Goes on only when the removed controller was known and was the last; otherwise PadConnected
  // stays down.
  if (!pads_.erase(pad) || !pads_.empty()) return;
  log::Info("EventTranslator: the game controller was unplugged.");
  for (KeyCode k : heldPadKeys_) {
    InputEvent e = MakeEvent(InputEvent::Kind::KeyUp);
    e.key = k;
    out.push_back(std::move(e));
  }
  heldPadKeys_.clear();
  // No more axis events will come from the controller, so a stick held over when it was unplugged
  // would keep its value without these zeros.
  for (const char* axis : {kPadLeftX, kPadLeftY, kPadRightX, kPadRightY, kPadLeftTrigger, kPadRightTrigger}) {
    InputEvent e = MakeEvent(InputEvent::Kind::Axis);
    e.axis = axis;
    e.value = 0;
    out.push_back(std::move(e));
  }
  // PadConnected is never in heldPadKeys_, so the loop above does not release it. It goes last,
  // mirroring its place before the first button.
  InputEvent e = MakeEvent(InputEvent::Kind::KeyUp);
  e.key = KeyCode::PadConnected;
  out.push_back(std::move(e));
}

// One held set serves all controllers, so a button already held on one sends no second KeyDown
// when pressed on another.
void EventTranslator::PadKey(KeyCode key, bool down, std::vector<InputEvent>& out) {
  if (down ? !heldPadKeys_.insert(key).second : !heldPadKeys_.erase(key)) return;
  InputEvent e = MakeEvent(down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp);
  e.key = key;
  out.push_back(std::move(e));
}

void EventTranslator::PadAxis(SDL_JoystickID, Uint8 axis, Sint16 raw, std::vector<InputEvent>& out) {
  // SDL gives -32768..32767 with y down; the engine's sticks are -1..1 with y up.
  const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
  // The clamp above is for -32768, which divided by 32767 falls just below -1. On a y axis the
  // sign then flips: a raw -16384 becomes about +0.5.
  InputEvent e = MakeEvent(InputEvent::Kind::Axis);
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: e.axis = kPadLeftX; e.value = v; break;
    case SDL_CONTROLLER_AXIS_LEFTY: e.axis = kPadLeftY; e.value = -v; break;
    case SDL_CONTROLLER_AXIS_RIGHTX: e.axis = kPadRightX; e.value = v; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: e.axis = kPadRightY; e.value = -v; break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
      const bool left = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
      e.axis = left ? kPadLeftTrigger : kPadRightTrigger;
      e.value = std::max(0.0f, v);
      const KeyCode key = left ? KeyCode::PadLeftTrigger : KeyCode::PadRightTrigger;
      const bool held = heldPadKeys_.count(key) > 0;
      // `held` was read before either test, so at most one of them acts. For a trigger going 0.3,
      // 0.5, 0.45, 0.39, the key goes down at 0.5, stays down at 0.45 and comes up at 0.39. The
      // key event is queued before the Axis event.
      if (!held && e.value >= kTriggerPress) PadKey(key, true, out);
      if (held && e.value < kTriggerRelease) PadKey(key, false, out);
      break;
    }
    // An axis the engine has no name for leaves without queuing the half-filled event.
    default: return;
  }
  out.push_back(std::move(e));
}

void EventTranslator::MouseWarped(Vec2 p, std::vector<InputEvent>& out) {
  InputEvent move = MakeEvent(InputEvent::Kind::MouseMove);
  move.point = p;
  out.push_back(std::move(move));
  // MouseMove counts the jump as movement; this takes it back out of "Mouse X" / "Mouse Y".
  InputEvent back = MakeEvent(InputEvent::Kind::MouseDelta);
  // Needs the old mousePosition_, so that is updated last. For a jump from (100, 100) to (640,
  // 360), the move counts as (540, 260) and this adds (-540, -260), leaving zero.
  back.point = mousePosition_ - p;
  out.push_back(std::move(back));
  mousePosition_ = p;
}

// Clearing the sets also silences the real releases that may arrive later, since they find nothing
// to erase. No Axis events are sent and PadConnected stays down, because the controller is still
// plugged in.
void EventTranslator::ReleaseAll(std::vector<InputEvent>& out) {
  for (KeyCode k : heldKeys_) {
    InputEvent e = MakeEvent(InputEvent::Kind::KeyUp);
    e.key = k;
    out.push_back(std::move(e));
  }
  heldKeys_.clear();
  for (KeyCode k : heldPadKeys_) {
    InputEvent e = MakeEvent(InputEvent::Kind::KeyUp);
    e.key = k;
    out.push_back(std::move(e));
  }
  heldPadKeys_.clear();
  for (int b : heldButtons_) {
    InputEvent e = MakeEvent(InputEvent::Kind::MouseUp);
    e.id = b;
    out.push_back(std::move(e));
  }
  heldButtons_.clear();
  // Covers real fingers and the mouse's finger alike, lifting them where they were last seen.
  for (const auto& [id, position] : fingerPositions_) {
    InputEvent e = MakeEvent(InputEvent::Kind::TouchUp);
    e.id = id;
    e.point = position;
    out.push_back(std::move(e));
  }
  // These three describe the same fingers and must be reset together; a leftover entry in fingers_
  // would make that finger's next down look like a repeat and be dropped.
  fingerPositions_.clear();
  fingers_.clear();
  mouseFinger_ = -1;
}

}  // namespace engine::sdl
