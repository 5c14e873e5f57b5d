#pragma once
// Textures by name, as materials, terrain layers and UI images name them ("grass"): the file
// data/textures/NAME.png (or .jpg) of the content directory, loaded on first use and kept. A name
// without a file is remembered as missing (one info line) and drawn in its colour alone.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/math.h"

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
  /// A texture made from RGBA bytes (width x height, rows from the bottom), owned by the cache
  /// under `name`; replaces an earlier one of that name. `nearest`: no smoothing between texels.
  uint32_t Upload(const std::string& name, int width, int height, const uint8_t* rgba, bool nearest);

 private:
  struct Entry {
    uint32_t id = 0;
    Color mean = Color::White();
  };
  Entry& Load(const std::string& name);
  std::map<std::string, Entry> entries_;
};

}  // namespace engine::gl
