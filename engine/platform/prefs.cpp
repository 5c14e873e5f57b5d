#include "engine/platform/prefs.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/core/float_chars.h"
#include "engine/core/utf8.h"

// The file is one JSON object with a section per value type, so that an integer stays an integer
// and a float that happens to be whole stays a float:
//
//   {"ints": {"Grenade": 3}, "floats": {"Volume": 0.5}, "strings": {"AllDay": "/Tuesday, ..."}}
//
// Every section is optional. A float is written as the shortest decimal that reads back as the same
// 32-bit value; the three values JSON has no number for are written as the texts "NaN",
// "Infinity" and "-Infinity" in the "floats" section. Loading is strict: anything else (another
// top-level member, a value of the wrong kind, an integer outside 32 bits, a key in two sections)
// makes the whole file corrupt, so it is moved aside whole rather than half-read and then
// overwritten by the next save.

namespace engine {
namespace {

using Json = nlohmann::json;

constexpr const char* kInts = "ints";
constexpr const char* kFloats = "floats";
constexpr const char* kStrings = "strings";

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ReplaceInvalidUtf8(const std::string& s) {
  return Json::parse(Json(s).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

std::string CheckedText(const std::string& text, const char* what, const std::string& key) {
  if (IsValidUtf8(text)) return text;
  std::string fixed = ReplaceInvalidUtf8(text);
  log::Error(std::string("PreferenceStore: the ") + what + " \"" + fixed +
             "\" is not valid UTF-8; its invalid bytes are stored as U+FFFD" +
             (key.empty() ? std::string() : " (key \"" + ReplaceInvalidUtf8(key) + "\")"));
  return fixed;
}

// Lookups use the same key that a Set of the same bytes stored.
std::string LookupKey(const std::string& key) { return IsValidUtf8(key) ? key : ReplaceInvalidUtf8(key); }

Json FloatJson(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // The shortest decimal of the float, as a double, prints as that decimal ("0.1", not
  // "0.10000000149011612"); keep the exact double should it not read back as the same float.
  const std::string text = ShortestFloatText(value);
  double shortest = 0.0;
  ParseFloatChars(text.data(), text.data() + text.size(), shortest);
  return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

struct Corrupt {
  std::string reason;
};

float FloatFromJson(const std::string& key, const Json& j) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<float>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
  }
  if (!j.is_number()) throw Corrupt{"the float \"" + key + "\" is not a number"};
  const double d = j.get<double>();
  // Beyond the midpoint between the largest float and 2^128 the value would round to infinity.
  const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
  if (!(std::fabs(d) < limit)) throw Corrupt{"the float \"" + key + "\" is outside the float range"};
  return static_cast<float>(d);
}

int32_t IntFromJson(const std::string& key, const Json& j) {
  if (j.is_number_unsigned()) {
    const auto u = j.get<uint64_t>();
    if (u <= uint64_t(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(u);
  } else if (j.is_number_integer()) {
    const auto i = j.get<int64_t>();
    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(i);
  } else {
    throw Corrupt{"the integer \"" + key + "\" is not an integer"};
  }
  throw Corrupt{"the integer \"" + key + "\" is outside 32 bits"};
}

std::map<std::string, PreferenceStore::Value> ValuesFromJson(const std::string& bytes) {
  Json root;
  try {
    root = Json::parse(bytes);
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." -> "parse error at line 1, ..."
    std::string what = e.what();
    if (const auto close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    throw Corrupt{"not JSON: " + what};
  }
  if (!root.is_object()) throw Corrupt{"the top level is not an object"};

  std::map<std::string, PreferenceStore::Value> values;
  for (const auto& [section, entries] : root.items()) {
    if (section != kInts && section != kFloats && section != kStrings)
      throw Corrupt{"unknown member \"" + section + "\""};
    if (!entries.is_object()) throw Corrupt{"\"" + section + "\" is not an object"};
    for (const auto& [key, j] : entries.items()) {
      PreferenceStore::Value value;
      if (section == kInts) {
        value = IntFromJson(key, j);
      } else if (section == kFloats) {
        value = FloatFromJson(key, j);
      } else if (j.is_string()) {
        value = j.get<std::string>();
      } else {
        throw Corrupt{"the text \"" + key + "\" is not a string"};
      }
      if (!values.emplace(key, std::move(value)).second)
        throw Corrupt{"the key \"" + key + "\" is in two sections"};
    }
  }
  return values;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file) { Open(std::move(file)); }

void PreferenceStore::Open(std::filesystem::path file) {
  file_ = std::move(file);
  values_.clear();
  dirty_ = false;

  std::error_code ec;
  const auto status = std::filesystem::status(file_, ec);
  if (status.type() == std::filesystem::file_type::not_found) return;  // first run: nothing stored yet

  RemoveStaleTemporaryFiles(file_);
  std::string problem;
  try {
    values_ = ValuesFromJson(ReadFile(file_, kMaxPrefsFileBytes));
    return;
  } catch (const Corrupt& c) {
    problem = Quoted(file_) + " is corrupt (" + c.reason + ")";
  } catch (const std::exception& e) {
    problem = "cannot load " + Quoted(file_) + " (" + e.what() + ")";
  }
  values_.clear();
  int error = 0;
  if (const auto aside = MoveFileAside(file_, error)) {
    log::Error("PreferenceStore: " + problem + "; moved it to " + Quoted(*aside) + " and starting empty");
  } else {
    log::Error("PreferenceStore: " + problem + "; could not move it aside (" + std::strerror(error) +
               ") and starting empty");
  }
}

int32_t PreferenceStore::GetInt(const std::string& key, int32_t fallback) const {
  const auto it = values_.find(LookupKey(key));
  if (it == values_.end()) return fallback;
  const auto* v = std::get_if<int32_t>(&it->second);
  return v ? *v : fallback;
}

float PreferenceStore::GetFloat(const std::string& key, float fallback) const {
  const auto it = values_.find(LookupKey(key));
  if (it == values_.end()) return fallback;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
  const auto it = values_.find(LookupKey(key));
  if (it == values_.end()) return fallback;
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : fallback;
}

bool PreferenceStore::HasKey(const std::string& key) const { return values_.count(LookupKey(key)) != 0; }

namespace {

// Stores `value` and reports whether anything changed. NaN equals NaN here: storing it again is
// no change.
bool Store(std::map<std::string, PreferenceStore::Value>& values, std::string key, PreferenceStore::Value value) {
  const auto it = values.find(key);
  if (it != values.end() && it->second.index() == value.index()) {
    const auto* oldFloat = std::get_if<float>(&it->second);
    const auto* newFloat = std::get_if<float>(&value);
    if (oldFloat ? std::memcmp(oldFloat, newFloat, sizeof(float)) == 0 : it->second == value) return false;
  }
  values.insert_or_assign(std::move(key), std::move(value));
  return true;
}

}  // namespace

void PreferenceStore::SetInt(const std::string& key, int32_t value) {
  dirty_ |= Store(values_, CheckedText(key, "key", ""), value);
}

void PreferenceStore::SetFloat(const std::string& key, float value) {
  dirty_ |= Store(values_, CheckedText(key, "key", ""), value);
}

void PreferenceStore::SetString(const std::string& key, const std::string& value) {
  std::string checkedKey = CheckedText(key, "key", "");
  std::string checkedValue = CheckedText(value, "text", checkedKey);
  dirty_ |= Store(values_, std::move(checkedKey), std::move(checkedValue));
}

void PreferenceStore::DeleteKey(const std::string& key) { dirty_ |= values_.erase(LookupKey(key)) != 0; }

void PreferenceStore::DeleteAll() {
  dirty_ |= !values_.empty();
  values_.clear();
}

void PreferenceStore::Save() {
  if (!dirty_ || file_.empty()) return;
  Json root = {{kInts, Json::object()}, {kFloats, Json::object()}, {kStrings, Json::object()}};
  for (const auto& [key, value] : values_) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
      root[kInts][key] = *i;
    } else if (const auto* f = std::get_if<float>(&value)) {
      root[kFloats][key] = FloatJson(*f);
    } else {
      root[kStrings][key] = std::get<std::string>(value);
    }
  }
  // Texts were checked when set; `replace` keeps a dump from throwing should one slip through.
  const std::string bytes = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  try {
    WriteFileAtomically(file_, bytes);
  } catch (const std::exception& e) {
    throw PrefsError(std::string("PreferenceStore: ") + e.what());
  }
  dirty_ = false;
}

PreferenceStore& Prefs() {
  static PreferenceStore store;
  return store;
}

void SetPrefs(PreferenceStore store) { Prefs() = std::move(store); }

}  // namespace engine
