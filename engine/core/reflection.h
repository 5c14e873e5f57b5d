#pragma once
// Reflection of components and settings records: each type describes its scene-data fields
// (name -> member) and its named operations (name -> method) once. Scene loading fills fields by
// name; scheduled calls, UI bindings, animation events and host messages reach operations by exact
// name. An unknown name is a logged configuration error, never a guess.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/scene_value.h"

namespace engine {

class Component;
class LoadContext;

/// Argument of a named operation: none, or one bool, int, float or text.
using OpArg = std::variant<std::monostate, bool, int, float, std::string>;

struct FieldInfo {
  std::string name;
  /// `owner` points at the Component (for component types) or at the record.
  std::function<void(void* owner, const SceneValue& value, LoadContext& ctx)> read;
};

struct OpInfo {
  std::string name;
  /// Number of arguments the method takes (0 or 1).
  int arity = 0;
  /// Calls the method; converts the argument (text "3" -> int 3 and so on) or throws std::invalid_argument.
  std::function<void(Component* self, const OpArg& arg)> call;
};

class TypeInfo {
 public:
  std::string name;
  const TypeInfo* base = nullptr;
  /// Creates a fresh component with its defaults; empty for abstract types.
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  /// Looks in this type, then in its bases.
  const FieldInfo* FindField(std::string_view field) const;
  const OpInfo* FindOp(std::string_view op) const;
  bool IsA(const TypeInfo& other) const;

  /// Registered component type by name, or nullptr.
  static const TypeInfo* Find(std::string_view name);
  static std::vector<const TypeInfo*> All();
  static void Register(TypeInfo* type);
};

/// Reads one field type from scene data. Specialised for scalars, texts, vectors, colours,
/// rotations, layer masks, handles, templates, lists and records.
template <class T, class Enable = void>
struct FieldCodec;

/// Records: plain structs with `static void Describe(engine::RecordBuilder<S>&)`.
template <class S>
class RecordBuilder {
 public:
  template <class M>
  RecordBuilder& Field(std::string name, M S::*member) {
    fields_.push_back(FieldInfo{
        std::move(name),
        [member](void* owner, const SceneValue& v, LoadContext& ctx) {
          FieldCodec<M>::Read(v, static_cast<S*>(owner)->*member, ctx);
        }});
    return *this;
  }
  std::vector<FieldInfo>& fields() { return fields_; }

 private:
  std::vector<FieldInfo> fields_;
};

template <class S>
const std::vector<FieldInfo>& RecordFields() {
  static const std::vector<FieldInfo> fields = [] {
    RecordBuilder<S> b;
    S::Describe(b);
    return std::move(b.fields());
  }();
  return fields;
}

namespace detail {
template <class A>
using Plain = std::remove_cvref_t<A>;
/// Converts an operation argument to the method's parameter type.
template <class A>
A ConvertArg(const OpArg& arg, std::string_view op);
template <>
bool ConvertArg<bool>(const OpArg& arg, std::string_view op);
template <>
int ConvertArg<int>(const OpArg& arg, std::string_view op);
template <>
float ConvertArg<float>(const OpArg& arg, std::string_view op);
template <>
std::string ConvertArg<std::string>(const OpArg& arg, std::string_view op);
}  // namespace detail

/// Describes one component type. Use inside KORVATH_REGISTER.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// Inherits the fields and operations of a registered base type.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    info_.base = &B::StaticType();
    return *this;
  }

  template <class C, class M>
  TypeBuilder& Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    info_.fields.push_back(FieldInfo{
        std::move(name),
        [member](void* owner, const SceneValue& v, LoadContext& ctx) {
          T* self = static_cast<T*>(static_cast<Component*>(owner));
          FieldCodec<M>::Read(v, self->*member, ctx);
        }});
    return *this;
  }

  template <class C>
  TypeBuilder& Op(std::string name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.ops.push_back(OpInfo{std::move(name), 0, [method](Component* self, const OpArg&) {
                                 (static_cast<T*>(self)->*method)();
                               }});
    return *this;
  }

  template <class C, class A>
  TypeBuilder& Op(std::string name, void (C::*method)(A)) {
    static_assert(std::is_base_of_v<C, T>);
    std::string opName = name;
    info_.ops.push_back(OpInfo{std::move(name), 1, [method, opName](Component* self, const OpArg& arg) {
                                 (static_cast<T*>(self)->*method)(detail::ConvertArg<detail::Plain<A>>(arg, opName));
                               }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

namespace detail {
template <class T>
struct TypeRegistrar {
  TypeRegistrar(TypeInfo& info, const char* name, void (*describe)(TypeBuilder<T>&)) {
    info.name = name;
    if constexpr (!std::is_abstract_v<T>) {
      info.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    TypeBuilder<T> builder(info);
    describe(builder);
    TypeInfo::Register(&info);
  }
};
}  // namespace detail

}  // namespace engine

/// In the class body of a component.
#define KORVATH_COMPONENT(Class)                                                         \
 public:                                                                                 \
  static const ::engine::TypeInfo& StaticType();                                         \
  const ::engine::TypeInfo& Type() const override { return StaticType(); }               \
                                                                                         \
 private:

/// In one .cpp file: registers the type under its scene-data name and describes it.
///   KORVATH_REGISTER(GameManager) { t.Field("pauseObject", &GameManager::pauseObject).Op("StopGame", ...); }
#define KORVATH_REGISTER_AS(Class, Name)                                                        \
  static void KorvathDescribe_##Class(::engine::TypeBuilder<Class>& t);                         \
  const ::engine::TypeInfo& Class::StaticType() {                                               \
    static ::engine::TypeInfo info;                                                             \
    static ::engine::detail::TypeRegistrar<Class> registrar(info, Name, &KorvathDescribe_##Class); \
    return info;                                                                                \
  }                                                                                             \
  [[maybe_unused]] static const ::engine::TypeInfo& kKorvathType_##Class = Class::StaticType(); \
  static void KorvathDescribe_##Class([[maybe_unused]] ::engine::TypeBuilder<Class>& t)

#define KORVATH_REGISTER(Class) KORVATH_REGISTER_AS(Class, #Class)
