#pragma once
// MirelPlayerprefs: arrays of floats, integers, bools and texts, and 3D vectors, stored as one
// text each in the key-value preference store. Numbers are written and read in the device's
// current culture; elements are joined with "|" (texts: with a separator of the caller's choice,
// newline by default, unescaped).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Korvath {

/// A stored piece that the number or bool parser does not accept.
class ArrayFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MirelPlayerprefs {
 public:
  // Set operations: false (and nothing stored) for an empty array, or when the store fails.
  // Get operations without a default: an empty array for an absent key. With a default: for an
  // absent key, `defaultSize` copies of `defaultValue`, not stored; a negative size throws
  // std::invalid_argument. A piece that does not parse throws ArrayFormatError.

  static bool SetFloatArray(const std::string& key, const std::vector<float>& floatArray);
  static std::vector<float> GetFloatArray(const std::string& key);
  static std::vector<float> GetFloatArray(const std::string& key, float defaultValue, int defaultSize);

  static bool SetIntArray(const std::string& key, const std::vector<int32_t>& intArray);
  static std::vector<int32_t> GetIntArray(const std::string& key);
  static std::vector<int32_t> GetIntArray(const std::string& key, int32_t defaultValue, int defaultSize);

  static bool SetBoolArray(const std::string& key, const std::vector<bool>& boolArray);
  static std::vector<bool> GetBoolArray(const std::string& key);
  static std::vector<bool> GetBoolArray(const std::string& key, bool defaultValue, int defaultSize);

  /// Stored as the float array x, y, z.
  static bool SetVector3(const std::string& key, engine::Vec3 vector);
  /// The first three elements of the float array; the zero vector when it has fewer than three.
  static engine::Vec3 GetVector3(const std::string& key);

  static bool SetStringArray(const std::string& key, char separator, const std::vector<std::string>& stringArray);
  static bool SetStringArray(const std::string& key, const std::vector<std::string>& stringArray);
  static std::vector<std::string> GetStringArray(const std::string& key, char separator);
  static std::vector<std::string> GetStringArray(const std::string& key);
  static std::vector<std::string> GetStringArray(const std::string& key, char separator,
                                                 const std::string& defaultValue, int defaultSize);
  static std::vector<std::string> GetStringArray(const std::string& key, const std::string& defaultValue,
                                                 int defaultSize);
};

}  // namespace Korvath
