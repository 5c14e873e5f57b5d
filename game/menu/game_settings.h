#pragma once
// The player's settings beyond the save record's: the view, the look, the controls, the
// crosshair, the sound and the window. Each lives in the preference store under a key of its own,
// "settings.<name>" (a key binding under "settings.key.<action>"); the save record keeps its own
// settings (auto-shoot, sound on or off, the touchpad sensitivities) as they are.
//
// The store is read on the first use in a run. A setter writes the store in memory at once (the
// file is written at the next Prefs().Save(): the settings page saves when it closes, the apps when
// they end), applies what the setter can apply itself (the sound volumes, the window mode), and
// moves Revision() on, which the other appliers watch: the camera (field of view, shake), the
// desktop controls (invert, sensitivity, bindings, hold or toggle) and the HUD crosshair.
//
// A stored value of the wrong type, out of its range, or a text that names nothing (a mode, a
// colour, a key) is reported by one error line naming the key, the value and the default taken;
// the default is used and the stored value stays in the store until the player sets that setting.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key_code.h"
#include "game/input/key_bindings.h"

namespace Korvath {

enum class Setting {
  FieldOfView,       // horizontal degrees at 16:9; the vertical one is kept on wider screens (Hor+)
  InvertYMouse,      // on: moving the mouse up looks down
  InvertYPad,        // on: flips the right stick's vertical look
  MouseSensitivity,  // factor on the mouse look
  PadSensitivity,    // factor on the right stick's look speed
  ScopeMode,         // 0 toggle (a press scopes, the next unscopes), 1 hold
  CrouchMode,        // 0 toggle, 1 hold
  CameraShake,       // off: no camera shake
  CrosshairColour,   // index into CrosshairPalette()
  MasterVolume,      // 0..1, on top of the save record's sound on/off
  MusicVolume,       // 0..1, the sources of the Music group
  EffectsVolume,     // 0..1, every other source
  Fullscreen,        // the window fills the screen
  Count
};
inline constexpr int kSettingCount = static_cast<int>(Setting::Count);

struct SettingInfo {
  enum class Kind { Flag, Number, Choice };
  Setting setting;
  const char* name;  // the preference key's ending and the settings page's binding name
  Kind kind;
  float min, max, defaultValue;
  float step;                        // a slider's step (Number); 1 for the others
  std::vector<std::string> choices;  // Choice: the stored texts, by index
  std::vector<std::string> labels;   // Choice: what the settings page shows, by index
};

/// A crosshair colour of the palette (Okabe and Ito's colours, told apart with every common
/// colour-vision deficiency): the crosshair's own, and the one it takes over an enemy.
struct CrosshairColour {
  const char* name;
  engine::Color colour;
  engine::Color onEnemy;
};
/// Index 0 keeps the scene's own crosshair colours.
const std::vector<CrosshairColour>& CrosshairPalette();

/// Hold or toggle, for the scope and the crouch.
enum class HoldMode { Toggle, Hold };

class GameSettings {
 public:
  static const std::vector<SettingInfo>& Infos();
  static const SettingInfo& Info(Setting s) { return Infos()[static_cast<std::size_t>(s)]; }
  /// The setting named `name` ("fieldOfView"); false when there is none.
  static bool FromName(std::string_view name, Setting& out);
  /// "settings.fieldOfView".
  static std::string PrefKey(Setting s);
  static std::string PrefKey(Action a);

  /// The value in force: a flag 0 or 1, a number, a choice's index.
  static float Value(Setting s);
  static bool Flag(Setting s) { return Value(s) != 0; }
  static int Choice(Setting s) { return static_cast<int>(Value(s)); }
  static HoldMode Mode(Setting s) { return Choice(s) == 1 ? HoldMode::Hold : HoldMode::Toggle; }
  /// Sets a value: clamped to the range and rounded to a whole step for a flag or a choice (NaN is
  /// ignored), stored and applied.
  static void Set(Setting s, float value);
  /// The next choice, wrapping round (a flag flips).
  static void Cycle(Setting s);
  /// What the settings page shows for the value: "102°", "1.00", "80%", a choice's label.
  static std::string ValueText(Setting s);

  /// The key bindings in force.
  static const KeyBindings& Bindings();
  static engine::KeyCode Key(Action a) { return Bindings().Key(a); }
  /// Rebinds an action (see KeyBindings for what is refused); a refusal changes nothing.
  static KeyBindings::Result Rebind(Action a, engine::KeyCode key, Action* holder = nullptr);
  /// Every action back on its default key.
  static void ResetBindings();
  /// Every setting of this module and every binding back to its default (the save record's
  /// settings are not touched).
  static void ResetAll();

  /// Moves on with every change (and on the first load); appliers compare it with what they saw.
  static uint64_t Revision();
  /// Forgets what was read: the next use reads the store again, as a restart of the app does.
  static void Reload();

  // ---- what the values mean where they act ---------------------------------------------------
  /// The camera's vertical field of view, degrees, for the field-of-view setting.
  static float VerticalFieldOfView();
  /// The horizontal field of view at 16:9 that a vertical one gives, degrees.
  static float HorizontalAt16By9(float verticalDegrees);
  /// The global volume (the master volume, 0 while the save record's sound is off) and the
  /// group volumes, applied to the sound system of the running app.
  static void ApplyVolumes();
};

}  // namespace Korvath
