/*
 * Backs SceneValue with nlohmann::json: each call casts the view's untyped pointer back to the
 * JSON node and asks it, so the public header needs no JSON library.
 */
#include "engine/core/scene_value.h"

#include <stdexcept>

#include "engine/core/scene_json.h"

namespace engine {
namespace {

const nlohmann::json& J(const void* v) { return *static_cast<const nlohmann::json*>(v); }

template <class T>
T As(const void* v) {
  try {
    return J(v).get<T>();
  } catch (const nlohmann::json::exception& e) {
    // Rethrown as a standard type, so callers can catch a failed read without knowing the JSON
    // library.
    throw std::invalid_argument(e.what());
  }
}

}  // namespace

bool SceneValue::IsNull() const { return J(value_).is_null(); }
bool SceneValue::IsBool() const { return J(value_).is_boolean(); }
bool SceneValue::IsNumber() const { return J(value_).is_number(); }
// Holds for unsigned numbers too: a parsed 5 passes this and IsUnsigned, -5 only this.
bool SceneValue::IsInteger() const { return J(value_).is_number_integer(); }
bool SceneValue::IsUnsigned() const { return J(value_).is_number_unsigned(); }
bool SceneValue::IsFloat() const { return J(value_).is_number_float(); }
bool SceneValue::IsString() const { return J(value_).is_string(); }
bool SceneValue::IsArray() const { return J(value_).is_array(); }
bool SceneValue::IsObject() const { return J(value_).is_object(); }

bool SceneValue::AsBool() const { return As<bool>(value_); }
int64_t SceneValue::AsInt64() const { return As<int64_t>(value_); }
uint64_t SceneValue::AsUint64() const { return As<uint64_t>(value_); }
double SceneValue::AsDouble() const { return As<double>(value_); }
std::string SceneValue::AsString() const { return As<std::string>(value_); }

std::size_t SceneValue::Size() const {
  const nlohmann::json& v = J(value_);
  // The library gives a text or number size 1; here it counts as 0.
  return v.is_array() || v.is_object() ? v.size() : 0;
}

// A bad index throws the library's own exception, not std::invalid_argument.
SceneValue SceneValue::operator[](std::size_t i) const { return SceneValue(J(value_).at(i)); }

std::string SceneValue::Dump() const { return J(value_).dump(); }

}  // namespace engine
