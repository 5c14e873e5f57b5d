/*
 * Keeps the name-to-type map of components, searches base chains for fields and operations, and
 * turns operation arguments into the type a method takes. TypeInfo::Register fills the map, and
 * Find and All read it back. A one-parameter operation built by TypeBuilder::Op calls ConvertArg
 * when it runs, so an argument that does not fit throws std::invalid_argument before the method is
 * entered.
 */
#include "engine/core/reflection.h"

#include <map>
#include <stdexcept>

#include "engine/platform/log.h"

namespace engine {
namespace {

// Built on first use, because types register from static initialisers in other .cpp files, whose
// order is not fixed. std::less<> lets Find search by string_view without building a string.
std::map<std::string, TypeInfo*, std::less<>>& Registry() {
  static std::map<std::string, TypeInfo*, std::less<>> types;
  return types;
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  // The derived type is searched first, so its field hides a base field of the same name.
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const auto& f : t->fields) {
      if (f.name == field) return &f;
    }
  }
  return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view op) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    for (const auto& o : t->ops) {
      if (o.name == op) return &o;
    }
  }
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    if (t == &other) return true;
  }
  return false;
}

const TypeInfo* TypeInfo::Find(std::string_view name) {
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeInfo::All() {
  std::vector<const TypeInfo*> out;
  for (auto& [name, t] : Registry()) out.push_back(t);
  return out;
}

void TypeInfo::Register(TypeInfo* type) {
  // emplace leaves an existing entry alone, so the first type keeps the name; registering the same
  // TypeInfo again is silent.
  auto [it, inserted] = Registry().emplace(type->name, type);
  if (!inserted && it->second != type) {
    log::Error("Reflection: two component types are registered as \"" + type->name + "\"; the first one is kept.");
  }
}

namespace detail {

namespace {
std::string ArgText(const OpArg& arg) {
  switch (arg.index()) {
    case 0: return "nothing";
    case 1: return std::get<bool>(arg) ? "true" : "false";
    case 2: return std::to_string(std::get<int>(arg));
    case 3: return std::to_string(std::get<float>(arg));
    default: return "\"" + std::get<std::string>(arg) + "\"";
  }
}
[[noreturn]] void BadArg(const OpArg& arg, std::string_view op, const char* want) {
  throw std::invalid_argument("operation " + std::string(op) + " takes " + want + ", not " + ArgText(arg));
}
}  // namespace

template <>
bool ConvertArg<bool>(const OpArg& arg, std::string_view op) {
  if (auto* b = std::get_if<bool>(&arg)) return *b;
  if (auto* i = std::get_if<int>(&arg)) return *i != 0;
  if (auto* s = std::get_if<std::string>(&arg)) {
    if (*s == "true" || *s == "True" || *s == "1") return true;
    if (*s == "false" || *s == "False" || *s == "0") return false;
  }
  BadArg(arg, op, "true or false");
}

template <>
int ConvertArg<int>(const OpArg& arg, std::string_view op) {
  if (auto* i = std::get_if<int>(&arg)) return *i;
  if (auto* b = std::get_if<bool>(&arg)) return *b ? 1 : 0;
  if (auto* f = std::get_if<float>(&arg)) {
    // Only a whole-number float passes: 2.0 becomes 2, while 2.5 truncates to 2, compares unequal
    // and ends in BadArg.
    if (*f == static_cast<float>(static_cast<int>(*f))) return static_cast<int>(*f);
  }
  if (auto* s = std::get_if<std::string>(&arg)) {
    try {
      std::size_t used = 0;
      int v = std::stoi(*s, &used);
      // The whole text must be used up: "3" gives 3, but in "3.5" stoi stops after one character,
      // so BadArg refuses it.
      if (used == s->size()) return v;
    } catch (const std::exception&) {
    }
  }
  BadArg(arg, op, "an integer");
}

template <>
float ConvertArg<float>(const OpArg& arg, std::string_view op) {
  if (auto* f = std::get_if<float>(&arg)) return *f;
  if (auto* i = std::get_if<int>(&arg)) return static_cast<float>(*i);
  if (auto* s = std::get_if<std::string>(&arg)) {
    try {
      std::size_t used = 0;
      float v = std::stof(*s, &used);
      if (used == s->size()) return v;
    } catch (const std::exception&) {
    }
  }
  BadArg(arg, op, "a number");
}

template <>
std::string ConvertArg<std::string>(const OpArg& arg, std::string_view) {
  // No argument kind is refused here; a float gets six decimals, so 0.5 becomes "0.500000".
  switch (arg.index()) {
    case 0: return "";
    case 1: return std::get<bool>(arg) ? "true" : "false";
    case 2: return std::to_string(std::get<int>(arg));
    case 3: return std::to_string(std::get<float>(arg));
    default: return std::get<std::string>(arg);
  }
}

}  // namespace detail
}  // namespace engine
