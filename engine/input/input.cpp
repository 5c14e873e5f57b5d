/*
 * Turns queued device events into per-frame input state. Feeding calls only append to a queue;
 * PollInput then clears the one-frame flags, lets the backend add its events, applies the queue in
 * order, publishes the touches and finally advances the axes, which need the finished mouse delta.
 * Keys and mouse buttons share one set of held, down and up arrays, while pointer events are
 * collected alongside for the UI. Pushing an event changes nothing the getters return until the
 * next PollInput.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/log.h"
#include "engine/core/runtime_internal.h"

namespace engine {
namespace {

InputSystem*& CurrentInput() {
  static InputSystem* current = nullptr;
  return current;
}

const SystemRegistrar kInputSystem([] { return std::make_unique<InputSystem>(); });

std::vector<AxisSettings> DefaultAxes() {
  std::vector<AxisSettings> axes(4);
  axes[0].name = "Horizontal";
  axes[0].positive = KeyCode::D;
  axes[0].negative = KeyCode::A;
  axes[0].altPositive = KeyCode::RightArrow;
  axes[0].altNegative = KeyCode::LeftArrow;
  axes[1].name = "Vertical";
  axes[1].positive = KeyCode::W;
  axes[1].negative = KeyCode::S;
  axes[1].altPositive = KeyCode::UpArrow;
  axes[1].altNegative = KeyCode::DownArrow;
  axes[2].name = "Mouse X";
  axes[2].source = AxisSettings::Source::MouseX;
  axes[3].name = "Mouse Y";
  axes[3].source = AxisSettings::Source::MouseY;
  // The game controller's sticks and triggers: analogue only, without key smoothing (the game
  // applies their dead zones).
  for (const char* pad : {kPadLeftX, kPadLeftY, kPadRightX, kPadRightY, kPadLeftTrigger, kPadRightTrigger}) {
    // The source stays Keys with every key None, which GetKey reads as not held, so the raw and
    // smoothed values rest at 0 and only the analogue value shows.
    AxisSettings a;
    a.name = pad;
    a.dead = 0;
    axes.push_back(a);
  }
  return axes;
}

// On a tie `a` wins: keys at 1 against a stick at -1 give 1, while 0.5 against -0.8 gives -0.8.
float LargerMagnitude(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

}  // namespace

InputSystem::InputSystem() : axes_(DefaultAxes()) { CurrentInput() = this; }

InputSystem::~InputSystem() {
  // A newer instance may already have taken the pointer; clearing it then would cut off the live
  // one.
  if (CurrentInput() == this) CurrentInput() = nullptr;
}

InputSystem& InputSystem::Get() {
  if (!CurrentInput()) Runtime::Get();  // creates the systems
  if (!CurrentInput()) {
    // Only possible if the system was never registered; keep a private instance so reads work.
    static InputSystem fallback;
    // Its constructor made it the current instance, so later calls return it through the last line
    // until another InputSystem is built.
    return fallback;
  }
  return *CurrentInput();
}

// ---- feeding ------------------------------------------------------------------------------------

// Each feeding call queues one event; the frame applies them in order.
void InputSystem::KeyDown(KeyCode key) { Push({.kind = InputEvent::Kind::KeyDown, .key = key}); }
void InputSystem::KeyUp(KeyCode key) { Push({.kind = InputEvent::Kind::KeyUp, .key = key}); }
void InputSystem::MouseMove(Vec2 position) { Push({.kind = InputEvent::Kind::MouseMove, .point = position}); }
void InputSystem::MouseDelta(Vec2 delta) { Push({.kind = InputEvent::Kind::MouseDelta, .point = delta}); }
void InputSystem::MouseButtonDown(int button) { Push({.kind = InputEvent::Kind::MouseDown, .id = button}); }
void InputSystem::MouseButtonUp(int button) { Push({.kind = InputEvent::Kind::MouseUp, .id = button}); }

void InputSystem::TouchDown(int fingerId, Vec2 position) {
  Push({.kind = InputEvent::Kind::TouchDown, .id = fingerId, .point = position});
}
void InputSystem::TouchMove(int fingerId, Vec2 position) {
  Push({.kind = InputEvent::Kind::TouchMove, .id = fingerId, .point = position});
}
void InputSystem::TouchUp(int fingerId, Vec2 position) {
  Push({.kind = InputEvent::Kind::TouchUp, .id = fingerId, .point = position});
}

void InputSystem::SetAxisInput(std::string_view axis, float value) {
  Push({.kind = InputEvent::Kind::Axis, .axis = std::string(axis), .value = value});
}

// ---- the frame ----------------------------------------------------------------------------------

void InputSystem::PollInput(float) {
  // Must come first: it wipes last frame's down, up, delta and pointer records before this frame's
  // events fill them.
  BeginFrame();
  if (backend_) {
    RuntimeInternal::Guard(std::string("InputBackend"), [this] { backend_->Poll(*this); });
  }
  // Events pushed while applying (none today) wait for the next frame.
  std::vector<InputEvent> events;
  // The loop walks a local vector, so a Push from the observer cannot invalidate its iterators.
  events.swap(queue_);
  for (const InputEvent& e : events) {
    if (observer_) observer_(e);
    Apply(e);
  }
  touches_.clear();
  for (const TouchState& t : touchStates_) touches_.push_back(t.touch);
  UpdateAxes(Runtime::Get().unscaledFrameTime());
}

void InputSystem::BeginFrame() {
  down_.fill(false);
  up_.fill(false);
  mouseDelta_ = {};
  pointers_.clear();
  // Fingers that ended last frame are gone; the rest stand still until they move.
  touchStates_.erase(std::remove_if(touchStates_.begin(), touchStates_.end(),
                                    [](const TouchState& t) {
                                      return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
                                    }),
                     touchStates_.end());
  for (TouchState& t : touchStates_) {
    t.touch.deltaPosition = {};
    // The erase above has to run first. A finger that went down and up in frame 1 reads Began
    // there, becomes Ended here in frame 2, and is erased in frame 3.
    t.touch.phase = t.endPending ? TouchPhase::Ended : TouchPhase::Stationary;
    t.endPending = false;
  }
}

InputSystem::TouchState* InputSystem::FindTouch(int fingerId) {
  for (TouchState& t : touchStates_) {
    // Ended or ending fingers are skipped, so a finger id can go down again in the frame it went
    // up; the list then holds two entries with that id.
    if (t.touch.fingerId == fingerId && t.touch.phase != TouchPhase::Ended && !t.endPending) return &t;
  }
  return nullptr;
}

namespace {

/// Farthest a pointer position may lie from the origin, and most a mouse may move in one frame
/// (pixels). Far beyond any screen; they keep a hostile or broken device (a delta of 3e38) from
/// turning the camera and the player into infinities and NaN.
constexpr float kMaxPointerCoordinate = 1e6f;
constexpr float kMaxMouseDeltaPerFrame = 1e4f;

/// `v` with each coordinate clamped to ±limit; a coordinate that is not finite reads 0.
Vec2 FiniteClamped(Vec2 v, float limit) {
  // Infinity reads 0 too, not the limit: with limit 1e6, (inf, 2e6) becomes (0, 1e6).
  const auto one = [limit](float c) { return std::isfinite(c) ? Clamp(c, -limit, limit) : 0.0f; };
  return {one(v.x), one(v.y)};
}

}  // namespace

void InputSystem::Apply(const InputEvent& raw) {
  using Kind = InputEvent::Kind;
  InputEvent e = raw;
  // The device the player used last: the controller's keys and axes, or anything else. A controller
  // plugged in or out is not a use of it.
  if (e.kind == Kind::Axis) {
    if (e.axis.starts_with("Pad ")) {
      if (std::fabs(e.value) > kPadActivity) lastDevice_ = InputDevice::Gamepad;
    } else {
      lastDevice_ = InputDevice::KeyboardMouse;
    }
  } else if (e.kind == Kind::KeyDown) {
    if (e.key != KeyCode::PadConnected) lastDevice_ = IsPadKey(e.key) ? InputDevice::Gamepad : InputDevice::KeyboardMouse;
  } else if (e.kind != Kind::KeyUp && e.kind != Kind::MouseMove) {
    // Mouse buttons, relative movement and touches land here; a KeyUp or an absolute MouseMove
    // leaves the last device as it was.
    lastDevice_ = InputDevice::KeyboardMouse;
  }
  e.point = FiniteClamped(raw.point, e.kind == Kind::MouseDelta ? kMaxMouseDeltaPerFrame : kMaxPointerCoordinate);
  switch (e.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp: {
      int i = Index(e.key);
      if (i < 0) return;
      // Repeated KeyDown events for a held key do nothing, so down_ marks the real press only. A
      // press and release in one frame leave down_ and up_ both true and held_ false.
      if (e.kind == Kind::KeyDown && !held_[i]) {
        held_[i] = true;
        down_[i] = true;
      } else if (e.kind == Kind::KeyUp && held_[i]) {
        held_[i] = false;
        up_[i] = true;
      }
      return;
    }
    case Kind::MouseMove:
      // Until the pointer is first seen its position is unknown: a window that opens under the
      // pointer would otherwise take the way from the corner as a sweep of the view.
      if (mousePositionKnown_) mouseDelta_ = FiniteClamped(mouseDelta_ + (e.point - mousePosition_), kMaxMouseDeltaPerFrame);
      mousePositionKnown_ = true;
      mousePosition_ = e.point;
      // Without the left button held, movement updates the position but makes no pointer event.
      if (GetMouseButton(0)) pointers_.push_back({PointerInput::Kind::Move, -1, mousePosition_});
      return;
    case Kind::MouseDelta:
      mouseDelta_ = FiniteClamped(mouseDelta_ + e.point, kMaxMouseDeltaPerFrame);
      return;
    case Kind::MouseDown:
    case Kind::MouseUp: {
      if (e.id < 0 || e.id > 2) {
        log::Error("InputSystem: there is no mouse button " + std::to_string(e.id) + "; the event is ignored.");
        return;
      }
      // Read before Apply changes it; the comparison below then queues a pointer Down or Up only
      // on a real change, not for a repeated press.
      bool wasHeld = GetMouseButton(e.id);
      // The button is replayed as its Mouse0 to Mouse2 key, so GetKey and GetMouseButton share one
      // state. The nested call goes straight to Apply, so the observer sees only the mouse event.
      InputEvent key;
      key.kind = e.kind == Kind::MouseDown ? Kind::KeyDown : Kind::KeyUp;
      key.key = MouseButtonKey(e.id);
      Apply(key);
      if (e.id == 0 && wasHeld != GetMouseButton(0)) {
        pointers_.push_back({e.kind == Kind::MouseDown ? PointerInput::Kind::Down : PointerInput::Kind::Up, -1,
                             mousePosition_});
      }
      return;
    }
    case Kind::TouchDown: {
      if (e.id < 0) {
        log::Error("InputSystem: finger ids are 0 or more, not " + std::to_string(e.id) + "; the touch is ignored.");
        return;
      }
      if (FindTouch(e.id)) {
        log::Error("InputSystem: finger " + std::to_string(e.id) + " went down while already down; ignored.");
        return;
      }
      TouchState t;
      t.touch.fingerId = e.id;
      t.touch.position = e.point;
      t.touch.phase = TouchPhase::Began;
      touchStates_.push_back(t);
      pointers_.push_back({PointerInput::Kind::Down, e.id, e.point});
      return;
    }
    case Kind::TouchMove: {
      TouchState* t = FindTouch(e.id);
      if (!t) {
        log::Error("InputSystem: finger " + std::to_string(e.id) + " moved without being down; ignored.");
        return;
      }
      t->touch.deltaPosition += e.point - t->touch.position;
      t->touch.position = e.point;
      // A finger that lands and moves in one frame still reads Began, so its start is not lost.
      if (t->touch.phase != TouchPhase::Began) t->touch.phase = TouchPhase::Moved;
      pointers_.push_back({PointerInput::Kind::Move, e.id, e.point});
      return;
    }
    case Kind::TouchUp: {
      TouchState* t = FindTouch(e.id);
      if (!t) {
        log::Error("InputSystem: finger " + std::to_string(e.id) + " went up without being down; ignored.");
        return;
      }
      t->touch.deltaPosition += e.point - t->touch.position;
      t->touch.position = e.point;
      if (t->touch.phase == TouchPhase::Began) {
        t->endPending = true;  // the Began frame is still reported; Ended follows next frame
      } else {
        t->touch.phase = TouchPhase::Ended;
      }
      // The UI gets Up in this frame even when the touch's Ended phase is held back to the next.
      pointers_.push_back({PointerInput::Kind::Up, e.id, e.point});
      return;
    }
    case Kind::Axis: {
      int a = FindAxis(e.axis);
      if (a < 0) {
        log::Error("InputSystem: there is no axis named \"" + e.axis + "\"; the value is ignored.");
        return;
      }
      // 1.7 becomes 1 and NaN becomes 0. The stored result stays until the next event for this
      // axis, as UpdateAxes does not write it.
      float v = std::isfinite(e.value) ? Clamp(e.value, -1.0f, 1.0f) : 0.0f;
      axisState_.resize(axes_.size());  // axes may be added before the first frame's update
      axisState_[a].analogue = std::fabs(v) < axes_[a].dead ? 0.0f : v;
      return;
    }
  }
}

void InputSystem::UpdateAxes(float dt) {
  // State pairs with settings by index: added axes start at 0, but removing or reordering entries
  // would hand one axis another's state.
  axisState_.resize(axes_.size());
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    const AxisSettings& s = axes_[i];
    AxisState& st = axisState_[i];
    switch (s.source) {
      case AxisSettings::Source::MouseX:
        st.raw = st.smoothed = mouseDelta_.x * s.mouseScale;
        break;
      case AxisSettings::Source::MouseY:
        st.raw = st.smoothed = mouseDelta_.y * s.mouseScale;
        break;
      case AxisSettings::Source::Keys: {
        float target = 0;
        // Opposite keys cancel to 0, and holding both keys of one side still counts once.
        if (GetKey(s.positive) || GetKey(s.altPositive)) target += 1;
        if (GetKey(s.negative) || GetKey(s.altNegative)) target -= 1;
        st.raw = target;
        if (target != 0) {
          // With smoothed at 0.6, target -1, sensitivity 3 and dt 0.1, snapping gives -0.3;
          // without it the value would only fall to 0.3.
          if (s.snap && st.smoothed != 0 && (st.smoothed > 0) != (target > 0)) st.smoothed = 0;
          st.smoothed = MoveTowards(st.smoothed, target, s.sensitivity * dt);
        } else {
          st.smoothed = MoveTowards(st.smoothed, 0.0f, s.gravity * dt);
        }
        break;
      }
    }
  }
}

// ---- reading ------------------------------------------------------------------------------------

int InputSystem::FindAxis(std::string_view name) const {
  // The first match wins, so a later axis with the same name is not found.
  for (std::size_t i = 0; i < axes_.size(); ++i) {
    if (axes_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

float InputSystem::GetAxis(std::string_view axis) const {
  int a = FindAxis(axis);
  // An axis added since the last update is found but may have no state yet; it reads 0 without a
  // log.
  if (a < 0 || a >= static_cast<int>(axisState_.size())) {
    if (a < 0 && reported_.First("axis:" + std::string(axis))) {
      log::Error("InputSystem: there is no axis named \"" + std::string(axis) + "\"; it reads 0.");
    }
    return 0;
  }
  const AxisState& st = axisState_[a];
  return LargerMagnitude(st.smoothed, st.analogue);
}

float InputSystem::GetAxisRaw(std::string_view axis) const {
  int a = FindAxis(axis);
  if (a < 0 || a >= static_cast<int>(axisState_.size())) {
    if (a < 0 && reported_.First("axis:" + std::string(axis))) {
      log::Error("InputSystem: there is no axis named \"" + std::string(axis) + "\"; it reads 0.");
    }
    return 0;
  }
  const AxisState& st = axisState_[a];
  return LargerMagnitude(st.raw, st.analogue);
}

// `key` is written only on success, so the callers below test the result before they read their
// uninitialised `k`.
bool InputSystem::KnownKey(std::string_view name, KeyCode& key) const {
  if (KeyFromName(name, key)) return true;
  if (reported_.First("key:" + std::string(name))) {
    log::Error("InputSystem: there is no key named \"" + std::string(name) + "\"; it reads as not pressed.");
  }
  return false;
}

bool InputSystem::GetKey(std::string_view name) const {
  KeyCode k;
  return KnownKey(name, k) && GetKey(k);
}

bool InputSystem::GetKeyDown(std::string_view name) const {
  KeyCode k;
  return KnownKey(name, k) && GetKeyDown(k);
}

bool InputSystem::GetKeyUp(std::string_view name) const {
  KeyCode k;
  return KnownKey(name, k) && GetKeyUp(k);
}

Touch InputSystem::GetTouch(int index) const {
  // The blank touch has finger id 0 and phase Began, just as a real one might, so check touchCount
  // first.
  if (index < 0 || index >= static_cast<int>(touches_.size())) return Touch{};
  return touches_[index];
}

}  // namespace engine
