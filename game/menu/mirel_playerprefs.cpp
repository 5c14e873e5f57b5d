/*
 * Turns arrays into one text each for the preference store and back. The setters for numbers,
 * bools and vectors go through SetArray, which joins the elements' texts and hands the result to
 * Store; their getters go through GetArray, which splits the stored text and runs a parser on each
 * piece. String arrays use the same Store and Split but need no parser. The overloads with a
 * default look for the key first and build the default array only when it is absent. Nothing is
 * cached here, so each read parses the stored text again.
 */
#include "game/menu/mirel_playerprefs.h"

#include <exception>
#include <string_view>

#include "engine/platform/culture.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"

namespace Korvath {
namespace {

// Keeps elements apart even where the culture writes a decimal comma: 1.5 and 2 become "1,5|2".
constexpr char kSeparator = '|';
// Texts may therefore contain "|", but not a line break, unless the caller picks another
// separator.
constexpr char kTextSeparator = '\n';

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Stores `text`; a store error is logged and reported as false.
bool Store(const char* operation, const std::string& key, const std::string& text) {
  try {
    // Changes the store only; no Save() is called here, so writing the preference file is left to
    // the caller.
    engine::Prefs().SetString(key, text);
    return true;
  } catch (const std::exception& e) {
    engine::log::Error(std::string("MirelPlayerprefs: ") + operation + "(" + Quoted(key) + ") could not store the value: " +
                       e.what());
    return false;
  }
}

// Puts the separator between elements and not at the ends: 1, 2, 3 becomes "1|2|3". An empty array
// is refused because its text would read back as one empty piece, not as no elements.
template <class T, class TextOf>
bool SetArray(const char* operation, const std::string& key, const std::vector<T>& values, TextOf textOf) {
  if (values.empty()) return false;
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += kSeparator;
    text += textOf(values[i]);
  }
  return Store(operation, key, text);
}

// Splits at every separator; empty pieces count, so "" is one empty piece and "1||2" three.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // After a trailing separator, start equals the text's length and substr gives an empty piece,
    // so "a|" splits into "a" and "".
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// T has to be named by the caller, since no argument reveals it. The read is all or nothing: one
// bad piece throws and the elements parsed before it are dropped.
template <class T, class Parse>
std::vector<T> GetArray(const char* operation, const std::string& key, Parse parse) {
  std::vector<T> values;
  if (!engine::Prefs().HasKey(key)) return values;
  const std::vector<std::string> pieces = Split(engine::Prefs().GetString(key), kSeparator);
  values.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    T value{};
    // The parser's answer completes the message: "1|x" read by GetIntArray reports element 1 "x"
    // is not an integer.
    if (const std::string problem = parse(pieces[i], value); !problem.empty()) {
      throw ArrayFormatError(std::string("MirelPlayerprefs: ") + operation + "(" + Quoted(key) + "): element " +
                             std::to_string(i) + " " + Quoted(pieces[i]) + " is not " + problem);
    }
    values.push_back(value);
  }
  return values;
}

template <class T>
std::vector<T> Defaults(const char* operation, const std::string& key, T value, int size) {
  // Checked before the cast below, where -1 would become a huge unsigned size. Zero is allowed and
  // gives an empty array.
  if (size < 0)
    throw std::invalid_argument(std::string("MirelPlayerprefs: ") + operation + "(" + Quoted(key) + "): default size " +
                                std::to_string(size) + " is negative");
  return std::vector<T>(static_cast<std::size_t>(size), value);
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns a view into the caller's characters, which must outlive it; an all-blank text gives an
// empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds only A to Z, independent of the culture, which is enough for the two words ParseBool
// compares.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
    const char y = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Each parser returns "" on success, else what the piece should have been.
std::string ParseFloat(const std::string& piece, float& out) {
  const engine::Culture& culture = engine::CurrentCulture();
  if (culture.ParseFloat(piece, out)) return "";
  return "a number in the " + culture.Name() + " culture";
}

// A decimal integer with blanks around it and an optional leading sign.
std::string ParseInt(const std::string& piece, int32_t& out) {
  std::string_view s = Trim(piece);
  bool negative = false;
  // Takes one sign at most: in "--5" the second minus reaches the digit loop and is refused.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Catches an empty or blank piece and a sign with no digits after it.
  if (s.empty()) return "an integer";
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return "an integer";
    value = value * 10 + (c - '0');
    // Allows one more than INT32_MAX because "-2147483648" is negated only after the loop.
    // Stopping here also keeps a long run of digits from overflowing the 64-bit value.
    if (value > int64_t{INT32_MAX} + 1) return "an integer in the 32-bit range";
  }
  if (negative) value = -value;
  // Refuses "2147483648" without a minus, which the loop lets through.
  if (value > INT32_MAX || value < INT32_MIN) return "an integer in the 32-bit range";
  out = static_cast<int32_t>(value);
  return "";
}

// Accepts blanks around the word and either case, so " TRUE " is true; "1" and "0" are refused.
std::string ParseBool(const std::string& piece, bool& out) {
  const std::string_view s = Trim(piece);
  if (EqualsIgnoringCase(s, "true")) {
    out = true;
    return "";
  }
  if (EqualsIgnoringCase(s, "false")) {
    out = false;
    return "";
  }
  return "True or False";
}

// Uses the same current culture as ParseFloat, so both sides agree on the decimal mark.
std::string FloatText(float v) { return engine::CurrentCulture().FloatText(v); }
std::string IntText(int32_t v) { return engine::CurrentCulture().IntText(v); }
std::string BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace

bool MirelPlayerprefs::SetFloatArray(const std::string& key, const std::vector<float>& floatArray) {
  return SetArray("SetFloatArray", key, floatArray, FloatText);
}

std::vector<float> MirelPlayerprefs::GetFloatArray(const std::string& key) {
  return GetArray<float>("GetFloatArray", key, ParseFloat);
}

// A present key decides the result: a stored text that does not parse throws and does not fall
// back to the default.
std::vector<float> MirelPlayerprefs::GetFloatArray(const std::string& key, float defaultValue, int defaultSize) {
  if (engine::Prefs().HasKey(key)) return GetFloatArray(key);
  return Defaults("GetFloatArray", key, defaultValue, defaultSize);
}

bool MirelPlayerprefs::SetIntArray(const std::string& key, const std::vector<int32_t>& intArray) {
  return SetArray("SetIntArray", key, intArray, IntText);
}

std::vector<int32_t> MirelPlayerprefs::GetIntArray(const std::string& key) {
  return GetArray<int32_t>("GetIntArray", key, ParseInt);
}

std::vector<int32_t> MirelPlayerprefs::GetIntArray(const std::string& key, int32_t defaultValue, int defaultSize) {
  if (engine::Prefs().HasKey(key)) return GetIntArray(key);
  return Defaults("GetIntArray", key, defaultValue, defaultSize);
}

bool MirelPlayerprefs::SetBoolArray(const std::string& key, const std::vector<bool>& boolArray) {
  return SetArray("SetBoolArray", key, boolArray, BoolText);
}

std::vector<bool> MirelPlayerprefs::GetBoolArray(const std::string& key) {
  // vector<bool> has no addressable elements; parse into bytes first.
  const std::vector<char> bytes = GetArray<char>("GetBoolArray", key, [](const std::string& piece, char& out) {
    bool b = false;
    std::string problem = ParseBool(piece, b);
    // After a failed parse this is just false, and GetArray throws before using it.
    out = b;
    return problem;
  });
  // Each byte is 0 or 1 and converts straight back to a bool.
  return std::vector<bool>(bytes.begin(), bytes.end());
}

std::vector<bool> MirelPlayerprefs::GetBoolArray(const std::string& key, bool defaultValue, int defaultSize) {
  if (engine::Prefs().HasKey(key)) return GetBoolArray(key);
  return Defaults("GetBoolArray", key, defaultValue, defaultSize);
}

// Three elements are never an empty array, so false here means that the store failed. The text has
// the form SetFloatArray writes.
bool MirelPlayerprefs::SetVector3(const std::string& key, engine::Vec3 vector) {
  return SetArray("SetVector3", key, std::vector<float>{vector.x, vector.y, vector.z}, FloatText);
}

// Parses every stored element before taking three, so a bad fourth one still throws.
engine::Vec3 MirelPlayerprefs::GetVector3(const std::string& key) {
  const std::vector<float> v = GetArray<float>("GetVector3", key, ParseFloat);
  if (v.size() < 3) return engine::Vec3::Zero();
  return {v[0], v[1], v[2]};
}

// The elements must not contain the separator: with ',' the single text "a,b" reads back as two.
bool MirelPlayerprefs::SetStringArray(const std::string& key, char separator,
                                      const std::vector<std::string>& stringArray) {
  if (stringArray.empty()) return false;
  std::string text;
  for (std::size_t i = 0; i < stringArray.size(); ++i) {
    if (i > 0) text += separator;
    text += stringArray[i];
  }
  return Store("SetStringArray", key, text);
}

bool MirelPlayerprefs::SetStringArray(const std::string& key, const std::vector<std::string>& stringArray) {
  return SetStringArray(key, kTextSeparator, stringArray);
}

// Give the separator the array was stored with; another one leaves the elements joined. Pieces are
// returned as they are, blanks included, so ArrayFormatError does not arise here.
std::vector<std::string> MirelPlayerprefs::GetStringArray(const std::string& key, char separator) {
  if (!engine::Prefs().HasKey(key)) return {};
  return Split(engine::Prefs().GetString(key), separator);
}

std::vector<std::string> MirelPlayerprefs::GetStringArray(const std::string& key) {
  return GetStringArray(key, kTextSeparator);
}

std::vector<std::string> MirelPlayerprefs::GetStringArray(const std::string& key, char separator,
                                                          const std::string& defaultValue, int defaultSize) {
  if (engine::Prefs().HasKey(key)) return GetStringArray(key, separator);
  return Defaults("GetStringArray", key, defaultValue, defaultSize);
}

// Uses the same separator as the SetStringArray overload that takes none, so these two belong
// together.
std::vector<std::string> MirelPlayerprefs::GetStringArray(const std::string& key, const std::string& defaultValue,
                                                          int defaultSize) {
  return GetStringArray(key, kTextSeparator, defaultValue, defaultSize);
}

}  // namespace Korvath
