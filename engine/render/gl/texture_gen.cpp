/*
 * Turns texture descriptions into RGBA texels on the CPU. LoadTextureRecipes reads and checks the
 * JSON list; GenerateTexture takes one recipe, settles its size and noise period, and asks Texel
 * for the colour at each texel centre. Texel draws discs and icons itself and leaves surfaces to
 * SurfaceTexel, which layers periodic noise between the recipe's two colours. The randomness comes
 * from Hash alone and no state is kept between calls, so equal recipes give equal texels.
 */
#include "engine/render/gl/texture_gen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine::gl {
namespace {

using json = nlohmann::json;

// Mixes a lattice point and a seed into 32 bits by wrapping unsigned arithmetic. Changing a
// constant or a shift changes the look of every noise-based texture.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Maps the low 24 bits to 0..1 with both ends included; a float holds 24-bit integers exactly, so
// nothing is rounded before the division.
float Unit(uint32_t h) { return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff); }

/// Value noise with `px` x `py` cells over 0..1 that repeats exactly at 1 (0..1 result).
float PeriodicNoise(float u, float v, int px, int py, uint32_t seed) {
  const float x = u * static_cast<float>(px), y = v * static_cast<float>(py);
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  // Lattice indices wrap, which is what makes the noise tile: with px = 8 and u = 0.99, x is 7.92,
  // the cell is 7 and its right neighbour 8 wraps to 0, the column the next copy starts with.
  // Adding px before the second modulo keeps negative indices in range. Both periods must be at
  // least 1, or the modulo divides by zero.
  auto lattice = [&](int a, int b) {
    const uint32_t wa = static_cast<uint32_t>(((a % px) + px) % px);
    const uint32_t wb = static_cast<uint32_t>(((b % py) + py) % py);
    return Unit(Hash(wa, wb, seed));
  };
  float tx = x - fx, ty = y - fy;
  // Smoothstep weights have zero slope at the cell borders, so the lattice does not show as
  // creases.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const float a = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * tx;
  const float b = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * tx;
  return a + (b - a) * ty;
}
float PeriodicNoise(float u, float v, int period, uint32_t seed) { return PeriodicNoise(u, v, period, period, seed); }

/// Octaves of periodic noise, each twice as fine and half as strong (0..1).
float Fbm(float u, float v, int period, uint32_t seed, int octaves) {
  // Dividing by the summed weights keeps the result in 0..1; four octaves weigh 1 + 0.5 + 0.25 +
  // 0.125 = 1.875.
  float sum = 0, weight = 0, amp = 1;
  for (int o = 0; o < octaves; ++o) {
    // Doubling the period keeps it a whole number, so each octave still tiles; the seed step gives
    // each octave its own lattice values.
    sum += amp * PeriodicNoise(u, v, period << o, seed + static_cast<uint32_t>(o) * 101u);
    weight += amp;
    amp *= 0.5f;
  }
  return sum / weight;
}

// Blends all four channels. The clamp on t lets callers stretch a noise value past 0..1 to get
// areas of pure a or pure b.
Color Mix(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Scales brightness only: alpha stays, and results above 1 are left for Byte to clamp.
Color Times(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Smoothstep from 0 at edge0 to 1 at edge1. The edges must differ, since their difference is the
// divisor.
float Smooth(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// Projects p onto the segment and clamps to its ends, which gives lines round caps. A segment of
// zero length is treated as the point a, avoiding a division by zero.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab{b.x - a.x, b.y - a.y}, ap{p.x - a.x, p.y - a.y};
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  const float t = len2 > 0 ? Clamp01((ap.x * ab.x + ap.y * ab.y) / len2) : 0.0f;
  const float dx = ap.x - ab.x * t, dy = ap.y - ab.y * t;
  return std::sqrt(dx * dx + dy * dy);
}

/// Coverage 0..1 of one icon shape at `p`; `aa` is the soft edge (texture units).
float ShapeCoverage(const IconShape& s, Vec2 p, float aa) {
  if (s.shape == "circle") {
    const float d = std::hypot(p.x - s.at.x, p.y - s.at.y);
    // Without a line width the disc is filled, and coverage falls from 1 to 0 across the radius,
    // reaching one half exactly on it.
    if (s.width <= 0) return 1 - Smooth(s.radius - aa, s.radius + aa, d);
    // A ring measures the distance to the circle line itself, so the width is spread evenly inside
    // and outside the radius.
    return 1 - Smooth(s.width * 0.5f - aa, s.width * 0.5f + aa, std::fabs(d - s.radius));
  }
  if (s.shape == "line") {
    const float d = SegmentDistance(p, s.from, s.to);
    return 1 - Smooth(s.width * 0.5f - aa, s.width * 0.5f + aa, d);
  }
  if (s.shape == "rect") {
    // Distances past the vertical and horizontal sides, negative inside; the larger one decides,
    // which keeps the corners square.
    const float dx = std::fabs(p.x - s.at.x) - s.size.x * 0.5f, dy = std::fabs(p.y - s.at.y) - s.size.y * 0.5f;
    return 1 - Smooth(-aa, aa, std::max(dx, dy));
  }
  if (s.shape == "triangle" && s.points.size() == 3) {
    // Signed distance to the inside of the three edges (negative inside, for either winding).
    const Vec2* q = s.points.data();
    // Twice the signed area; its sign tells the winding and flips the edge distances below so that
    // negative means inside for both orders.
    const float area = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y);
    const float sign = area < 0 ? -1.0f : 1.0f;
    float worst = -1e9f;
    for (int i = 0; i < 3; ++i) {
      const Vec2 a = q[i], b = q[(i + 1) % 3];
      const float ex = b.x - a.x, ey = b.y - a.y;
      // The lower bound keeps two coinciding corners from dividing by zero.
      const float len = std::max(1e-6f, std::hypot(ex, ey));
      const float side = sign * ((p.x - a.x) * ey - (p.y - a.y) * ex) / len;
      // The point is inside only if it is inside all three edges, so the largest distance counts.
      worst = std::max(worst, side);
    }
    return 1 - Smooth(-aa, aa, worst);
  }
  // An unknown shape name, or a triangle without exactly three points, covers nothing.
  return 0;
}

// Colour of a tiling surface at (u, v). Every noise period is a whole multiple of `period`, or
// half of it but at least 1, so that opposite borders match. The offsets added to the seed give
// the layers of one pattern different lattices.
Color SurfaceTexel(const TextureRecipe& s, float u, float v, int period) {
  const uint32_t seed = s.seed;
  if (s.pattern == "concrete") {
    const float blotch = Fbm(u, v, std::max(1, period / 2), seed, 4);
    const float grit = PeriodicNoise(u, v, period * 16, seed + 7);
    const float pit = PeriodicNoise(u, v, period * 8, seed + 13);
    // Stretching the blotches past 0..1 leaves flat areas: below about 0.14 the result is pure
    // color2, above about 0.86 pure color.
    Color c = Mix(s.color2, s.color, blotch * 1.4f - 0.2f);
    c = Times(c, 0.92f + 0.16f * grit);
    // Only the peaks of the finer noise become pits, so they stay small and scattered.
    if (pit > 0.86f) c = Times(c, 0.78f);
    return c;
  }
  if (s.pattern == "metal") {
    // Plates two across with seams, brushed along u, a rivet near each plate corner.
    const float streak = PeriodicNoise(u, v, period, period * 32, seed + 3);
    const float wear = Fbm(u, v, std::max(1, period / 2), seed + 5, 3);
    Color c = Mix(s.color2, s.color, 0.35f + 0.5f * wear);
    c = Times(c, 0.9f + 0.2f * streak);
    // Position within one plate, 0..1 each way; u = 0.7 gives 1.4 and so 0.4 in the second plate.
    const float pu = std::fmod(u * 2, 1.0f), pv = std::fmod(v * 2, 1.0f);
    // Distance to the nearest plate edge. The dark groove lies right at it, with a thin bright lip
    // just inside.
    const float seam = std::min(std::min(pu, 1 - pu), std::min(pv, 1 - pv));
    if (seam < 0.012f) c = Times(c, 0.55f);
    else if (seam < 0.022f) c = Times(c, 1.12f);
    for (float cu : {0.06f, 0.94f}) {
      for (float cv : {0.06f, 0.94f}) {
        const float d = std::hypot(pu - cu, pv - cv);
        // A bright head within 0.012 of the rivet's centre and a dark rim out to 0.022.
        if (d < 0.022f) c = Times(c, d < 0.012f ? 1.25f : 0.7f);
      }
    }
    return c;
  }
  if (s.pattern == "planks") {
    // Boards along u, four across; each board has its own tint and offset grain.
    const int boards = 4;
    // With v = 0.3, bv is 1.2: board 1, a fifth of the way across it. The minimum below guards the
    // index should v reach 1.
    const float bv = v * boards;
    const int board = std::min(boards - 1, static_cast<int>(std::floor(bv)));
    const float within = bv - static_cast<float>(board);
    const float tint = Unit(Hash(static_cast<uint32_t>(board), 0, seed));
    // The factor 6 squeezes the noise across the board, drawing the grain out along u, and the
    // offset per board stops it running on into the next one. The noise wraps, so coordinates
    // beyond 1 are fine.
    const float grain = PeriodicNoise(u, v * 6.0f + 0.37f * static_cast<float>(board), period * 2, seed + 11);
    const float rings = 0.5f + 0.5f * std::sin((grain * 8.0f + within * 3.0f) * 6.2831853f);
    // The weights add up to 1 at most, so the tint and the rings share the range between the two
    // colours.
    Color c = Mix(s.color2, s.color, 0.3f + 0.4f * tint + 0.3f * rings);
    c = Times(c, 0.9f + 0.15f * PeriodicNoise(u, v, period * 16, seed + 17));
    // Darkens both rims of a board; neighbouring rims together form the gap.
    if (within < 0.04f || within > 0.96f) c = Times(c, 0.45f);
    return c;
  }
  if (s.pattern == "grass") {
    const float patch = Fbm(u, v, std::max(1, period / 2), seed, 4);
    const float blades = PeriodicNoise(u, v, period * 24, seed + 3);
    Color c = Mix(s.color2, s.color, patch * 1.3f - 0.15f);
    c = Times(c, 0.8f + 0.4f * blades);
    return c;
  }
  if (s.pattern == "ground") {
    const float soil = Fbm(u, v, period, seed, 4);
    const float pebble = PeriodicNoise(u, v, period * 12, seed + 9);
    Color c = Mix(s.color2, s.color, soil);
    // Blends towards a fixed stone grey, by at most (1 - 0.8) * 4 = 0.8, so some soil colour
    // remains in every pebble.
    if (pebble > 0.8f) c = Mix(c, Color{0.62f, 0.6f, 0.56f, 1}, (pebble - 0.8f) * 4.0f);
    return c;
  }
  // "noise"
  return Mix(s.color2, s.color, Fbm(u, v, period, seed, 4));
}

Color Texel(const TextureRecipe& s, float u, float v, int period) {
  // One and a half texels in texture units, so soft edges look equally sharp at any size.
  const float aa = 1.5f / static_cast<float>(s.size);
  if (s.pattern == "disc") {
    const float d = std::hypot(u - 0.5f, v - 0.5f) / 0.5f;  // 0 centre, 1 edge
    // Distance d is in radii, each half a texture unit, hence twice `aa`. The fade ends at d = 1:
    // at 128 texels it runs from about 0.977 to 1.
    const float inside = 1 - Smooth(1 - 2 * aa, 1, d);
    float shade = 1;
    if (s.ring > 0 && d > 1 - s.ring) shade = 0.6f;
    return {shade, shade, shade, inside};
  }
  if (s.pattern == "icon") {
    float cover = 0;
    // Taking the maximum joins overlapping shapes without making their soft edges brighter than
    // either one.
    for (const IconShape& shape : s.shapes) cover = std::max(cover, ShapeCoverage(shape, {u, v}, aa));
    return {1, 1, 1, cover};
  }
  Color c = SurfaceTexel(s, u, v, period);
  // Surfaces are opaque whatever alpha the recipe's colours carry.
  c.a = 1;
  return c;
}

// Clamps and then rounds to the nearest byte, so 0.5 becomes 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Takes three or more numbers, with alpha 1 when there is no fourth. One bad element rejects the
// whole colour, so it is never half read.
Color ReadColor(const json& v, Color fallback) {
  if (!v.is_array() || v.size() < 3) return fallback;
  for (const auto& x : v) {
    if (!x.is_number()) return fallback;
  }
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() > 3 ? v[3].get<float>() : 1.0f};
}

// Leaves `out` untouched on failure, so callers can pass a field that already holds its default.
bool ReadVec2(const json& v, Vec2& out) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>()};
  return true;
}

}  // namespace

// Also accepts recipes that did not come from the loader: size and scale are brought into range
// here again.
TextureImage GenerateTexture(const TextureRecipe& recipe) {
  TextureRecipe s = recipe;
  int size = 8;
  while (size < std::clamp(s.size, 8, 1024)) size *= 2;
  // The size is rounded up to a power of two (300 becomes 512) and stored back, because Texel
  // derives its edge softness from it.
  s.size = size;
  // The period must be whole for the noise to tile, and at least 1 for its modulo.
  const int period = std::max(1, static_cast<int>(std::lround(s.scale)));
  TextureImage img;
  img.width = img.height = size;
  img.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  double sum[3] = {0, 0, 0};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Texel centres, so that the last column's neighbour is the first one of the next copy.
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      const Color c = Texel(s, u, v, period);
      uint8_t* t = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      t[0] = Byte(c.r);
      t[1] = Byte(c.g);
      t[2] = Byte(c.b);
      t[3] = Byte(c.a);
      sum[0] += t[0];
      sum[1] += t[1];
      sum[2] += t[2];
    }
  }
  // The sums hold bytes, so dividing by 255 as well brings the mean to 0..1. Alpha does not weigh
  // in: transparent texels count like opaque ones.
  const double n = static_cast<double>(size) * size * 255.0;
  img.mean = {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n), 1};
  return img;
}

std::vector<TextureRecipe> LoadTextureRecipes() {
  std::vector<TextureRecipe> recipes;
  const auto path = ContentPath("textures/textures.json");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return recipes;
  json doc;
  try {
    doc = json::parse(ReadFile(path));
  } catch (const std::exception& e) {
    log::Error(std::string("textures/textures.json: cannot be read (") + e.what() + "); no texture is generated.");
    return recipes;
  }
  if (!doc.is_object() || !doc.contains("textures") || !doc["textures"].is_array()) {
    log::Error("textures/textures.json: must be {\"textures\": [...]}; no texture is generated.");
    return recipes;
  }
  static const char* kPatterns[] = {"noise", "concrete", "metal", "planks", "grass", "ground", "disc", "icon"};
  const json& list = doc["textures"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& e = list[i];
    const std::string at = "textures/textures.json: textures[" + std::to_string(i) + "]";
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
      log::Error(at + ": a texture needs a \"name\" text; it is skipped.");
      continue;
    }
    TextureRecipe s;
    s.name = e["name"].get<std::string>();
    const std::string where = at + " \"" + s.name + "\"";
    // Reads an optional number; a missing key silently keeps the default already in `out`, a wrong
    // type keeps it with an error line.
    auto number = [&](const char* key, float& out) {
      if (!e.contains(key)) return;
      if (e[key].is_number()) out = e[key].get<float>();
      else log::Error(where + ": \"" + key + "\" must be a number; the default is used.");
    };
    if (e.contains("pattern")) {
      // A pattern that is not text becomes empty, matches nothing in the list and so skips the
      // entry; leaving the key out keeps "noise".
      const std::string p = e["pattern"].is_string() ? e["pattern"].get<std::string>() : "";
      if (std::find(std::begin(kPatterns), std::end(kPatterns), p) == std::end(kPatterns)) {
        log::Error(where + ": \"pattern\" \"" + p + "\" is unknown; it is skipped.");
        continue;
      }
      s.pattern = p;
    }
    // Size and seed pass through floats because the helper writes floats; they are clamped before
    // the casts back to integers.
    float size = static_cast<float>(s.size), seed = static_cast<float>(s.seed);
    number("size", size);
    number("scale", s.scale);
    number("seed", seed);
    number("worldSize", s.worldSize);
    number("ring", s.ring);
    s.size = static_cast<int>(std::clamp(size, 8.0f, 1024.0f));
    s.seed = static_cast<uint32_t>(std::max(0.0f, seed));
    s.scale = std::clamp(s.scale, 1.0f, 64.0f);
    s.worldSize = std::max(0.0f, s.worldSize);
    if (e.contains("color")) s.color = ReadColor(e["color"], s.color);
    if (e.contains("color2")) s.color2 = ReadColor(e["color2"], s.color2);
    if (e.contains("shapes") && e["shapes"].is_array()) {
      for (const json& j : e["shapes"]) {
        IconShape shape;
        if (!j.is_object() || !j.contains("shape") || !j["shape"].is_string()) {
          log::Error(where + ": a shape needs a \"shape\" name; it is skipped.");
          continue;
        }
        shape.shape = j["shape"].get<std::string>();
        if (j.contains("at")) ReadVec2(j["at"], shape.at);
        if (j.contains("from")) ReadVec2(j["from"], shape.from);
        if (j.contains("to")) ReadVec2(j["to"], shape.to);
        if (j.contains("size")) ReadVec2(j["size"], shape.size);
        if (j.contains("radius") && j["radius"].is_number()) shape.radius = j["radius"].get<float>();
        if (j.contains("width") && j["width"].is_number()) shape.width = j["width"].get<float>();
        if (j.contains("points") && j["points"].is_array()) {
          for (const json& p : j["points"]) {
            Vec2 v;
            // A malformed point is dropped, and a triangle left with fewer than three corners then
            // draws nothing.
            if (ReadVec2(p, v)) shape.points.push_back(v);
          }
        }
        s.shapes.push_back(std::move(shape));
      }
    }
    recipes.push_back(std::move(s));
  }
  return recipes;
}

}  // namespace engine::gl
