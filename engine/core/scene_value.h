#pragma once
// One value of scene data as the field codecs read it: a read-only view of a parsed value (null,
// true or false, a number, a text, a list or a record). The parsed data itself stays inside the
// engine (engine/core/scene_json.h, for the engine's own modules); components, game code and the
// engine's public headers see only this view.
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class SceneDocument;

class SceneValue {
 public:
  /// A view of a value parsed by the engine (its JSON type); the value must outlive the view.
  template <class J>
    requires requires(const J& j) {
      typename J::value_t;
      j.is_discarded();
    }
  SceneValue(const J& parsed) : value_(&parsed) {}

  bool IsNull() const;
  bool IsBool() const;
  bool IsNumber() const;
  /// A whole number written without a fraction or an exponent (signed or not).
  bool IsInteger() const;
  /// A whole number >= 0 written without a fraction or an exponent.
  bool IsUnsigned() const;
  /// A number written with a fraction or an exponent.
  bool IsFloat() const;
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;

  // The value as that type; each throws std::invalid_argument for a value of another kind.
  bool AsBool() const;
  int64_t AsInt64() const;
  uint64_t AsUint64() const;
  double AsDouble() const;
  std::string AsString() const;

  /// Elements of a list or entries of a record; 0 for anything else.
  std::size_t Size() const;
  /// Element `i` of a list (i < Size()).
  SceneValue operator[](std::size_t i) const;
  /// The value as JSON text, for error lines.
  std::string Dump() const;

  /// The parsed value, for engine/core/scene_json.h.
  const void* parsed() const { return value_; }

 private:
  const void* value_;
};

}  // namespace engine
