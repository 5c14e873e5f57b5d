#include "engine/platform/sdl/sdl_input.h"

#include <algorithm>

namespace engine::sdl {
namespace {

KeyCode KeyFromKeycode(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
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
    default: return KeyCode::None;
  }
}

/// Letters and digits by their place on a US keyboard, for layouts whose labels the engine has
/// no key for (a Cyrillic or Greek layout gives no Latin keycode).
KeyCode KeyFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
  }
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

int MouseButtonNumber(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

KeyCode KeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode) {
  KeyCode k = KeyFromKeycode(sym);
  return k != KeyCode::None ? k : KeyFromScancode(scancode);
}

void EventTranslator::SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  windowWidth_ = std::max(1, windowWidth);
  windowHeight_ = std::max(1, windowHeight);
  pixelWidth_ = std::max(1, pixelWidth);
  pixelHeight_ = std::max(1, pixelHeight);
}

Vec2 EventTranslator::WindowToScreen(float x, float y) const {
  const float sx = static_cast<float>(pixelWidth_) / static_cast<float>(windowWidth_);
  const float sy = static_cast<float>(pixelHeight_) / static_cast<float>(windowHeight_);
  return {(x + 0.5f) * sx, (static_cast<float>(windowHeight_) - y - 0.5f) * sy};
}

Vec2 EventTranslator::FingerToScreen(float x, float y) const {
  return {x * static_cast<float>(pixelWidth_), (1.0f - y) * static_cast<float>(pixelHeight_)};
}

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
      const Vec2 p = relative_ ? mousePosition_
                               : WindowToScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      if (!relative_ && p != mousePosition_) {
        // The press happens where the button is; tell the position first so the UI hits the right spot.
        InputEvent move = MakeEvent(InputEvent::Kind::MouseMove);
        move.point = p;
        out.push_back(std::move(move));
        mousePosition_ = p;
      }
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
      if (down ? !heldButtons_.insert(button).second : !heldButtons_.erase(button)) return WindowAction::None;
      InputEvent e = MakeEvent(down ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp);
      e.id = button;
      out.push_back(std::move(e));
      return WindowAction::None;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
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
        fingerPositions_.erase(it->second);
        fingers_.erase(it);
      } else {
        fingerPositions_[it->second] = p;
      }
      return WindowAction::None;
    }
    default:
      return WindowAction::None;
  }
}

void EventTranslator::MouseWarped(Vec2 p, std::vector<InputEvent>& out) {
  InputEvent move = MakeEvent(InputEvent::Kind::MouseMove);
  move.point = p;
  out.push_back(std::move(move));
  // MouseMove counts the jump as movement; this takes it back out of "Mouse X" / "Mouse Y".
  InputEvent back = MakeEvent(InputEvent::Kind::MouseDelta);
  back.point = mousePosition_ - p;
  out.push_back(std::move(back));
  mousePosition_ = p;
}

void EventTranslator::ReleaseAll(std::vector<InputEvent>& out) {
  for (KeyCode k : heldKeys_) {
    InputEvent e = MakeEvent(InputEvent::Kind::KeyUp);
    e.key = k;
    out.push_back(std::move(e));
  }
  heldKeys_.clear();
  for (int b : heldButtons_) {
    InputEvent e = MakeEvent(InputEvent::Kind::MouseUp);
    e.id = b;
    out.push_back(std::move(e));
  }
  heldButtons_.clear();
  for (const auto& [id, position] : fingerPositions_) {
    InputEvent e = MakeEvent(InputEvent::Kind::TouchUp);
    e.id = id;
    e.point = position;
    out.push_back(std::move(e));
  }
  fingerPositions_.clear();
  fingers_.clear();
  mouseFinger_ = -1;
}

}  // namespace engine::sdl
