#pragma once
// The device culture: long date text and number text. The app picks one from the locale or a flag.
#include <chrono>
#include <string>

namespace engine {

class Culture {
 public:
  virtual ~Culture() = default;
  /// Culture name such as "en-US" or "de-DE".
  virtual std::string Name() const = 0;
  /// Long date text of a calendar day, e.g. "Tuesday, December 22, 2026" or "Dienstag, 22. Dezember 2026".
  virtual std::string LongDate(std::chrono::year_month_day day) const = 0;
  /// Decimal separator: "." or ",".
  virtual std::string DecimalSeparator() const = 0;
  /// General number text of a 32-bit float: shortest of fixed/scientific with 7 significant digits
  /// (rounded half away from zero), trailing zeros dropped, this culture's decimal separator ("1.5",
  /// "0.1", "1E+08", "-2,25", "779929.3"). Precisely: fixed notation when the decimal exponent X of
  /// the rounded value is -5 < X < 7 ("0.0001", "1234567"), else d.ddddddE+XX ("1E-05",
  /// "1.234568E+07"); "NaN", "Infinity", "-Infinity"; -0 is "0".
  std::string FloatText(float value) const;
  /// Integer text (no group separators).
  std::string IntText(long long value) const;
  /// Parses text written by FloatText in this culture; returns false on anything else.
  /// Also accepts a leading "+", a lower-case "e", blanks around the number and any letter case of
  /// "NaN" / "Infinity"; refuses group separators, the other culture's decimal separator and values
  /// outside the float range. `out` is only written on success.
  bool ParseFloat(const std::string& text, float& out) const;
};

/// Known cultures: "en-US" (decimal point) and "de-DE" (decimal comma). Returns nullptr when unknown.
const Culture* FindCulture(const std::string& name);
/// The culture of the running app (default "en-US").
const Culture& CurrentCulture();
/// Chooses the app's culture by name; returns false (and keeps the old one) when the name is unknown.
bool SetCurrentCulture(const std::string& name);
/// Picks the culture from LC_ALL / LC_NUMERIC / LANG ("de_DE.UTF-8" -> "de-DE"), else "en-US".
void ChooseCultureFromEnvironment();

/// Today's date on the local clock; tests may freeze it.
std::chrono::year_month_day Today();
void SetTodayForTests(std::chrono::year_month_day day);
void ClearTodayForTests();

}  // namespace engine
