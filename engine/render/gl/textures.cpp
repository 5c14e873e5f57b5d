/*
 * Maps texture names to OpenGL textures, filling an entry the first time a name is asked for. Get,
 * MeanColor and WorldSize all go through Load, which tries the kept entries, then the recipes,
 * then an image file, and hands the texels to Upload. Failures stay in the map as entries with id
 * 0, so a missing file is searched for once. All calls that may load, and the destructor, need the
 * OpenGL context to be current.
 */
#include "engine/render/gl/textures.h"

#include <filesystem>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/render/gl/gl.h"

// The image decoder, private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::gl {

TextureCache::~TextureCache() {
  for (auto& [name, e] : entries_) {
    if (e.id) glDeleteTextures(1, &e.id);
  }
}

// The empty name means no texture and is answered here, so it never becomes an entry.
uint32_t TextureCache::Get(const std::string& name) { return name.empty() ? 0 : Load(name).id; }

Color TextureCache::MeanColor(const std::string& name) { return name.empty() ? Color::White() : Load(name).mean; }

float TextureCache::WorldSize(const std::string& name) { return name.empty() ? 0.0f : Load(name).worldSize; }

// Reads the recipe list if needed but generates no texture.
bool TextureCache::IsGenerated(const std::string& name) { return Recipe(name) != nullptr; }

const TextureRecipe* TextureCache::Recipe(const std::string& name) {
  if (!recipesLoaded_) {
    // Set before loading, so a missing or broken list is not read again for every name. The list
    // is not changed afterwards, which keeps the returned pointers valid; of two recipes with one
    // name the first wins.
    recipesLoaded_ = true;
    recipes_ = LoadTextureRecipes();
  }
  for (const TextureRecipe& s : recipes_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

uint32_t TextureCache::Upload(const std::string& name, int width, int height, const uint8_t* rgba, bool nearest) {
  Entry& e = entries_[name];
  // An existing id is used again, so replacing a texture keeps ids handed out earlier valid.
  if (!e.id) glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Mipmaps without blending between levels: half the texel reads of trilinear filtering, which
  // counts on software renderers, and no visible difference on these textures.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, nearest ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, nearest ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  // The mipmap filter needs a full set of levels; nearest textures sample only level 0.
  if (!nearest) glGenerateMipmap(GL_TEXTURE_2D);
  return e.id;
}

TextureCache::Entry& TextureCache::Load(const std::string& name) {
  auto found = entries_.find(name);
  // Comes first, so a texture uploaded under a name takes precedence over a recipe or file of that
  // name.
  if (found != entries_.end()) return found->second;
  if (const TextureRecipe* recipe = Recipe(name)) {
    const TextureImage img = GenerateTexture(*recipe);
    Upload(name, img.width, img.height, img.rgba.data(), false);
    Entry& g = entries_[name];
    g.mean = img.mean;
    g.worldSize = recipe->worldSize;
    return g;
  }
  // Creates the entry before the search, so that every early return below leaves it behind as the
  // mark of a failure. References into a std::map survive insertions, and Upload fills in the id
  // of this same entry.
  Entry& e = entries_[name];
  std::filesystem::path file;
  std::error_code ec;
  for (const char* ext : {".png", ".jpg"}) {
    std::filesystem::path candidate = ContentPath("textures/" + name + ext);
    if (std::filesystem::exists(candidate, ec)) {
      file = candidate;
      break;
    }
  }
  if (file.empty()) {
    log::Info("Renderer: no texture file for \"" + name + "\" (data/textures/" + name + ".png); its colour is drawn.");
    return e;
  }
  int w = 0, h = 0, channels = 0;
  // Image files start at the top row while OpenGL's first row is the bottom one.
  stbi_set_flip_vertically_on_load(1);
  // Asks for four channels whatever the file holds, which the sums and the upload rely on.
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    log::Error("Renderer: the texture " + file.string() + " does not decode (" + stbi_failure_reason() +
               "); its colour is drawn.");
    return e;
  }
  double sum[3] = {0, 0, 0};
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += pixels[i * 4 + c];
  }
  Upload(name, w, h, pixels, false);
  stbi_image_free(pixels);
  if (count > 0) {
    e.mean = {static_cast<float>(sum[0] / count / 255.0), static_cast<float>(sum[1] / count / 255.0),
              static_cast<float>(sum[2] / count / 255.0), 1};
  }
  return e;
}

}  // namespace engine::gl
