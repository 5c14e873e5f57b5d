#pragma once
// Textures by name, as materials, terrain layers and UI images name them ("grass"): a description
// of data/textures/textures.json generated on first use (see texture_gen.h), else the file
// data/textures/NAME.png (or .jpg) of the content directory, loaded on first use and kept. A name
// with neither is remembered as missing (one info line) and drawn in its colour alone. Every
// texture but the nearest-filtered ones made by Upload has mipmaps.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl/texture_gen.h"

namespace engine::gl {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  /// The OpenGL texture of that name, or 0 when there is no such file (or it does not decode).
  uint32_t Get(const std::string& name);
  /// The mean colour of the named texture (white for a missing one).
  Color MeanColor(const std::string& name);
  /// Metres one copy of the texture covers on world-mapped surfaces; 0 for textures drawn with the
  /// mesh's own coordinates (files, and descriptions without a worldSize).
  float WorldSize(const std::string& name);
  /// True when `name` is a generated texture (a description in textures.json).
  bool IsGenerated(const std::string& name);
  /// A texture made from RGBA bytes (width x height, rows from the bottom), owned by the cache
  /// under `name`; replaces an earlier one of that name. `nearest`: no smoothing between texels.
  uint32_t Upload(const std::string& name, int width, int height, const uint8_t* rgba, bool nearest);

 private:
  struct Entry {
    uint32_t id = 0;
    Color mean = Color::White();
    float worldSize = 0;
  };
  Entry& Load(const std::string& name);
  const TextureRecipe* Recipe(const std::string& name);
  std::map<std::string, Entry> entries_;
  std::vector<TextureRecipe> recipes_;
  bool recipesLoaded_ = false;
};

}  // namespace engine::gl
