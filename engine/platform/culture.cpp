#include "engine/platform/culture.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "engine/core/float_chars.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

// Significant digits of the general format for 32-bit floats.
constexpr int kFloatDigits = 7;

// Zero-padded year: "2026", "0987".
std::string YearText(int year) {
  char buf[16];
  std::snprintf(buf, sizeof buf, year < 0 ? "-%04d" : "%04d", year < 0 ? -year : year);
  return buf;
}

// A day that does not exist (February 30) has no long date: logged, and the text is empty.
std::string InvalidDate(std::chrono::year_month_day day) {
  log::Error("Culture: cannot write the long date of the invalid day " + std::to_string(int(day.year())) + "-" +
             std::to_string(unsigned(day.month())) + "-" + std::to_string(unsigned(day.day())));
  return "";
}

class EnglishUs final : public Culture {
 public:
  std::string Name() const override { return "en-US"; }
  std::string DecimalSeparator() const override { return "."; }
  // "dddd, MMMM d, yyyy"
  std::string LongDate(std::chrono::year_month_day day) const override {
    static constexpr std::array<const char*, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                        "Thursday", "Friday", "Saturday"};
    static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",
                                                            "May",     "June",     "July",      "August",
                                                            "September", "October", "November", "December"};
    if (!day.ok()) return InvalidDate(day);
    const std::chrono::weekday wd{std::chrono::sys_days{day}};
    return std::string(kDays[wd.c_encoding()]) + ", " + kMonths[unsigned(day.month()) - 1] + " " +
           std::to_string(unsigned(day.day())) + ", " + YearText(int(day.year()));
  }
};

class GermanGermany final : public Culture {
 public:
  std::string Name() const override { return "de-DE"; }
  std::string DecimalSeparator() const override { return ","; }
  // "dddd, d. MMMM yyyy"
  std::string LongDate(std::chrono::year_month_day day) const override {
    static constexpr std::array<const char*, 7> kDays = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                        "Donnerstag", "Freitag", "Samstag"};
    static constexpr std::array<const char*, 12> kMonths = {"Januar", "Februar", "M\u00e4rz",    "April",
                                                            "Mai",    "Juni",    "Juli",         "August",
                                                            "September", "Oktober", "November", "Dezember"};
    if (!day.ok()) return InvalidDate(day);
    const std::chrono::weekday wd{std::chrono::sys_days{day}};
    return std::string(kDays[wd.c_encoding()]) + ", " + std::to_string(unsigned(day.day())) + ". " +
           kMonths[unsigned(day.month()) - 1] + " " + YearText(int(day.year()));
  }
};

const EnglishUs kEnglishUs;
const GermanGermany kGermanGermany;

std::atomic<const Culture*>& Current() {
  static std::atomic<const Culture*> current{&kEnglishUs};
  return current;
}

std::optional<std::chrono::year_month_day>& FrozenToday() {
  static std::optional<std::chrono::year_month_day> day;
  return day;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "de_DE.UTF-8@euro" -> "de-DE"; "C" and "POSIX" stay as they are (and are unknown cultures).
std::string CultureNameFromLocale(std::string locale) {
  const auto cut = locale.find_first_of(".@");
  if (cut != std::string::npos) locale.resize(cut);
  for (char& c : locale)
    if (c == '_') c = '-';
  return locale;
}

}  // namespace

// General format "G" with 7 significant digits: the exact value is rounded to 7 significant digits
// to nearest, ties away from zero (779929.25 gives "779929.3"), as the runtime whose preference
// texts this game shares writes them; with the decimal exponent X of the rounded value, it is
// written in fixed notation when -5 < X < 7 and as d.dddE+XX otherwise (the exponent signed and
// at least two digits). Trailing zeros of the fraction are dropped, and the separator goes away
// with an empty fraction. Zero of either sign is "0".
std::string Culture::FloatText(float value) const {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0.0f) return "0";
  std::string out = std::signbit(value) ? "-" : "";

  // Every digit of the float: its exact decimal expansion has at most 112 significant digits, and
  // printf writes them exactly, so the digits after the seventh decide the rounding by themselves.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.*e", 120, std::fabs(static_cast<double>(value)));
  const std::string_view text(buf);
  const auto e = text.find('e');
  std::string all;
  for (char c : text.substr(0, e))
    if (IsDigit(c)) all += c;
  int exponent = std::atoi(buf + e + 1);
  std::string digits = all.substr(0, kFloatDigits);
  if (all[kFloatDigits] >= '5') {
    int i = kFloatDigits - 1;
    while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
    if (i >= 0) {
      ++digits[std::size_t(i)];
    } else {
      digits = "1" + digits.substr(0, kFloatDigits - 1);  // 9999999|5 carries into a new digit
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const std::string sep = DecimalSeparator();
  if (exponent >= kFloatDigits || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += sep + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out + exp;
  }
  if (exponent < 0) return out + "0" + sep + std::string(std::size_t(-exponent - 1), '0') + digits;
  const std::size_t whole = std::size_t(exponent) + 1;
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + sep + digits.substr(whole);
}

std::string Culture::IntText(long long value) const { return std::to_string(value); }

// Accepts an optional sign, digits with this culture's decimal separator, an optional exponent
// (E or e, optional sign), and "NaN" / "Infinity" in any letter case; blanks around the number are
// ignored. Group separators and the other culture's decimal separator are refused, as are texts
// whose value is outside the float range.
bool Culture::ParseFloat(const std::string& text, float& out) const {
  std::string_view s(text);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (EqualsIgnoringCase(s, "NaN")) {
    out = std::nanf("");
    return true;
  }
  if (EqualsIgnoringCase(s, "Infinity")) {
    out = negative ? -INFINITY : INFINITY;
    return true;
  }

  // Rewrite into the plain form ParseFloatChars reads: digits, '.', digits, 'e', sign, digits.
  const std::string sep = DecimalSeparator();
  std::string plain = negative ? "-" : "";
  std::size_t i = 0;
  std::size_t mantissaDigits = 0;
  while (i < s.size() && IsDigit(s[i])) plain += s[i++], ++mantissaDigits;
  if (s.substr(i, sep.size()) == sep) {
    plain += '.';
    i += sep.size();
    while (i < s.size() && IsDigit(s[i])) plain += s[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    std::size_t exponentDigits = 0;
    while (i < s.size() && IsDigit(s[i])) plain += s[i++], ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != s.size()) return false;

  return ParseFloatChars(plain.data(), plain.data() + plain.size(), out);
}

const Culture* FindCulture(const std::string& name) {
  const std::string normal = CultureNameFromLocale(name);
  for (const Culture* c : {static_cast<const Culture*>(&kEnglishUs), static_cast<const Culture*>(&kGermanGermany)})
    if (EqualsIgnoringCase(normal, c->Name())) return c;
  return nullptr;
}

const Culture& CurrentCulture() { return *Current().load(); }

bool SetCurrentCulture(const std::string& name) {
  const Culture* c = FindCulture(name);
  if (!c) return false;
  Current().store(c);
  return true;
}

// The first of LC_ALL, LC_NUMERIC and LANG that is set and not empty decides, as in the C library;
// a locale with no culture of ours ("C", "fr_FR.UTF-8") gives "en-US".
void ChooseCultureFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    const Culture* c = FindCulture(value);
    Current().store(c ? c : &kEnglishUs);
    return;
  }
  Current().store(&kEnglishUs);
}

std::chrono::year_month_day Today() {
  if (FrozenToday()) return *FrozenToday();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{unsigned(local.tm_mon + 1)},
                                     std::chrono::day{unsigned(local.tm_mday)}};
}

void SetTodayForTests(std::chrono::year_month_day day) { FrozenToday() = day; }
void ClearTodayForTests() { FrozenToday().reset(); }

}  // namespace engine
