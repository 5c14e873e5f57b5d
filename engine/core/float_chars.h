#pragma once
// The shortest decimal text of a float or double that reads back as the same value, and the
// strict reading of such a text: std::to_chars / std::from_chars where the standard library
// has them for floating point, else printf / strtod in the "C" locale (the WebAssembly
// toolchain's libc++ has them for integers only).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace engine {

/// The shortest text that reads back as `value` ("0.1", "1e+20", "inf", "nan").
template <typename T>
std::string ShortestFloatText(T value) {
  static_assert(std::is_floating_point_v<T>);
#if defined(__cpp_lib_to_chars)
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
#else
  // The fewest significant digits whose text reads back as the same value.
  constexpr int kMaxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
  char text[64];
  for (int digits = 1; digits <= kMaxDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    T back;
    if constexpr (sizeof(T) == sizeof(float)) {
      back = std::strtof(text, nullptr);
    } else {
      back = static_cast<T>(std::strtod(text, nullptr));
    }
    if (back == value || value != value) break;
  }
  return text;
#endif
}

/// Reads a plain decimal ("-12.5", "3e-7") filling [first, last) wholly, as std::from_chars
/// does: false (and `out` unchanged) for anything else or a value out of range.
template <typename T>
bool ParseFloatChars(const char* first, const char* last, T& out) {
  static_assert(std::is_floating_point_v<T>);
#if defined(__cpp_lib_to_chars)
  T value{};
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return false;
  out = value;
  return true;
#else
  // strtod also takes spaces, a '+', hex and "inf"; from_chars' plain form has none of them.
  if (first == last) return false;
  for (const char* p = first; p != last; ++p) {
    const char c = *p;
    const bool plain = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
    if (!plain || (c == '+' && p == first)) return false;
  }
  const std::string text(first, last);
  char* end = nullptr;
  T value;
  if constexpr (sizeof(T) == sizeof(float)) {
    value = std::strtof(text.c_str(), &end);
  } else {
    value = static_cast<T>(std::strtod(text.c_str(), &end));
  }
  if (end != text.c_str() + text.size()) return false;
  if (value == static_cast<T>(HUGE_VAL) || value == -static_cast<T>(HUGE_VAL)) return false;
  out = value;
  return true;
#endif
}

}  // namespace engine
