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

    SceneObject* o = runtime_.CreateObject(name);
    SceneBuilder::SetBuilding(*o, true);
    if (parent) o->transform().SetParent(parent, false);
    created_.push_back(o);
    if (depth == 0) roots_.push_back(o);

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
      ctx_.objectPath = path;
      ctx_.field = key;
      if (!IsObjectKey(key)) {
        ctx_.Error("unknown object key");
        continue;
      }
      try {
        ReadObjectKey(*o, key, it.value());
      } catch (const std::exception& e) {
        ctx_.Error(e.what());
      }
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

 private:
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
      try {
        if (key == "id") {
          std::string id;
          FieldCodec<std::string>::Read(it.value(), id, ctx_);
          if (ctx_.ids().Has(id)) ctx_.Error("the id \"" + id + "\" is used twice; the first one keeps it");
          else ctx_.ids().Add(id, Ref<SceneObject>(&o), Ref<Component>(c));
          continue;
        }
        if (key == "enabled") {
          bool enabled = true;
          FieldCodec<bool>::Read(it.value(), enabled, ctx_);
          SceneBuilder::SetEnabledRaw(*c, enabled);
          continue;
        }
        const FieldInfo* field = type->FindField(key);
        if (!field) {
          ctx_.Error("unknown field");
          continue;
        }
        field->read(static_cast<void*>(c), it.value(), ctx_);
      } catch (const std::exception& e) {
        ctx_.Error(e.what());
      }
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
  LoadContext ctx(t.data()->file + " (template " + t.name() + ")", local, &runtime.sceneTemplates_);
  Builder builder(runtime, ctx);
  SceneObject* root = builder.Build(t.data()->definition, parent, "");
  if (root) {
    if (position) root->transform().SetPosition(*position);
    if (rotation) root->transform().SetRotation(*rotation);
  }
  builder.Finish();
  return root;
}

}  // namespace engine
