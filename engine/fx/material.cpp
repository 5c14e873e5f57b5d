/*
 * Reads material definitions from scene data and answers property lookups, with defaults for unset
 * ones. A material field given by name gets the shared object from FxSystem::SceneMaterial(); an
 * inline definition gets a new Material, copied from an earlier equal read if FxSystem kept one.
 * Either way a first read goes through ReadMaterial(), which reports a bad entry and goes on to
 * the next. The readers extend ctx.field so that errors name the exact entry, and restore it
 * afterwards.
 */
#include "engine/fx/material.h"

#include "engine/core/scene_json.h"
#include "engine/fx/fx_system.h"

namespace engine {

using json = nlohmann::json;

// Looks up with find(), since operator[] would add the property on a mere read; HasFloat() tells
// an unset property from one set to 0.
float Material::GetFloat(const std::string& property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::White() : it->second;
}

const std::string& Material::GetTexture(const std::string& property) const {
  // The result is a reference, so the unset case needs a text that outlives the call.
  static const std::string none;
  auto it = textures_.find(property);
  return it == textures_.end() ? none : it->second;
}

Vec2 Material::GetTextureOffset(const std::string& property) const {
  auto it = offsets_.find(property);
  return it == offsets_.end() ? Vec2() : it->second;
}

Vec2 Material::GetTextureScale(const std::string& property) const {
  auto it = scales_.find(property);
  return it == scales_.end() ? Vec2(1, 1) : it->second;
}

namespace {

// Expects ctx.field to hold the path without `key`, which it appends itself: base "m", key
// "floats" and entry "_Metallic" give "m.floats._Metallic".
template <class F>
void EachEntry(const json& v, const std::string& key, LoadContext& ctx, F&& fn) {
  std::string base = ctx.field;
  ctx.field.append(1, '.').append(key);
  if (!v.is_object()) {
    ctx.Error("must be an object {property: value}");
  } else {
    for (auto it = v.begin(); it != v.end(); ++it) {
      // In place: no new text per entry.
      ctx.field.assign(base).append(1, '.').append(key).append(1, '.').append(it.key());
      // Caught per entry, so one bad value does not cost the entries after it.
      try {
        fn(it.key(), it.value());
      } catch (const std::exception& e) {
        ctx.Error(e.what());
      }
    }
  }
  ctx.field = base;
}

}  // namespace

void ReadMaterial(const SceneValue& value, Material& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  if (!v.is_object()) detail::TypeMismatch(v, "a material {\"color\", \"mainTexture\", ...} or a material name");
  std::string base = ctx.field;
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    const json& val = it.value();
    ctx.field.assign(base).append(1, '.').append(k);  // in place: no new text per key
    try {
      if (k == "name") {
        FieldCodec<std::string>::Read(val, out.name, ctx);
      } else if (k == "shader") {
        FieldCodec<std::string>::Read(val, out.shader, ctx);
      } else if (k == "color") {
        // Read into a local first: if the codec throws, the setter is not reached and the property
        // stays unset.
        Color c;
        FieldCodec<Color>::Read(val, c, ctx);
        out.SetColor(c);
      } else if (k == "mainTexture") {
        std::string t;
        FieldCodec<std::string>::Read(val, t, ctx);
        out.SetMainTexture(t);
      } else if (k == "floats") {
        // Takes the key off again because EachEntry() appends it; otherwise errors would name
        // "floats.floats".
        ctx.field = base;
        EachEntry(val, k, ctx, [&](const std::string& p, const json& x) {
          float f = 0;
          FieldCodec<float>::Read(x, f, ctx);
          out.SetFloat(p, f);
        });
      } else if (k == "colors") {
        ctx.field = base;
        EachEntry(val, k, ctx, [&](const std::string& p, const json& x) {
          Color c;
          FieldCodec<Color>::Read(x, c, ctx);
          out.SetColor(p, c);
        });
      } else if (k == "textures") {
        ctx.field = base;
        EachEntry(val, k, ctx, [&](const std::string& p, const json& x) {
          std::string t;
          FieldCodec<std::string>::Read(x, t, ctx);
          out.SetTexture(p, t);
        });
      } else if (k == "offsets" || k == "scales") {
        ctx.field = base;
        bool offsets = k == "offsets";
        EachEntry(val, k, ctx, [&](const std::string& p, const json& x) {
          Vec2 o;
          FieldCodec<Vec2>::Read(x, o, ctx);
          if (offsets) out.SetTextureOffset(p, o);
          else out.SetTextureScale(p, o);
        });
      } else if (k == "keywords") {
        std::vector<std::string> kws;
        FieldCodec<std::vector<std::string>>::Read(val, kws, ctx);
        // Keywords form a set, so one listed twice is enabled once.
        for (const auto& kw : kws) out.EnableKeyword(kw);
      } else {
        // An unknown key is reported, and the remaining keys are still read.
        ctx.Error("unknown key of a material");
      }
    } catch (const std::exception& e) {
      ctx.Error(e.what());
    }
  }
  ctx.field = base;
}

void FieldCodec<MaterialRef>::Read(const SceneValue& value, MaterialRef& out, LoadContext& ctx) {
  const nlohmann::json& v = Json(value);
  // Cleared first, so a null value or an unknown name leaves the field without a material instead
  // of with its old one.
  out = nullptr;
  if (v.is_null()) return;
  if (v.is_string()) {
    out = FxSystem::Get().SceneMaterial(v.get<std::string>(), ctx);
    if (!out) ctx.Error("the scene's \"materials\" section has no material named \"" + v.get<std::string>() + "\"");
    return;
  }
  FxSystem& fx = FxSystem::Get();
  if (const Material* before = fx.ReadBefore(value)) {
    // A copy, so that changing this material touches neither the kept result nor the other objects
    // made from the same definition.
    out = std::make_shared<Material>(*before);
    return;
  }
  auto m = std::make_shared<Material>();
  // Errors gathered before this definition must not count against it, hence the comparison instead
  // of a test for zero.
  const std::size_t errors = ctx.errorCount();
  ReadMaterial(v, *m, ctx);
  // A definition with errors is not noted, so reading it again reports them again instead of
  // quietly copying a partial result.
  if (ctx.errorCount() == errors) fx.NoteRead(value, *m);
  out = std::move(m);
}

}  // namespace engine
