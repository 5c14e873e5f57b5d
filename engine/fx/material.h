#pragma once
// Materials: the look values a renderer draws with. A material is a colour, a main texture, float
// and colour properties by name, textures by property name with offsets and scales, and shader
// keywords. Textures are named by their file name without extension ("grass"); the window
// renderer loads them. Headless nothing is drawn, but every value is kept and readable.
//
// Scene data, inline in a renderer's "materials" list or by name from the scene's "materials"
// section ({"materials": {"Wet": {...}}, "objects": [...]}):
//   {"name": "Wet", "shader": "Standard", "color": [1, 1, 1, 1], "mainTexture": "grass",
//    "floats": {"_Metallic": 0, "_Glossiness": 0.2}, "colors": {"_EmissionColor": [1, 0.8, 0]},
//    "textures": {"_DetailAlbedoMap": "noise"}, "offsets": {"_MainTex": [0, 0.5]},
//    "scales": {"_MainTex": [2, 2]}, "keywords": ["_EMISSION"]}
// "color" is the property "_Color" and "mainTexture" the texture "_MainTex". Renderers that name the
// same scene material share it (see Renderer for shared and instance materials).
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/math.h"
#include "engine/core/scene_data.h"

namespace engine {

class Material {
 public:
  static constexpr const char* kMainTex = "_MainTex";
  static constexpr const char* kColor = "_Color";

  std::string name;
  std::string shader = "Standard";

  Color color() const { return GetColor(kColor); }
  void SetColor(Color c) { SetColor(kColor, c); }
  const std::string& mainTexture() const { return GetTexture(kMainTex); }
  void SetMainTexture(const std::string& texture) { SetTexture(kMainTex, texture); }
  Vec2 mainTextureOffset() const { return GetTextureOffset(kMainTex); }
  void SetMainTextureOffset(Vec2 offset) { SetTextureOffset(kMainTex, offset); }

  /// Floats by property name; an unset property reads 0.
  void SetFloat(const std::string& property, float value) { floats_[property] = value; }
  float GetFloat(const std::string& property) const;
  bool HasFloat(const std::string& property) const { return floats_.count(property) > 0; }
  /// Colours by property name; an unset one reads white.
  void SetColor(const std::string& property, Color value) { colors_[property] = value; }
  Color GetColor(const std::string& property) const;
  /// Textures by property name; an unset one reads "".
  void SetTexture(const std::string& property, const std::string& texture) { textures_[property] = texture; }
  const std::string& GetTexture(const std::string& property) const;
  /// Offsets and scales by texture property; unset: (0, 0) and (1, 1).
  void SetTextureOffset(const std::string& property, Vec2 offset) { offsets_[property] = offset; }
  Vec2 GetTextureOffset(const std::string& property) const;
  void SetTextureScale(const std::string& property, Vec2 scale) { scales_[property] = scale; }
  Vec2 GetTextureScale(const std::string& property) const;
  void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }

  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, std::string>& textures() const { return textures_; }
  const std::map<std::string, Vec2>& offsets() const { return offsets_; }
  const std::map<std::string, Vec2>& scales() const { return scales_; }
  const std::set<std::string>& keywords() const { return keywords_; }

 private:
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  std::map<std::string, std::string> textures_;
  std::map<std::string, Vec2> offsets_;
  std::map<std::string, Vec2> scales_;
  std::set<std::string> keywords_;
};

using MaterialRef = std::shared_ptr<Material>;

/// Reads a material definition; bad entries are load errors and are skipped.
void ReadMaterial(const SceneValue& v, Material& out, LoadContext& ctx);

/// A material field: an inline definition, or the name of a material of the scene's
/// "materials" section (shared by every field that names it in that scene).
template <>
struct FieldCodec<MaterialRef> {
  static void Read(const SceneValue& v, MaterialRef& out, LoadContext& ctx);
};

}  // namespace engine
