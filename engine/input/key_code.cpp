/*
 * Maps key codes to their texts and back, and to controller labels. One macro list generates both
 * the enum and the name array, so a code's number is its index there; the reverse table is built
 * from that array on first use, and scene loading looks key texts up through it.
 */
#include "engine/input/key_code.h"

#include "engine/core/scene_json.h"

#include <array>
#include <unordered_map>

namespace engine {
namespace {

const std::array<std::string, kKeyCodeCount>& Names() {
  static const std::array<std::string, kKeyCodeCount> names{
#define KORVATH_KEY_TEXT(name) #name,
      KORVATH_KEY_CODES(KORVATH_KEY_TEXT)
#undef KORVATH_KEY_TEXT
  };
  return names;
}

// The string_view keys point into the static array of Names(), which is finished before this table
// and so also outlives it.
const std::unordered_map<std::string_view, KeyCode>& ByName() {
  static const auto table = [] {
    std::unordered_map<std::string_view, KeyCode> t;
    const auto& names = Names();
    for (int i = 0; i < kKeyCodeCount; ++i) t.emplace(names[i], static_cast<KeyCode>(i));
    return t;
  }();
  return table;
}

}  // namespace

const std::string& KeyName(KeyCode key) {
  int i = static_cast<int>(key);
  // Index 0 is None, the first entry of the key list.
  return Names()[i >= 0 && i < kKeyCodeCount ? i : 0];
}

bool KeyFromName(std::string_view name, KeyCode& out) {
  auto it = ByName().find(name);
  if (it == ByName().end()) return false;
  // Written only on a match, so a failed lookup leaves the caller's value alone. "None" is itself
  // a match.
  out = it->second;
  return true;
}

const std::string& KeyLabel(KeyCode key) {
  static const std::unordered_map<KeyCode, std::string> labels{
      {KeyCode::PadSouth, "A"},          {KeyCode::PadEast, "B"},         {KeyCode::PadWest, "X"},
      {KeyCode::PadNorth, "Y"},          {KeyCode::PadBack, "Back"},      {KeyCode::PadStart, "Start"},
      {KeyCode::PadLeftStick, "LS"},     {KeyCode::PadRightStick, "RS"},  {KeyCode::PadLeftShoulder, "LB"},
      {KeyCode::PadRightShoulder, "RB"}, {KeyCode::PadDpadUp, "D-pad up"}, {KeyCode::PadDpadDown, "D-pad down"},
      {KeyCode::PadDpadLeft, "D-pad left"}, {KeyCode::PadDpadRight, "D-pad right"},
      {KeyCode::PadLeftTrigger, "LT"},   {KeyCode::PadRightTrigger, "RT"}};
  auto it = labels.find(key);
  // Keyboard keys, mouse buttons and PadConnected have no label here and fall back to their key
  // text.
  return it != labels.end() ? it->second : KeyName(key);
}

void FieldCodec<KeyCode>::Read(const SceneValue& value, KeyCode& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  if (!v.is_string()) detail::TypeMismatch(v, "a key text such as \"Space\"");
  if (!KeyFromName(v.get<std::string>(), out)) ctx.Error("there is no key named \"" + v.get<std::string>() + "\"");
}

}  // namespace engine
