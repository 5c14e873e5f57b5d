#pragma once
// Keys of the keyboard (and the three mouse buttons as keys), named by their key texts:
// "LeftShift", "Space", "R", "Escape", "UpArrow", "Alpha1", "F1", "Mouse0", ...
// Scene data writes a key field as its text: "jumpKeyCode": "Space".
// The game controller's buttons are keys too ("PadSouth" is the bottom face button, "PadRightTrigger"
// the right trigger pulled past half-way), and "PadConnected" is held while a controller is plugged
// in: its release is the controller going away.
#include <string>
#include <string_view>

#include "engine/core/scene_data.h"

namespace engine {

#define KORVATH_KEY_CODES(X)                                                                             \
  X(None) X(Backspace) X(Tab) X(Return) X(Escape) X(Space) X(Delete) X(Insert) X(Home) X(End) X(PageUp) \
  X(PageDown) X(UpArrow) X(DownArrow) X(RightArrow) X(LeftArrow) X(LeftShift) X(RightShift)             \
  X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt) X(CapsLock)                                     \
  X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)   \
  X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R) X(S) X(T)   \
  X(U) X(V) X(W) X(X) X(Y) X(Z)                                                                         \
  X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                            \
  X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4) X(Keypad5) X(Keypad6) X(Keypad7) X(Keypad8)   \
  X(Keypad9) X(KeypadEnter) X(KeypadPlus) X(KeypadMinus)                                                \
  X(Minus) X(Equals) X(Comma) X(Period) X(Slash) X(Backslash) X(Semicolon) X(Quote) X(LeftBracket)      \
  X(RightBracket) X(BackQuote)                                                                          \
  X(Mouse0) X(Mouse1) X(Mouse2)                                                                         \
  X(PadSouth) X(PadEast) X(PadWest) X(PadNorth) X(PadBack) X(PadStart) X(PadLeftStick) X(PadRightStick) \
  X(PadLeftShoulder) X(PadRightShoulder) X(PadDpadUp) X(PadDpadDown) X(PadDpadLeft) X(PadDpadRight)     \
  X(PadLeftTrigger) X(PadRightTrigger) X(PadConnected)

enum class KeyCode : int {
#define KORVATH_KEY_ENUM(name) name,
  KORVATH_KEY_CODES(KORVATH_KEY_ENUM)
#undef KORVATH_KEY_ENUM
  Count
};

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);

/// The key's text ("LeftShift"); "None" for an out-of-range value.
const std::string& KeyName(KeyCode key);
/// The key whose text is exactly `name` (case-sensitive); false when there is none.
bool KeyFromName(std::string_view name, KeyCode& out);
/// Mouse button 0, 1, 2 (left, right, middle) as the keys Mouse0..Mouse2.
/// A game controller key (PadSouth .. PadConnected).
inline bool IsPadKey(KeyCode key) { return key >= KeyCode::PadSouth && key <= KeyCode::PadConnected; }
/// The label printed on a standard controller for a pad key ("A", "RB", "Start"); KeyName otherwise.
const std::string& KeyLabel(KeyCode key);
inline KeyCode MouseButtonKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }

template <>
struct FieldCodec<KeyCode> {
  static void Read(const SceneValue& v, KeyCode& out, LoadContext& ctx);
};

}  // namespace engine
