#pragma once
// Translation of SDL events into the engine's input events (engine/input/input.h).
//
//   keys          SDL key events -> KeyDown / KeyUp with the engine's key codes, by the key's label
//                 (its SDL keycode), else by its place on the keyboard (scancode); repeats and keys
//                 the engine does not know are dropped
//   mouse         motion -> MouseMove to the pointer's position; while the cursor is locked
//                 (relative mode) -> MouseDelta of the movement. Both feed "Mouse X" / "Mouse Y".
//                 Buttons left / right / middle -> mouse buttons 0 / 1 / 2
//   fingers       SDL finger events -> TouchDown / TouchMove / TouchUp; each finger gets the
//                 smallest free id from 0 while it is down
//   touch mode    the left mouse button acts as one more finger (so the touch controls can be
//                 played with a mouse) instead of mouse button 0
//   controller    SDL game controller events (any controller SDL's mapping database knows) ->
//                 buttons as the Pad* keys, sticks and triggers as the "Pad ..." axes (sticks up +),
//                 a trigger past half-way also as PadLeftTrigger / PadRightTrigger. A controller
//                 plugged in is opened; PadConnected is held while one is in. A joystick SDL
//                 has no controller mapping for is logged once and ignored. When the last
//                 controller goes, its buttons are let go, its axes return to 0 and PadConnected
//                 is released.
//   focus lost    everything held is let go (keys, buttons, fingers), so nothing sticks
//
// Positions are in drawable pixels with the origin at the lower-left corner and y up, at the
// centre of the pixel under the pointer. SDL gives window coordinates from the top-left; the
// translator converts with the window and drawable sizes it was told (they differ on high-DPI
// screens). Mouse events that SDL makes up from touches are dropped: the fingers already count.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/input/input.h"

namespace engine::sdl {

/// The engine key for an SDL key: by label first, then by position; KeyCode::None when unknown.
KeyCode KeyFromSdl(SDL_Keycode sym, SDL_Scancode scancode);

class EventTranslator {
 public:
  /// What the window app must do about an event besides feeding the input.
  enum class WindowAction { None, Quit, Resized };

  explicit EventTranslator(bool touchMode = false) : touchMode_(touchMode) {}

  /// Window size in SDL window units and the drawable size in pixels.
  void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
  /// The cursor is locked: mouse motion is relative (SDL relative mouse mode).
  void SetRelativeMouse(bool relative) { relative_ = relative; }
  bool relativeMouse() const { return relative_; }
  bool touchMode() const { return touchMode_; }

  /// Appends the input events of one SDL event to `out`.
  WindowAction Translate(const SDL_Event& e, std::vector<InputEvent>& out);
  /// The pointer was moved by the app (the cursor locked at the centre): the position changes
  /// without the move counting as mouse movement.
  void MouseWarped(Vec2 screenPoint, std::vector<InputEvent>& out);
  Vec2 mousePosition() const { return mousePosition_; }
  /// Lets go of every key, button and finger held (also done on focus loss).
  void ReleaseAll(std::vector<InputEvent>& out);
  /// Closes the controllers it opened.
  ~EventTranslator();
  EventTranslator(const EventTranslator&) = delete;
  EventTranslator& operator=(const EventTranslator&) = delete;

  /// Drawable pixels (origin lower-left, y up) of a window point (origin upper-left).
  Vec2 WindowToScreen(float x, float y) const;
  /// Drawable pixels of SDL's normalised finger coordinates (0..1 from the upper-left).
  Vec2 FingerToScreen(float x, float y) const;

 private:
  int FreeFingerId() const;
  void Key(const SDL_KeyboardEvent& k, bool down, std::vector<InputEvent>& out);
  void PadAdded(int deviceIndex, std::vector<InputEvent>& out);
  void PadSeen(SDL_JoystickID pad, std::vector<InputEvent>& out);
  void PadRemoved(SDL_JoystickID pad, std::vector<InputEvent>& out);
  void PadKey(KeyCode key, bool down, std::vector<InputEvent>& out);
  void PadAxis(SDL_JoystickID pad, Uint8 axis, Sint16 value, std::vector<InputEvent>& out);

  bool touchMode_;
  bool relative_ = false;
  int windowWidth_ = 1280, windowHeight_ = 720;
  int pixelWidth_ = 1280, pixelHeight_ = 720;
  std::set<KeyCode> heldKeys_;
  std::set<int> heldButtons_;
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;  // SDL finger -> engine finger id
  std::map<int, Vec2> fingerPositions_;                         // engine finger id -> last position
  int mouseFinger_ = -1;                                         // touch mode: the mouse's finger
  Vec2 mousePosition_;
  std::map<SDL_JoystickID, SDL_GameController*> openPads_;  // opened here (null when SDL could not)
  std::set<SDL_JoystickID> pads_;                           // plugged in
  std::set<int> unknownDevices_;                            // joysticks without a mapping, logged
  std::set<KeyCode> heldPadKeys_;
};

}  // namespace engine::sdl
