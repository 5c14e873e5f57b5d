#include "engine/core/scene_builder.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/core/runtime_internal.h"
#include "engine/core/scene_json.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Keys are compared as views: a view compares the lengths first, a text compares the characters.
bool IsObjectKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"name",     "id",    "tag",        "layer",    "active",   "position",
                                               "rotation", "scale", "components", "children", "template", "comment"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

/// The text under `key`, or `fallback` when it is missing or not a text.
std::string TextOr(const json& def, const char* key, const std::string& fallback) {
  auto it = def.find(key);
  return it != def.end() && it->is_string() ? it->get<std::string>() : fallback;
}

/// A definition with its template (if any) folded in. Both are JSON objects.
json Overlay(const json& base, const json& over) {
  json out = base;
  for (auto it = over.begin(); it != over.end(); ++it) {
    if (it.key() == "template") continue;
    if (it.key() == "components" && it->is_array() && out.contains("components") && out["components"].is_array()) {
      json& comps = out["components"];
      for (const auto& c : *it) {
        bool merged = false;
        if (c.is_object() && c.contains("type")) {
          for (auto& existing : comps) {
            if (existing.is_object() && existing.value("type", json()) == c["type"]) {
              for (auto f = c.begin(); f != c.end(); ++f) existing[f.key()] = f.value();
              merged = true;
              break;
            }
          }
        }
        if (!merged) comps.push_back(c);
      }
      continue;
    }
    if (it.key() == "children" && it->is_array() && out.contains("children") && out["children"].is_array()) {
      for (const auto& c : *it) out["children"].push_back(c);
      continue;
    }
    out[it.key()] = it.value();
  }
  return out;
}

/// What a key of a component definition sets, besides "type".
enum class ComponentKey : uint8_t { kId, kEnabled, kField };

ComponentKey KindOfComponentKey(std::string_view key) {
  if (key == "id") return ComponentKey::kId;
  if (key == "enabled") return ComponentKey::kEnabled;
  return ComponentKey::kField;
}

}  // namespace

/// A template's definition read once into the steps of building a copy: each object's name and
/// path, the object keys it reads, and for each component its type and the keys it sets, with the
/// places that error lines name. The values stay in the definition and are read by each copy as
/// before; what the plan saves is finding the keys, types and fields again. Only a definition that
/// the builder reads without a complaint of its own, and that does not start from another template,
/// has a plan: what it builds is then the same, step for step, as what Build makes of the text.
struct BuildPlan {
  struct Key {
    /// A transform key whose value reads without an error: read once, when planned, since its
    /// reading depends on nothing but the value.
    enum class Pose : uint8_t { kNone, kPosition, kRotation, kScale };
    std::string_view key;  // in the definition
    const nlohmann::json* value;
    Pose pose = Pose::kNone;
    Vec3 vector;    // kPosition, kScale
    Quat rotation;  // kRotation
  };
  struct Field {
    std::string place;  // "Type.key", as error lines name it
    ComponentKey kind;
    const FieldInfo* info;  // for kField
    const nlohmann::json* value;
  };
  struct Component {
    const TypeInfo* type;
    std::string place;  // "components[i]"
    std::vector<Field> fields;
  };
  struct Object {
    std::string name;
    std::string path;
    std::vector<Key> keys;
    std::vector<Component> components;
    std::vector<Object> children;
  };
  std::string file;  // the load context's file, naming the template
  Object root;
};

namespace {

/// The key of a plan, with its value read now when it is a transform key that reads without an
/// error (one that does not is read, and reported, at every copy as before).
BuildPlan::Key PlanKey(std::string_view key, const json& value) {
  using Pose = BuildPlan::Key::Pose;
  BuildPlan::Key planned{key, &value, Pose::kNone, {}, {}};
  const Pose pose = key == "position" ? Pose::kPosition
                    : key == "rotation" ? Pose::kRotation
                    : key == "scale"    ? Pose::kScale
                                        : Pose::kNone;
  if (pose == Pose::kNone) return planned;
  IdTable ids;
  LoadContext unused("", ids, nullptr);  // the transform codecs read the value alone
  try {
    if (pose == Pose::kRotation) {
      FieldCodec<Quat>::Read(value, planned.rotation, unused);
    } else {
      FieldCodec<Vec3>::Read(value, planned.vector, unused);
    }
  } catch (const std::exception&) {
    return planned;
  }
  if (unused.errorCount() == 0) planned.pose = pose;
  return planned;
}

/// Reads `def` into `out`; false when the builder would report anything about the definition itself
/// or when it starts from a template (such a definition is built from the text each time).
bool PlanObject(const json& def, const std::string& parentPath, int depth, BuildPlan::Object& out) {
  if (!def.is_object() || depth > 64 || def.contains("template")) return false;
  const auto nameIt = def.find("name");
  if (nameIt != def.end() && !nameIt->is_string()) return false;
  out.name = nameIt != def.end() ? nameIt->get<std::string>() : "Object";
  out.path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
  const json* comps = nullptr;
  const json* children = nullptr;
  for (auto it = def.begin(); it != def.end(); ++it) {
    const std::string_view key = it.key();
    if (key == "components") {
      comps = &it.value();
    } else if (key == "children") {
      children = &it.value();
    } else if (!IsObjectKey(key)) {
      return false;
    } else if (key != "name" && key != "comment") {
      out.keys.push_back(PlanKey(key, it.value()));
    }
  }
  if (comps) {
    if (!comps->is_array()) return false;
    for (std::size_t i = 0; i < comps->size(); ++i) {
      const json& c = (*comps)[i];
      const auto typeIt = c.is_object() ? c.find("type") : c.end();
      if (typeIt == c.end() || !typeIt->is_string()) return false;
      const std::string& typeName = typeIt->get_ref<const std::string&>();
      const TypeInfo* type = TypeInfo::Find(typeName);
      if (!type || !type->create) return false;
      BuildPlan::Component& planned = out.components.emplace_back();
      planned.type = type;
      planned.place = "components[" + std::to_string(i) + "]";
      for (auto it = c.begin(); it != c.end(); ++it) {
        const std::string_view key = it.key();
        if (key == "type" || key == "comment") continue;
        const ComponentKey kind = KindOfComponentKey(key);
        const FieldInfo* field = kind == ComponentKey::kField ? type->FindField(key) : nullptr;
        if (kind == ComponentKey::kField && !field) return false;
        planned.fields.push_back({typeName + "." + std::string(key), kind, field, &it.value()});
      }
    }
  }
  if (children) {
    if (!children->is_array()) return false;
    for (const auto& c : *children) {
      if (!PlanObject(c, out.path, depth + 1, out.children.emplace_back())) return false;
    }
  }
  return true;
}

/// The plan of template `t`, made on its first copy; null when it is built from the text.
const BuildPlan* PlanOf(const Template& t) {
  const Template::Data& data = *t.data();
  if (!data.planned) {
    data.planned = true;
    auto plan = std::make_shared<BuildPlan>();
    if (PlanObject(data.definition, "", 0, plan->root)) {
      plan->file = data.file + " (template " + data.name + ")";
      data.plan = std::move(plan);
    }
  }
  return data.plan.get();
}

class Builder {
 public:
  Builder(Runtime& runtime, LoadContext& ctx) : runtime_(runtime), ctx_(ctx) {}

  SceneObject* Build(const json& def, Transform* parent, const std::string& parentPath, int depth = 0) {
    if (!def.is_object()) {
      ctx_.objectPath = parentPath;
      ctx_.field = "";
      ctx_.Error("an object definition must be a JSON object");
      return nullptr;
    }
    if (depth > 64) {
      ctx_.objectPath = parentPath;
      ctx_.Error("objects are nested more than 64 deep (a template that contains itself?)");
      return nullptr;
    }
    // The definition as written, or a copy with its template folded in (a plain definition is
    // read in place: copying it would copy its whole subtree once per level of nesting).
    json overlaid;
    const json* fullDef = &def;
    bool ownScope = false;
    if (const auto templateIt = def.find("template"); templateIt != def.end()) {
      ctx_.objectPath = parentPath + "/" + TextOr(def, "name", "?");
      ctx_.field = "template";
      Template t;
      try {
        FieldCodec<Template>::Read(*templateIt, t, ctx_);
      } catch (const std::exception& e) {
        ctx_.Error(e.what());
      }
      if (t && !t.data()->definition.is_object()) {
        ctx_.Error("the template \"" + t.name() + "\" is not an object definition; the object is built without it");
      } else if (t) {
        overlaid = Overlay(t.data()->definition, def);
        fullDef = &overlaid;
        ownScope = true;
      }
    }
    const json& full = *fullDef;
    const auto nameIt = full.find("name");
    const std::string name = nameIt != full.end() && nameIt->is_string() ? nameIt->get<std::string>() : "Object";
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    ctx_.objectPath = path;
    if (nameIt != full.end() && !nameIt->is_string()) {
      ctx_.field = "name";
      ctx_.Error("expected a text; the object is named \"" + name + "\"");
    }

    SceneObject* o = StartObject(name, parent, depth);

    if (ownScope) {
      // The id written on the placement names the copy in the enclosing scope; every id inside
      // the template (its root's own id included, unless the placement gives one) stays local.
      if (def.contains("id")) {
        ctx_.field = "id";
        try {
          ReadObjectKey(*o, "id", def["id"]);
        } catch (const std::exception& e) {
          ctx_.Error(e.what());
        }
        overlaid.erase("id");
      }
      scopes_.push_back(std::make_unique<IdTable>(&ctx_.ids()));
      ctx_.PushScope(scopes_.back().get());
    }
    // One pass over the keys: the components and children are built after the object's own keys.
    const json* comps = nullptr;
    const json* children = nullptr;
    for (auto it = full.begin(); it != full.end(); ++it) {
      const std::string_view key = it.key();
      if (key == "components") {
        comps = &it.value();
        continue;
      }
      if (key == "children") {
        children = &it.value();
        continue;
      }
      if (!IsObjectKey(key)) {
        ctx_.objectPath = path;
        ctx_.field = key;
        ctx_.Error("unknown object key");
        continue;
      }
      SetObjectKey(*o, path, key, it.value());
    }
    if (comps) {
      if (!comps->is_array()) {
        ctx_.objectPath = path;
        ctx_.field = "components";
        ctx_.Error("must be a list of components");
      } else {
        for (std::size_t i = 0; i < comps->size(); ++i) BuildComponent(*o, (*comps)[i], path, i);
      }
    }
    if (children) {
      if (!children->is_array()) {
        ctx_.objectPath = path;
        ctx_.field = "children";
        ctx_.Error("must be a list of objects");
      } else {
        for (const auto& c : *children) Build(c, &o->transform(), path, depth + 1);
      }
    }
    if (ownScope) ctx_.PopScope();
    return o;
  }

  /// After every object exists: resolve references, then wake in definition order.
  void Finish() {
    ctx_.ResolveDeferred();
    for (SceneObject* o : created_) {
      if (o->alive()) SceneBuilder::SetBuilding(*o, false);
    }
    for (SceneObject* o : roots_) {
      if (o->alive()) RuntimeInternal::RefreshActivation(o);
    }
    for (SceneObject* o : created_) {
      if (!o->alive() || !o->activeInHierarchy()) continue;
      for (std::size_t i = 0; i < o->components().size(); ++i) RuntimeInternal::Wake(o->components()[i].get());
    }
  }

  /// Builds a copy from its template's plan: the same objects, keys, components and fields, in the
  /// same order, as Build makes from the definition.
  SceneObject* BuildPlanned(const BuildPlan::Object& plan, Transform* parent, int depth = 0) {
    ctx_.objectPath = plan.path;
    SceneObject* o = StartObject(plan.name, parent, depth);
    for (const BuildPlan::Key& k : plan.keys) {
      switch (k.pose) {
        case BuildPlan::Key::Pose::kPosition: o->transform().SetLocalPosition(k.vector); break;
        case BuildPlan::Key::Pose::kRotation: o->transform().SetLocalRotation(k.rotation); break;
        case BuildPlan::Key::Pose::kScale: o->transform().SetLocalScale(k.vector); break;
        case BuildPlan::Key::Pose::kNone: SetObjectKey(*o, plan.path, k.key, *k.value); break;
      }
    }
    for (const BuildPlan::Component& c : plan.components) {
      ctx_.objectPath = plan.path;
      ctx_.field = c.place;
      Component* component = o->AddComponent(*c.type);
      for (const BuildPlan::Field& f : c.fields) {
        ctx_.objectPath = plan.path;
        ctx_.field = f.place;
        SetComponentKey(*o, *component, f.kind, f.info, *f.value);
      }
    }
    for (const BuildPlan::Object& child : plan.children) BuildPlanned(child, &o->transform(), depth + 1);
    return o;
  }

 private:
  /// Reads one of the object keys of `o` (named in error lines by `path`).
  void SetObjectKey(SceneObject& o, const std::string& path, std::string_view key, const json& v) {
    ctx_.objectPath = path;
    ctx_.field = key;
    try {
      ReadObjectKey(o, key, v);
    } catch (const std::exception& e) {
      ctx_.Error(e.what());
    }
  }

  void ReadObjectKey(SceneObject& o, std::string_view key, const json& v) {
    if (key == "name" || key == "components" || key == "children" || key == "template" || key == "comment") return;
    if (key == "id") {
      std::string id;
      FieldCodec<std::string>::Read(v, id, ctx_);
      if (ctx_.ids().Has(id)) ctx_.Error("the id \"" + id + "\" is used twice; the first one keeps it");
      else ctx_.ids().Add(id, Ref<SceneObject>(&o), nullptr);
    } else if (key == "tag") {
      std::string tag;
      FieldCodec<std::string>::Read(v, tag, ctx_);
      o.SetTag(tag);
    } else if (key == "layer") {
      std::string layer;
      FieldCodec<std::string>::Read(v, layer, ctx_);
      int n = NameToLayer(layer);
      if (n < 0) ctx_.Error("there is no layer named \"" + layer + "\"");
      else o.SetLayer(n);
    } else if (key == "active") {
      bool active = true;
      FieldCodec<bool>::Read(v, active, ctx_);
      SceneBuilder::SetActiveSelfRaw(o, active);
    } else if (key == "position") {
      Vec3 p;
      FieldCodec<Vec3>::Read(v, p, ctx_);
      o.transform().SetLocalPosition(p);
    } else if (key == "rotation") {
      Quat q;
      FieldCodec<Quat>::Read(v, q, ctx_);
      o.transform().SetLocalRotation(q);
    } else if (key == "scale") {
      Vec3 s;
      FieldCodec<Vec3>::Read(v, s, ctx_);
      o.transform().SetLocalScale(s);
    }
  }

  void BuildComponent(SceneObject& o, const json& def, const std::string& path, std::size_t index) {
    ctx_.objectPath = path;
    ctx_.field = "components[" + std::to_string(index) + "]";
    const auto typeIt = def.is_object() ? def.find("type") : def.end();
    if (typeIt == def.end() || !typeIt->is_string()) {
      ctx_.Error("a component must be an object with a \"type\" text");
      return;
    }
    const std::string& typeName = typeIt->get_ref<const std::string&>();
    const TypeInfo* type = TypeInfo::Find(typeName);
    if (!type) {
      ctx_.Error("unknown component type \"" + typeName + "\"");
      return;
    }
    if (!type->create) {
      ctx_.Error("component type \"" + typeName + "\" is abstract and cannot be placed");
      return;
    }
    Component* c = o.AddComponent(*type);
    for (auto it = def.begin(); it != def.end(); ++it) {
      const std::string_view key = it.key();
      ctx_.objectPath = path;
      ctx_.field.assign(typeName).append(1, '.').append(key);  // in place: no new text per field
      if (key == "type" || key == "comment") continue;
      const ComponentKey kind = KindOfComponentKey(key);
      const FieldInfo* field = kind == ComponentKey::kField ? type->FindField(key) : nullptr;
      if (kind == ComponentKey::kField && !field) {
        ctx_.Error("unknown field");
        continue;
      }
      SetComponentKey(o, *c, kind, field, it.value());
    }
  }

  /// Creates an object of the copy being built, under `parent` (none for a root).
  SceneObject* StartObject(const std::string& name, Transform* parent, int depth) {
    SceneObject* o = runtime_.CreateObject(name);
    SceneBuilder::SetBuilding(*o, true);
    if (parent) o->transform().SetParent(parent, false);
    created_.push_back(o);
    if (depth == 0) roots_.push_back(o);
    return o;
  }

  /// Sets one key of component `c` of `o`: its id, its enabled flag or a field of its type.
  void SetComponentKey(SceneObject& o, Component& c, ComponentKey kind, const FieldInfo* field, const json& v) {
    try {
      switch (kind) {
        case ComponentKey::kId: {
          std::string id;
          FieldCodec<std::string>::Read(v, id, ctx_);
          if (ctx_.ids().Has(id)) ctx_.Error("the id \"" + id + "\" is used twice; the first one keeps it");
          else ctx_.ids().Add(id, Ref<SceneObject>(&o), Ref<Component>(&c));
          return;
        }
        case ComponentKey::kEnabled: {
          bool enabled = true;
          FieldCodec<bool>::Read(v, enabled, ctx_);
          SceneBuilder::SetEnabledRaw(c, enabled);
          return;
        }
        case ComponentKey::kField: field->read(static_cast<void*>(&c), v, ctx_); return;
      }
    } catch (const std::exception& e) {
      ctx_.Error(e.what());
    }
  }

  Runtime& runtime_;
  LoadContext& ctx_;
  std::vector<SceneObject*> created_;
  std::vector<SceneObject*> roots_;
  std::vector<std::unique_ptr<IdTable>> scopes_;  // live until the references are resolved
};

}  // namespace

void SceneBuilder::SetBuilding(SceneObject& o, bool building) { o.building_ = building; }
void SceneBuilder::SetActiveSelfRaw(SceneObject& o, bool active) { o.activeSelf_ = active; }
void SceneBuilder::SetEnabledRaw(Component& c, bool enabled) { c.enabled_ = enabled; }

bool SceneBuilder::BuildScene(Runtime& runtime, const json& scene, const std::string& file) {
  runtime.sceneTemplates_.clear();
  if (!scene.is_object()) {
    log::Error(file + ": a scene file must be a JSON object; nothing was loaded.");
    return false;
  }
  if (scene.contains("objects") && !scene["objects"].is_array()) {
    log::Error(file + ": objects: must be a list of object definitions; nothing was loaded.");
    return false;
  }
  if (scene.contains("templates")) {
    const json& templates = scene["templates"];
    if (templates.is_object()) {
      for (auto it = templates.begin(); it != templates.end(); ++it) {
        if (!it.value().is_object()) {
          log::Error(file + ": templates." + it.key() + ": must be an object definition; it is left out.");
          continue;
        }
        auto data = std::make_shared<Template::Data>(Template::Data{it.key(), file, it.value()});
        runtime.sceneTemplates_[it.key()] = Template(std::move(data));
      }
    } else {
      log::Error(file + ": templates: must be an object {name: definition}.");
    }
  }
  LoadContext ctx(file, runtime.sceneIds_, &runtime.sceneTemplates_);
  Builder builder(runtime, ctx);
  if (scene.contains("objects")) {
    for (const auto& def : scene["objects"]) builder.Build(def, nullptr, "");
  }
  builder.Finish();
  return true;
}

SceneObject* SceneBuilder::Instantiate(Runtime& runtime, const Template& t, const Vec3* position, const Quat* rotation,
                                       Transform* parent) {
  IdTable local(&runtime.sceneIds_);
  const BuildPlan* plan = PlanOf(t);
  LoadContext ctx(plan ? plan->file : t.data()->file + " (template " + t.name() + ")", local, &runtime.sceneTemplates_);
  Builder builder(runtime, ctx);
  SceneObject* root = plan ? builder.BuildPlanned(plan->root, parent) : builder.Build(t.data()->definition, parent, "");
  if (root) {
    if (position) root->transform().SetPosition(*position);
    if (rotation) root->transform().SetRotation(*rotation);
  }
  builder.Finish();
  return root;
}

}  // namespace engine
