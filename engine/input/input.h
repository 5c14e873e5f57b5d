#pragma once
// Keyboard, mouse and touch input, read by game code once per frame.
//
// Screen coordinates are pixels with the origin at the lower-left corner of the screen and y up
// (the window backend converts from its y-down events).
//
// A device backend (the SDL window, or the scripted timeline of `korvath sim --input`) pushes
// events; tests may push them directly. Events are queued and applied in order at the start of
// the next frame's input phase, so a key that goes down is "pressed this frame" in exactly that
// one frame, "held" until it goes up, and "released this frame" in the frame it goes up.
//
// Named axes (GetAxis / GetAxisRaw):
//   "Horizontal"  keys D / RightArrow (+1) and A / LeftArrow (-1)
//   "Vertical"    keys W / UpArrow (+1) and S / DownArrow (-1)
//   "Mouse X"     horizontal mouse movement this frame in pixels x 0.1 (right +)
//   "Mouse Y"     vertical mouse movement this frame in pixels x 0.1 (up +)
//   "Pad Left X", "Pad Left Y", "Pad Right X", "Pad Right Y"
//                 the game controller's sticks, -1..1 (right +, up +), as the device reports them
//   "Pad Left Trigger", "Pad Right Trigger"   its triggers, 0..1
// The key axes are smoothed in GetAxis: the value moves towards the keys' target at
// `sensitivity` (3) units per second, falls back to 0 at `gravity` (3) per second when no key is
// held, and snaps to 0 first when the target reverses. GetAxisRaw gives -1, 0 or 1. An analogue
// value set for the axis (a stick, or a timeline "axis" line) is taken unsmoothed whenever its
// magnitude is larger than the keys' value. Smoothing runs on real frame time, so it also works
// while the game is paused. The mouse axes are the same in both calls.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reported_keys.h"
#include "engine/core/runtime.h"
#include "engine/input/key_code.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen this frame.
struct Touch {
  int fingerId = 0;
  Vec2 position;       // pixels
  Vec2 deltaPosition;  // movement this frame, pixels
  TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode { None, Locked, Confined };

/// The kind of device the player used last (prompts name its buttons).
enum class InputDevice { KeyboardMouse, Gamepad };

inline constexpr const char* kPadLeftX = "Pad Left X";
inline constexpr const char* kPadLeftY = "Pad Left Y";
inline constexpr const char* kPadRightX = "Pad Right X";
inline constexpr const char* kPadRightY = "Pad Right Y";
inline constexpr const char* kPadLeftTrigger = "Pad Left Trigger";
inline constexpr const char* kPadRightTrigger = "Pad Right Trigger";
/// A stick or trigger moved farther than this counts as a use of the controller (a resting stick
/// drifts a little).
inline constexpr float kPadActivity = 0.3f;

/// A device event. Pushed by backends and tests; applied at the next input phase.
struct InputEvent {
  enum class Kind { KeyDown, KeyUp, MouseMove, MouseDelta, MouseDown, MouseUp, TouchDown, TouchMove, TouchUp, Axis };
  Kind kind = Kind::KeyDown;
  KeyCode key = KeyCode::None;  // KeyDown, KeyUp
  int id = 0;                   // mouse button (0 left, 1 right, 2 middle) or finger id
  Vec2 point{};                 // MouseMove / Touch*: position in pixels; MouseDelta: movement
  std::string axis{};           // Axis: the axis name
  float value = 0;              // Axis: the analogue value, clamped to -1..1
};

/// A pointer as the UI sees it: the left mouse button (id -1) or a finger (its id).
struct PointerInput {
  enum class Kind { Down, Move, Up };
  Kind kind = Kind::Down;
  int pointerId = 0;
  Vec2 position;  // pixels
};

/// Settings of one named axis.
struct AxisSettings {
  enum class Source { Keys, MouseX, MouseY };
  std::string name;
  Source source = Source::Keys;
  KeyCode positive = KeyCode::None, negative = KeyCode::None;
  KeyCode altPositive = KeyCode::None, altNegative = KeyCode::None;
  float gravity = 3;         // units per second back to 0 when no key is held
  float sensitivity = 3;     // units per second towards the keys' target
  float dead = 0.001f;       // analogue values smaller than this read 0
  bool snap = true;          // a reversed target jumps to 0 first
  float mouseScale = 0.1f;   // mouse axes: value per pixel of movement
};

class InputSystem;

/// A source of device events. Poll runs once per frame at the start of the input phase.
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual void Poll(InputSystem& input) = 0;
};

/// The input state of the current runtime. One per Runtime; a fresh one after Runtime::Reset.
class InputSystem : public System {
 public:
  InputSystem();
  ~InputSystem() override;
  /// The current runtime's input system (never null once the runtime exists).
  static InputSystem& Get();

  SystemOrder order() const override { return SystemOrder::Input; }
  void PollInput(float frameTime) override;

  // ---- feeding -------------------------------------------------------------------------------
  void Push(InputEvent e) { queue_.push_back(std::move(e)); }
  void KeyDown(KeyCode key);
  void KeyUp(KeyCode key);
  void MouseMove(Vec2 position);
  /// Relative movement without a position change (a locked cursor).
  void MouseDelta(Vec2 delta);
  void MouseButtonDown(int button);
  void MouseButtonUp(int button);
  void TouchDown(int fingerId, Vec2 position);
  void TouchMove(int fingerId, Vec2 position);
  void TouchUp(int fingerId, Vec2 position);
  /// Analogue value of a named axis (-1..1); it holds until set again (0 releases it).
  void SetAxisInput(std::string_view axis, float value);
  /// Replaces the device backend (owned); nullptr removes it.
  void SetBackend(std::unique_ptr<InputBackend> backend) { backend_ = std::move(backend); }
  InputBackend* backend() const { return backend_.get(); }
  /// Called with every event as it is applied, in order (a recorder); an empty function removes it.
  void SetEventObserver(std::function<void(const InputEvent&)> observer) { observer_ = std::move(observer); }

  // ---- reading -------------------------------------------------------------------------------
  bool GetKey(KeyCode key) const { return Index(key) >= 0 && held_[Index(key)]; }
  bool GetKeyDown(KeyCode key) const { return Index(key) >= 0 && down_[Index(key)]; }
  bool GetKeyUp(KeyCode key) const { return Index(key) >= 0 && up_[Index(key)]; }
  /// By key text; an unknown text is logged once and reads false.
  bool GetKey(std::string_view name) const;
  bool GetKeyDown(std::string_view name) const;
  bool GetKeyUp(std::string_view name) const;
  /// Mouse buttons 0 (left), 1 (right), 2 (middle); other numbers read false.
  bool GetMouseButton(int button) const { return button >= 0 && button < 3 && GetKey(MouseButtonKey(button)); }
  bool GetMouseButtonDown(int button) const { return button >= 0 && button < 3 && GetKeyDown(MouseButtonKey(button)); }
  bool GetMouseButtonUp(int button) const { return button >= 0 && button < 3 && GetKeyUp(MouseButtonKey(button)); }
  /// An unknown axis name is logged once and reads 0.
  float GetAxis(std::string_view axis) const;
  float GetAxisRaw(std::string_view axis) const;
  bool HasAxis(std::string_view axis) const { return FindAxis(axis) >= 0; }
  Vec2 mousePosition() const { return mousePosition_; }
  Vec2 mouseDelta() const { return mouseDelta_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  /// The fingers of this frame, in the order they went down; `index` out of range gives a blank touch.
  Touch GetTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }
  /// This frame's pointer downs, moves and ups in arrival order (the UI routes them).
  const std::vector<PointerInput>& pointerEvents() const { return pointers_; }

  /// The device of the last key, button, stick or mouse movement (keyboard and mouse at first).
  InputDevice lastDevice() const { return lastDevice_; }

  /// Cursor state for the window: locked at the centre, and shown or hidden.
  CursorLockMode cursorLockState() const { return lockState_; }
  void SetCursorLockState(CursorLockMode mode) { lockState_ = mode; }
  bool cursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  /// The named axes (defaults above); add or tune entries before the frame that reads them.
  std::vector<AxisSettings>& axisSettings() { return axes_; }

 private:
  struct AxisState {
    float smoothed = 0;
    float raw = 0;
    float analogue = 0;
  };
  struct TouchState {
    Touch touch;
    bool endPending = false;  // went up in the frame it went down: reported Ended next frame
  };
  static int Index(KeyCode key) {
    int i = static_cast<int>(key);
    return i > 0 && i < kKeyCodeCount ? i : -1;
  }
  int FindAxis(std::string_view name) const;
  bool KnownKey(std::string_view name, KeyCode& key) const;
  void Apply(const InputEvent& e);
  void BeginFrame();
  void UpdateAxes(float dt);
  TouchState* FindTouch(int fingerId);

  std::unique_ptr<InputBackend> backend_;
  std::function<void(const InputEvent&)> observer_;
  std::vector<InputEvent> queue_;
  std::array<bool, kKeyCodeCount> held_{}, down_{}, up_{};
  Vec2 mousePosition_;
  bool mousePositionKnown_ = false;  // the first position reported is where the pointer is, not a move
  Vec2 mouseDelta_;
  std::vector<TouchState> touchStates_;
  std::vector<Touch> touches_;
  std::vector<PointerInput> pointers_;
  std::vector<AxisSettings> axes_;
  std::vector<AxisState> axisState_;
  InputDevice lastDevice_ = InputDevice::KeyboardMouse;
  CursorLockMode lockState_ = CursorLockMode::None;
  bool cursorVisible_ = true;
  mutable ReportedKeys reported_;  // unknown names already logged
};

/// Shorthands for game code: the current runtime's input.
namespace Input {
inline bool GetKey(KeyCode key) { return InputSystem::Get().GetKey(key); }
inline bool GetKeyDown(KeyCode key) { return InputSystem::Get().GetKeyDown(key); }
inline bool GetKeyUp(KeyCode key) { return InputSystem::Get().GetKeyUp(key); }
inline bool GetKey(std::string_view name) { return InputSystem::Get().GetKey(name); }
inline bool GetKeyDown(std::string_view name) { return InputSystem::Get().GetKeyDown(name); }
inline bool GetKeyUp(std::string_view name) { return InputSystem::Get().GetKeyUp(name); }
inline bool GetMouseButton(int b) { return InputSystem::Get().GetMouseButton(b); }
inline bool GetMouseButtonDown(int b) { return InputSystem::Get().GetMouseButtonDown(b); }
inline bool GetMouseButtonUp(int b) { return InputSystem::Get().GetMouseButtonUp(b); }
inline float GetAxis(std::string_view axis) { return InputSystem::Get().GetAxis(axis); }
inline float GetAxisRaw(std::string_view axis) { return InputSystem::Get().GetAxisRaw(axis); }
inline Vec2 mousePosition() { return InputSystem::Get().mousePosition(); }
inline int touchCount() { return InputSystem::Get().touchCount(); }
inline Touch GetTouch(int index) { return InputSystem::Get().GetTouch(index); }
}  // namespace Input

namespace Cursor {
inline CursorLockMode lockState() { return InputSystem::Get().cursorLockState(); }
inline void SetLockState(CursorLockMode mode) { InputSystem::Get().SetCursorLockState(mode); }
inline bool visible() { return InputSystem::Get().cursorVisible(); }
inline void SetVisible(bool visible) { InputSystem::Get().SetCursorVisible(visible); }
}  // namespace Cursor

}  // namespace engine
