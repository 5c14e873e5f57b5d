/*
 * Keeps the player's settings and key bindings in one cached State, which Loaded() fills from the
 * preference store on first use. A setting's value is held as a float whatever its kind: a flag is
 * 0 or 1, a choice is the index into its list of texts. The table from Infos() supplies the names,
 * ranges and defaults for loading, checking, storing and display. Setters change the state, write
 * or delete the preference and raise the revision counter; volumes and full screen are also
 * applied at once.
 */
#include "game/menu/game_settings.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <variant>

#include "engine/audio/audio_system.h"
#include "engine/core/services.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "game/menu/save_load.h"

namespace Korvath {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kWide = 16.0f / 9.0f;
/// The play scenes' own vertical field of view; the setting's default keeps it.
constexpr float kSceneVerticalFov = 70.0f;

struct State {
  bool loaded = false;
  std::array<float, kSettingCount> values{};
  KeyBindings bindings;
};

State& Current() {
  static State state;
  return state;
}

// Kept outside State so that Reload(), which replaces the whole state, cannot set the count back.
uint64_t& RevisionCounter() {
  static uint64_t revision = 1;
  return revision;
}

const engine::ServiceReset kResetSettings([] { GameSettings::Reload(); });

std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

/// The stored value under `key` as text for a log line.
std::string StoredText(const engine::PreferenceStore::Value& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return "the integer " + std::to_string(*i);
  if (const auto* f = std::get_if<float>(&v)) return "the number " + Number(*f);
  return "the text \"" + std::get<std::string>(v) + "\"";
}

std::string DefaultText(const SettingInfo& info) {
  if (info.kind == SettingInfo::Kind::Choice) return "\"" + info.choices[static_cast<std::size_t>(info.defaultValue)] + "\"";
  return Number(info.defaultValue);
}

// Only logs: the bad preference stays in the store, so the same line appears at the next load
// unless the preference is written or deleted before.
void Refuse(const std::string& key, const engine::PreferenceStore::Value& v, const std::string& wanted,
            const std::string& fallback) {
  engine::log::Error("GameSettings: the preference " + key + " holds " + StoredText(v) + ", not " + wanted +
                     "; the default " + fallback + " is used.");
}

/// The stored value of one setting, or its default with a line when the value is bad.
float LoadValue(const SettingInfo& info) {
  const std::string key = GameSettings::PrefKey(info.setting);
  const auto& values = engine::Prefs().values();
  const auto it = values.find(key);
  if (it == values.end()) return info.defaultValue;
  const engine::PreferenceStore::Value& v = it->second;
  switch (info.kind) {
    case SettingInfo::Kind::Flag:
      if (const auto* i = std::get_if<int32_t>(&v); i && (*i == 0 || *i == 1)) return static_cast<float>(*i);
      Refuse(key, v, "the integer 0 or 1", DefaultText(info));
      return info.defaultValue;
    case SettingInfo::Kind::Number:
      // A number out of range is refused, not clamped as in Set(): a stored field of view of 130
      // gives the default, not 120.
      if (const auto* f = std::get_if<float>(&v); f && std::isfinite(*f) && *f >= info.min && *f <= info.max) return *f;
      Refuse(key, v, "a number from " + Number(info.min) + " to " + Number(info.max), DefaultText(info));
      return info.defaultValue;
    case SettingInfo::Kind::Choice:
      if (const auto* s = std::get_if<std::string>(&v)) {
        // Choices are stored as text, so a stored "hold" still finds its index after the list is
        // reordered.
        for (std::size_t c = 0; c < info.choices.size(); ++c) {
          if (*s == info.choices[c]) return static_cast<float>(c);
        }
      }
      std::string all;
      for (const std::string& c : info.choices) all += (all.empty() ? "\"" : ", \"") + c + "\"";
      Refuse(key, v, "one of the texts " + all, DefaultText(info));
      return info.defaultValue;
  }
  return info.defaultValue;
}

// Works in two passes: the first takes over each stored key that can be bound by itself, the
// second settles keys held twice. Clashes wait until the stored keys are in place, because two
// actions that have swapped their default keys would look like a clash halfway through.
void LoadBindings(KeyBindings& b) {
  b.ResetToDefaults();
  const auto& values = engine::Prefs().values();
  std::array<bool, kActionCount> stored{};
  for (const ActionInfo& a : Actions()) {
    const std::string key = GameSettings::PrefKey(a.action);
    const auto it = values.find(key);
    if (it == values.end()) continue;
    const std::string fallback = "\"" + engine::KeyName(a.defaultKey) + "\"";
    const auto* text = std::get_if<std::string>(&it->second);
    engine::KeyCode k = engine::KeyCode::None;
    if (!text || !engine::KeyFromName(*text, k)) {
      Refuse(key, it->second, "a key text such as \"Space\"", fallback);
      continue;
    }
    // Allowed on its own: checked against the defaults only for the kind of key.
    KeyBindings probe;
    probe.SetUnchecked(a.action, engine::KeyCode::None);
    const KeyBindings::Result r = probe.Check(a.action, k);
    // Taken passes here because the action holding the key by default may have a stored key of its
    // own; the second pass compares the keys as loaded.
    if (r != KeyBindings::Result::Bound && r != KeyBindings::Result::Taken) {
      engine::log::Error("GameSettings: the preference " + key + " holds \"" + *text + "\", which cannot be bound: " +
                         KeyBindings::Describe(r, k, a.action) + "; the default " + fallback + " is used.");
      continue;
    }
    b.SetUnchecked(a.action, k);
    stored[static_cast<std::size_t>(a.action)] = true;
  }
  // One key, one action: a stored binding that meets another action's key gives way.
  for (const ActionInfo& a : Actions()) {
    // Actions without an accepted stored key are skipped and so keep their default. The bindings
    // change during the pass, so order counts: if two stored bindings share a key, the earlier one
    // in Actions() returns to its default, and the later one keeps the key if that default is a
    // different one.
    if (!stored[static_cast<std::size_t>(a.action)]) continue;
    const engine::KeyCode k = b.Key(a.action);
    for (const ActionInfo& other : Actions()) {
      if (other.action == a.action || b.Key(other.action) != k) continue;
      engine::log::Error("GameSettings: the preference " + GameSettings::PrefKey(a.action) + " holds \"" +
                         engine::KeyName(k) + "\", which cannot be bound: " +
                         KeyBindings::Describe(KeyBindings::Result::Taken, k, other.action) + "; the default \"" +
                         engine::KeyName(a.defaultKey) + "\" is used.");
      b.SetUnchecked(a.action, a.defaultKey);
      break;
    }
  }
}

State& Loaded() {
  State& s = Current();
  if (!s.loaded) {
    // Set before the reading, so that a call coming back here meanwhile would not start a second
    // load. Loading applies neither the volumes nor full screen.
    s.loaded = true;
    for (const SettingInfo& info : GameSettings::Infos()) s.values[static_cast<std::size_t>(info.setting)] = LoadValue(info);
    LoadBindings(s.bindings);
    ++RevisionCounter();
  }
  return s;
}

// Writes the type that LoadValue() accepts for the kind; any other would be refused at the next
// load. A choice must arrive as a whole index within its list, which Set() ensures by clamping and
// rounding.
void Store(const SettingInfo& info, float value) {
  const std::string key = GameSettings::PrefKey(info.setting);
  switch (info.kind) {
    case SettingInfo::Kind::Flag:
      engine::Prefs().SetInt(key, value != 0 ? 1 : 0);
      break;
    case SettingInfo::Kind::Number:
      engine::Prefs().SetFloat(key, value);
      break;
    case SettingInfo::Kind::Choice:
      engine::Prefs().SetString(key, info.choices[static_cast<std::size_t>(value)]);
      break;
  }
}

/// What a setter applies itself.
void ApplyDirect(Setting s) {
  if (s == Setting::MasterVolume || s == Setting::MusicVolume || s == Setting::EffectsVolume) GameSettings::ApplyVolumes();
  if (s == Setting::Fullscreen) engine::SetFullScreen(GameSettings::Flag(Setting::Fullscreen));
}

}  // namespace

const std::vector<CrosshairColour>& CrosshairPalette() {
  // Okabe and Ito's palette; over an enemy the crosshair takes a colour far from its own.
  static const std::vector<CrosshairColour> palette{
      {"white", {1, 1, 1, 1}, {0.835f, 0.369f, 0.0f, 1}},
      {"yellow", {0.941f, 0.894f, 0.259f, 1}, {0.0f, 0.447f, 0.698f, 1}},
      {"skyBlue", {0.337f, 0.706f, 0.914f, 1}, {0.835f, 0.369f, 0.0f, 1}},
      {"orange", {0.902f, 0.624f, 0.0f, 1}, {0.0f, 0.447f, 0.698f, 1}},
      {"bluishGreen", {0.0f, 0.62f, 0.451f, 1}, {0.8f, 0.475f, 0.655f, 1}},
      {"vermillion", {0.835f, 0.369f, 0.0f, 1}, {0.337f, 0.706f, 0.914f, 1}},
      {"reddishPurple", {0.8f, 0.475f, 0.655f, 1}, {0.0f, 0.62f, 0.451f, 1}},
  };
  return palette;
}

const std::vector<SettingInfo>& GameSettings::Infos() {
  using K = SettingInfo::Kind;
  static const std::vector<SettingInfo> infos = [] {
    // The labels stand in palette order, one for each colour, because ValueText() picks a label by
    // the choice's index. A colour added to the palette needs a label here; the upper limit, now
    // 6, follows the count by itself.
    std::vector<std::string> colours, colourLabels{"白色", "黄色", "天蓝", "橙色", "蓝绿", "朱红", "紫红"};
    for (const CrosshairColour& c : CrosshairPalette()) colours.emplace_back(c.name);
    const std::vector<std::string> modes{"toggle", "hold"}, modeLabels{"切换", "按住"};
    return std::vector<SettingInfo>{
        {Setting::FieldOfView, "fieldOfView", K::Number, 60, 120, HorizontalAt16By9(kSceneVerticalFov), 1, {}, {}},
        {Setting::InvertYMouse, "invertYMouse", K::Flag, 0, 1, 0, 1, {}, {}},
        {Setting::InvertYPad, "invertYPad", K::Flag, 0, 1, 0, 1, {}, {}},
        {Setting::MouseSensitivity, "mouseSensitivity", K::Number, 0.1f, 4, 1, 0.05f, {}, {}},
        {Setting::PadSensitivity, "padSensitivity", K::Number, 0.1f, 4, 1, 0.05f, {}, {}},
        {Setting::ScopeMode, "scopeMode", K::Choice, 0, 1, 0, 1, modes, modeLabels},
        {Setting::CrouchMode, "crouchMode", K::Choice, 0, 1, 0, 1, modes, modeLabels},
        {Setting::CameraShake, "cameraShake", K::Flag, 0, 1, 1, 1, {}, {}},
        {Setting::CrosshairColour, "crosshairColour", K::Choice, 0, static_cast<float>(colours.size() - 1), 0, 1, colours,
         colourLabels},
        {Setting::MasterVolume, "masterVolume", K::Number, 0, 1, 1, 0.05f, {}, {}},
        {Setting::MusicVolume, "musicVolume", K::Number, 0, 1, 1, 0.05f, {}, {}},
        {Setting::EffectsVolume, "effectsVolume", K::Number, 0, 1, 1, 0.05f, {}, {}},
        {Setting::Fullscreen, "fullscreen", K::Flag, 0, 1, 0, 1, {}, {}},
    };
  }();
  return infos;
}

bool GameSettings::FromName(std::string_view name, Setting& out) {
  for (const SettingInfo& info : Infos()) {
    if (name == info.name) {
      out = info.setting;
      return true;
    }
  }
  return false;
}

// Keys are built from names, as in settings.fieldOfView, so renaming a setting or action cuts it
// off from its stored value.
std::string GameSettings::PrefKey(Setting s) { return std::string("settings.") + Info(s).name; }
std::string GameSettings::PrefKey(Action a) { return std::string("settings.key.") + InfoOf(a).name; }

float GameSettings::Value(Setting s) { return Loaded().values[static_cast<std::size_t>(s)]; }

void GameSettings::Set(Setting s, float value) {
  // NaN compares false with both limits, so clamping cannot be relied on to bring it into range.
  if (std::isnan(value)) return;
  const SettingInfo& info = Info(s);
  value = engine::Clamp(value, info.min, info.max);
  // Rounding cannot leave the range, since flags and choices have whole limits: for the crosshair
  // colour 2.6 becomes 3, and 9 has already been clamped to 6.
  if (info.kind != SettingInfo::Kind::Number) value = std::round(value);
  State& state = Loaded();
  state.values[static_cast<std::size_t>(s)] = value;
  Store(info, value);
  ++RevisionCounter();
  ApplyDirect(s);
}

void GameSettings::Cycle(Setting s) {
  const SettingInfo& info = Info(s);
  // For crosshair colour 6 this gives 7, above the limit, and so the first colour again; a flag
  // goes from 1 back to 0.
  const float next = Value(s) + 1;
  Set(s, next > info.max ? info.min : next);
}

std::string GameSettings::ValueText(Setting s) {
  const SettingInfo& info = Info(s);
  const float v = Value(s);
  char buf[32];
  switch (s) {
    case Setting::FieldOfView:
      std::snprintf(buf, sizeof buf, "%.0f°", static_cast<double>(v));
      return buf;
    case Setting::MasterVolume:
    case Setting::MusicVolume:
    case Setting::EffectsVolume:
      std::snprintf(buf, sizeof buf, "%.0f%%", static_cast<double>(v * 100));
      return buf;
    default:
      break;
  }
  if (info.kind == SettingInfo::Kind::Choice) return info.labels[static_cast<std::size_t>(v)];
  if (info.kind == SettingInfo::Kind::Flag) return v != 0 ? "开" : "关";
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

// The reference outlives Reload(), which assigns the state in place, but the stored keys are
// missing from it until the next access loads them.
const KeyBindings& GameSettings::Bindings() { return Loaded().bindings; }

KeyBindings::Result GameSettings::Rebind(Action a, engine::KeyCode key, Action* holder) {
  State& state = Loaded();
  const KeyBindings::Result r = state.bindings.Rebind(a, key, holder);
  if (r == KeyBindings::Result::Bound) {
    engine::Prefs().SetString(PrefKey(a), engine::KeyName(key));
    ++RevisionCounter();
  }
  return r;
}

void GameSettings::ResetBindings() {
  State& state = Loaded();
  state.bindings.ResetToDefaults();
  // Deleted, not overwritten: an absent key means the default at the next load.
  for (const ActionInfo& a : Actions()) engine::Prefs().DeleteKey(PrefKey(a.action));
  ++RevisionCounter();
}

void GameSettings::ResetAll() {
  State& state = Loaded();
  for (const SettingInfo& info : Infos()) {
    state.values[static_cast<std::size_t>(info.setting)] = info.defaultValue;
    engine::Prefs().DeleteKey(PrefKey(info.setting));
  }
  // Also raises the revision on behalf of the settings changed above. After it, applying one
  // volume is enough, as ApplyVolumes() sets all three.
  ResetBindings();
  ApplyDirect(Setting::MasterVolume);
  ApplyDirect(Setting::Fullscreen);
}

uint64_t GameSettings::Revision() {
  // A pending load raises the counter itself, so it has to happen first; otherwise the number
  // returned would be out of date at the next read of a setting.
  Loaded();
  return RevisionCounter();
}

void GameSettings::Reload() {
  // The store is not read here: the new state has loaded false, and the next access fills it.
  Current() = State();
  ++RevisionCounter();
}

float GameSettings::HorizontalAt16By9(float verticalDegrees) {
  // The tangent of half the angle scales with the picture's width: for 70 degrees vertical, tan 35
  // is 0.700, times 16/9 gives 1.245, and so about 102.4 degrees horizontal. kPi / 360 halves the
  // angle and converts it to radians in one step.
  return 2.0f * std::atan(std::tan(verticalDegrees * kPi / 360.0f) * kWide) * 180.0f / kPi;
}

float GameSettings::VerticalFieldOfView() {
  const float horizontal = Value(Setting::FieldOfView);
  // The reverse of HorizontalAt16By9(): the setting's limits of 60 and 120 give about 36 and 88.5
  // degrees. The ratio is fixed, so the result does not depend on the real shape of the screen.
  return 2.0f * std::atan(std::tan(horizontal * kPi / 360.0f) / kWide) * 180.0f / kPi;
}

void GameSettings::ApplyVolumes() {
  // With the sound off only the applied master volume is 0; the setting keeps its value, and the
  // next call with the sound on brings it back.
  engine::audio::SetVolume(SaveLoad::IsSoundOn() ? Value(Setting::MasterVolume) : 0.0f);
  engine::audio::SetGroupVolume(engine::AudioGroup::Music, Value(Setting::MusicVolume));
  engine::audio::SetGroupVolume(engine::AudioGroup::Effects, Value(Setting::EffectsVolume));
}

}  // namespace Korvath
