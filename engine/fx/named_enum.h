#pragma once
// Scene-data codec for enums written as texts ("cube", "point", "cone"): each enum lists its
// names once in a specialisation of EnumNames; an unknown text is a load error that lists them.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_data.h"

namespace engine {

template <class E>
struct EnumNames;  // static const std::vector<std::pair<const char*, E>>& list();

template <class E>
struct NamedEnumCodec {
  static void Read(const nlohmann::json& v, E& out, LoadContext& ctx) {
    std::string all;
    for (const auto& [name, value] : EnumNames<E>::list()) {
      if (v.is_string() && v.get<std::string>() == name) {
        out = value;
        return;
      }
      all += all.empty() ? std::string("\"") + name + "\"" : std::string(", \"") + name + "\"";
    }
    ctx.Error("must be one of " + all + ", not " + v.dump());
  }
  static nlohmann::json Write(E value) {
    for (const auto& [name, e] : EnumNames<E>::list()) {
      if (e == value) return name;
    }
    return nullptr;
  }
};

template <class E>
const char* EnumName(E value) {
  for (const auto& [name, e] : EnumNames<E>::list()) {
    if (e == value) return name;
  }
  return "";
}

}  // namespace engine
