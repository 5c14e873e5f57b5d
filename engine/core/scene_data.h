#pragma once
// Scene data: templates, the load context that reports errors with file, object path and field,
// and the codecs that read each field type from scene data (a SceneValue).
//   scalar: 1, 2.5, true, "text"        vectors: [x, y] / [x, y, z]      colour: [r, g, b(, a)] or "#rrggbb(aa)"
//   rotation (Quat): Euler degrees [x, y, z]     layer mask: ["Player", "Enemy"] or a number
//   object or component: "#id" (or null)      template: "@name"      list: [...]     record: {field: value}
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/core/scene_value.h"

namespace engine {

class SceneObject;
class Component;
class Transform;

/// An object definition that can be copied into the scene (a template file entry or a scene's
/// "templates" entry). Cheap to copy; empty when unset.
class Template {
 public:
  /// The name, the file and the definition (engine/core/scene_json.h).
  struct Data;
  Template() = default;
  explicit Template(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  bool valid() const { return data_ != nullptr; }
  explicit operator bool() const { return valid(); }
  const std::string& name() const;
  /// The "tag" of the definition; empty when it has none.
  std::string tag() const;
  const Data* data() const { return data_.get(); }
  bool operator==(const Template& o) const { return data_ == o.data_; }

 private:
  std::shared_ptr<const Data> data_;
};

/// What an "#id" names: an object, or one component of it.
struct IdTarget {
  SceneObject* object = nullptr;
  Component* component = nullptr;
};

/// The ids of one scene (or of one template copy, whose own ids shadow the scene's).
class IdTable {
 public:
  explicit IdTable(const IdTable* outer = nullptr) : outer_(outer) {}
  void Add(const std::string& id, Ref<SceneObject> object, Ref<Component> component);
  bool Has(const std::string& id) const { return entries_.count(id) > 0; }
  /// Resolves an id here or in the outer table; a destroyed target resolves to nothing.
  bool Find(const std::string& id, IdTarget& out) const;
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    Ref<SceneObject> object;
    Ref<Component> component;
  };
  const IdTable* outer_;
  std::map<std::string, Entry> entries_;
};

/// State of one load: where we are (for error lines), the ids, the templates, the pending references.
class LoadContext {
 public:
  LoadContext(std::string file, IdTable& ids, const std::map<std::string, Template>* sceneTemplates);

  std::string file;
  std::string objectPath;
  std::string field;

  /// Logs "file: object path: field: message" at error level.
  void Error(const std::string& message);
  std::size_t errorCount() const { return errors_; }

  /// The id scope in force: the load's table, or the scope of the template copy being built.
  IdTable& ids() { return *scope_; }
  /// Template copies placed in a scene get a scope of their own, so that two copies of one
  /// template do not fight over its inner ids; lookups fall back to the enclosing scope.
  void PushScope(IdTable* scope) { scopes_.push_back(scope_); scope_ = scope; }
  void PopScope() { scope_ = scopes_.back(); scopes_.pop_back(); }
  /// The scene's template of that name, else the template library's; logs and returns empty if none.
  Template FindTemplate(const std::string& name);
  /// Remembers a reference to resolve once every object of the load exists.
  void Defer(std::string id, std::function<bool(const IdTarget&)> assign, std::string expected);
  /// Resolves the deferred references; each failure is one error line.
  void ResolveDeferred();

 private:
  struct Pending {
    std::string id, expected, file, objectPath, field;
    std::function<bool(const IdTarget&)> assign;
    IdTable* scope;
  };
  IdTable& ids_;
  IdTable* scope_;
  std::vector<IdTable*> scopes_;
  const std::map<std::string, Template>* sceneTemplates_;
  std::vector<Pending> pending_;
  std::size_t errors_ = 0;
};

/// Templates in data/templates/*.json (each file: {"name": definition, ...}), loaded on first use.
Template FindLibraryTemplate(const std::string& name);
void ReloadTemplateLibrary();

// ---- codecs -------------------------------------------------------------------------------------

namespace detail {
[[noreturn]] void TypeMismatch(const SceneValue& v, const char* expected);
[[noreturn]] void OutOfRange(const SceneValue& v, const char* range);
/// The number as a float; refuses a value beyond the float range (it would not convert).
float ToFloat(const SceneValue& v);
template <class T>
inline constexpr bool kIsComponentRef = false;
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void Read(const SceneValue& v, bool& out, LoadContext&) {
    if (!v.IsBool()) detail::TypeMismatch(v, "true or false");
    out = v.AsBool();
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const SceneValue& v, T& out, LoadContext&) {
    using Limits = std::numeric_limits<T>;
    if (v.IsUnsigned()) {
      if (v.AsUint64() > static_cast<uint64_t>(Limits::max())) detail::OutOfRange(v, "of the field's integer type");
      out = static_cast<T>(v.AsUint64());
    } else if (v.IsInteger()) {
      const int64_t i = v.AsInt64();
      if ((Limits::is_signed && i < static_cast<int64_t>(Limits::min())) || (!Limits::is_signed && i < 0) ||
          (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(Limits::max()))) {
        detail::OutOfRange(v, "of the field's integer type");
      }
      out = static_cast<T>(i);
    } else if (v.IsFloat() && std::floor(v.AsDouble()) == v.AsDouble()) {
      // A whole number written with a fraction or an exponent (2.0, 1e3); checked before the
      // conversion, which is undefined for a value that does not fit.
      const double d = v.AsDouble();
      const double bound = std::ldexp(1.0, Limits::digits);  // exclusive; the lowest is -bound or 0
      if (!(d >= (Limits::is_signed ? -bound : 0.0) && d < bound)) {
        detail::OutOfRange(v, "of the field's integer type");
      }
      out = static_cast<T>(d);
    } else {
      detail::TypeMismatch(v, "an integer");
    }
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const SceneValue& v, T& out, LoadContext&) {
    if (!v.IsNumber()) detail::TypeMismatch(v, "a number");
    if constexpr (std::is_same_v<T, float>) {
      out = detail::ToFloat(v);
    } else {
      out = static_cast<T>(v.AsDouble());
    }
  }
};

// ---- enums ----------------------------------------------------------------------------------------
// An enum that scene data writes as a text ("cone", "Strafe") lists its names once, next to its
// declaration, in a specialisation of EnumNames; an enum without one reads its integer value.
//   template <> struct engine::EnumNames<Shape> {
//     static const std::vector<std::pair<const char*, Shape>>& list();  // {{"cone", Shape::Cone}, ...}
//     static constexpr bool numbers = true;  // optional: the integer values are accepted too
//   };
// An unknown text is a load error that lists the names; the field keeps its default.
// An enum of bits declares `static constexpr bool flags = true;` instead: its field reads a list of
// names ["FreezePositionY", "FreezeRotation"] (their bits or'd together; an unknown name is an error
// and is skipped) or an integer of bits (bits that no name has are an error and are dropped).

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::list(); };

/// The value named `name`; false (and `out` untouched) when there is none.
template <NamedEnum E>
bool EnumFromName(std::string_view name, E& out) {
  for (const auto& [n, e] : EnumNames<E>::list()) {
    if (name == n) {
      out = e;
      return true;
    }
  }
  return false;
}

/// The name of `value`, or "" when it has none.
template <NamedEnum E>
const char* EnumName(E value) {
  for (const auto& [n, e] : EnumNames<E>::list()) {
    if (e == value) return n;
  }
  return "";
}

template <NamedEnum T>
struct FieldCodec<T> {
  static void Read(const SceneValue& v, T& out, LoadContext& ctx) {
    if constexpr (kFlags) {
      ReadFlags(v, out, ctx);
    } else {
      ReadOne(v, out, ctx);
    }
  }

 private:
  static constexpr bool kNumbers = [] {
    if constexpr (requires { EnumNames<T>::numbers; }) return EnumNames<T>::numbers;
    return false;
  }();
  static constexpr bool kFlags = [] {
    if constexpr (requires { EnumNames<T>::flags; }) return EnumNames<T>::flags;
    return false;
  }();

  static void ReadFlags(const SceneValue& v, T& out, LoadContext& ctx) {
    long long known = 0;
    for (const auto& [n, e] : EnumNames<T>::list()) known |= static_cast<long long>(e);
    if (v.IsInteger()) {
      const long long bits = v.AsInt64();
      if (bits & ~known) ctx.Error("bits " + std::to_string(bits) + " include unknown ones; they are dropped");
      out = static_cast<T>(bits & known);
      return;
    }
    if (!v.IsArray()) detail::TypeMismatch(v, "a number or a list of names");
    long long bits = 0;
    const std::string base = ctx.field;
    for (std::size_t i = 0; i < v.Size(); ++i) {
      ctx.field = base + "[" + std::to_string(i) + "]";
      T one{};
      if (ReadOne(v[i], one, ctx)) bits |= static_cast<long long>(one);
    }
    ctx.field = base;
    out = static_cast<T>(bits);
  }

  /// One value by name (or by number where the enum takes numbers); false after an error line.
  static bool ReadOne(const SceneValue& v, T& out, LoadContext& ctx) {
    if (v.IsString() && EnumFromName(v.AsString(), out)) return true;
    if constexpr (kNumbers) {
      if (v.IsInteger()) {
        for (const auto& [n, e] : EnumNames<T>::list()) {
          if (static_cast<long long>(e) == v.AsInt64()) {
            out = e;
            return true;
          }
        }
      }
    }
    std::string all;
    for (const auto& [n, e] : EnumNames<T>::list()) {
      all += (all.empty() ? "\"" : ", \"") + std::string(n) + "\"";
      if constexpr (kNumbers) all += " (" + std::to_string(static_cast<long long>(e)) + ")";
    }
    ctx.Error("must be one of " + all + ", not " + v.Dump());
    return false;
  }
};

/// Enums without names read their integer value.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T> && !NamedEnum<T>>> {
  static void Read(const SceneValue& v, T& out, LoadContext&) {
    if (!v.IsInteger()) detail::TypeMismatch(v, "an integer");
    out = static_cast<T>(static_cast<int>(v.AsInt64()));
  }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const SceneValue& v, std::string& out, LoadContext&) {
    if (!v.IsString()) detail::TypeMismatch(v, "a text");
    out = v.AsString();
  }
};

template <>
struct FieldCodec<Vec2> {
  static void Read(const SceneValue& v, Vec2& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Vec3> {
  static void Read(const SceneValue& v, Vec3& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Quat> {
  static void Read(const SceneValue& v, Quat& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Color> {
  static void Read(const SceneValue& v, Color& out, LoadContext& ctx);
};
template <>
struct FieldCodec<LayerMask> {
  static void Read(const SceneValue& v, LayerMask& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Template> {
  static void Read(const SceneValue& v, Template& out, LoadContext& ctx);
};

namespace detail {
/// Reads "#id" (or null); returns false for null.
bool ReadId(const SceneValue& v, std::string& id);
bool AssignObject(const IdTarget& t, Ref<SceneObject>& out);
bool AssignTransform(const IdTarget& t, Ref<Transform>& out);
}  // namespace detail

template <>
struct FieldCodec<Ref<SceneObject>> {
  static void Read(const SceneValue& v, Ref<SceneObject>& out, LoadContext& ctx) {
    std::string id;
    out = nullptr;
    if (!detail::ReadId(v, id)) return;
    ctx.Defer(id, [&out](const IdTarget& t) { return detail::AssignObject(t, out); }, "a scene object");
  }
};

template <>
struct FieldCodec<Ref<Transform>> {
  static void Read(const SceneValue& v, Ref<Transform>& out, LoadContext& ctx) {
    std::string id;
    out = nullptr;
    if (!detail::ReadId(v, id)) return;
    ctx.Defer(id, [&out](const IdTarget& t) { return detail::AssignTransform(t, out); }, "a transform");
  }
};

/// A component handle: "#id" names the component itself, or an object whose first component of
/// the type is taken.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static void Read(const SceneValue& v, Ref<T>& out, LoadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const SceneValue& v, std::vector<T>& out, LoadContext& ctx) {
    if (!v.IsArray()) detail::TypeMismatch(v, "a list");
    // Sized before reading so that deferred references into the elements stay valid.
    out.clear();
    out.resize(v.Size());
    std::string base = ctx.field;
    for (std::size_t i = 0; i < v.Size(); ++i) {
      ctx.field.assign(base).append(1, '[').append(std::to_string(i)).append(1, ']');
      try {
        FieldCodec<T>::Read(v[i], out[i], ctx);
      } catch (const std::exception& e) {
        ctx.Error(e.what());
      }
    }
    ctx.field = base;
  }
};

/// Fills a record's fields from a record of scene data; unknown names are errors, the rest still load.
void ReadFields(const std::vector<FieldInfo>& fields, const std::string& typeName, void* owner,
                const SceneValue& v, LoadContext& ctx);

template <class S>
concept DescribedRecord = requires(RecordBuilder<S>& b) { S::Describe(b); };

template <DescribedRecord S>
struct FieldCodec<S> {
  static void Read(const SceneValue& v, S& out, LoadContext& ctx) {
    if (!v.IsObject()) detail::TypeMismatch(v, "a record {field: value}");
    ReadFields(RecordFields<S>(), "record", &out, v, ctx);
  }
};

}  // namespace engine

#include "engine/core/scene_object.h"

namespace engine {
template <class T>
void FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::Read(
    const SceneValue& v, Ref<T>& out, LoadContext& ctx) {
  std::string id;
  out = nullptr;
  if (!detail::ReadId(v, id)) return;
  ctx.Defer(
      id,
      [&out](const IdTarget& t) {
        if (t.component) {
          if (auto* c = dynamic_cast<T*>(t.component)) {
            out = c;
            return true;
          }
        }
        if (t.object) {
          if (auto* c = t.object->GetComponent<T>()) {
            out = c;
            return true;
          }
        }
        return false;
      },
      "a component of the field's type");
}
}  // namespace engine
