#pragma once
// Textures generated from descriptions instead of image files: data/textures/textures.json lists
//   {"textures": [
//     {"name": "concrete", "pattern": "concrete", "size": 256, "color": [0.6, 0.6, 0.58],
//      "color2": [0.45, 0.45, 0.43], "scale": 8, "seed": 3, "worldSize": 2},
//     {"name": "ui_round", "pattern": "disc", "size": 128, "ring": 0.08},
//     {"name": "icon_fire", "pattern": "icon", "size": 128,
//      "shapes": [{"shape": "circle", "at": [0.5, 0.5], "radius": 0.2, "width": 0.05}]}]}
// Patterns: "noise" (soft blotches between color and color2), "concrete" (blotches, grit and pits),
// "metal" (brushed streaks in plates with seams and rivets), "planks" (wood boards with grain),
// "grass" (blades over soil), "ground" (soil with pebbles), "disc" (a round button face, white,
// with an optional darker ring; outside the circle transparent) and "icon" (white shapes on
// transparent). Every surface pattern tiles: its noise repeats exactly over the texture, so
// neighbouring copies meet without a seam. `scale` is the number of noise cells across (rounded to
// a whole number), `worldSize` the metres one copy covers on a surface (the renderer maps such
// textures by world position; 0 uses the mesh's own coordinates). The same description always
// gives the same texels.
//
// Icon shapes, in texture units (0..1, origin lower left): "circle" (at, radius, width: a ring of
// that line width, 0 fills it), "line" (from, to, width), "rect" (at = centre, size), "triangle"
// (points: three corners). Shapes are drawn in white with soft edges.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine::gl {

struct IconShape {
  std::string shape;  // "circle", "line", "rect", "triangle"
  Vec2 at{0.5f, 0.5f};
  float radius = 0.25f;
  float width = 0;  // line width; 0 fills a circle
  Vec2 from{0, 0}, to{1, 1};
  Vec2 size{0.5f, 0.5f};
  std::vector<Vec2> points;
};

struct TextureRecipe {
  std::string name;
  std::string pattern = "noise";
  int size = 256;  // texels each way, a power of two from 8 to 1024
  Color color{0.6f, 0.6f, 0.6f, 1};
  Color color2{0.4f, 0.4f, 0.4f, 1};
  float scale = 8;
  uint32_t seed = 1;
  float worldSize = 0;  // metres per copy on world-mapped surfaces; 0: mesh coordinates
  float ring = 0;       // disc: width of the darker rim, as a part of the radius
  std::vector<IconShape> shapes;
};

struct TextureImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the bottom
  Color mean = Color::White();
};

/// The texels of a description (deterministic).
TextureImage GenerateTexture(const TextureRecipe& recipe);

/// The descriptions of data/textures/textures.json (an empty list when the file is missing). Bad
/// entries are skipped with an error line that names the entry and the key.
std::vector<TextureRecipe> LoadTextureRecipes();

}  // namespace engine::gl
