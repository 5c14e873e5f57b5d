// The parts of the world's look that need no window: generated textures (the same texels for the
// same description, copies that meet without a seam, mipmappable sizes, the real descriptions all
// drawn), the shadow map's box round the player, and the timedemo's frame figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "apps/window/frame_stats.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/render/gl/shadow_frustum.h"
#include "engine/render/gl/texture_gen.h"

namespace {

using engine::Vec3;
using engine::gl::TextureImage;
using engine::gl::TextureRecipe;

/// Mean absolute difference of two texel rows or columns, 0..255.
double EdgeJump(const TextureImage& img, bool columns) {
  const int n = img.width;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const int a = columns ? (i * n + 0) : (0 * n + i);
    const int b = columns ? (i * n + n - 1) : ((n - 1) * n + i);
    for (int c = 0; c < 3; ++c) sum += std::abs(int(img.rgba[a * 4 + c]) - int(img.rgba[b * 4 + c]));
  }
  return sum / (n * 3);
}

/// Mean absolute difference of neighbouring texels inside the texture, 0..255.
double InnerJump(const TextureImage& img) {
  const int n = img.width;
  double sum = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      for (int c = 0; c < 3; ++c) sum += std::abs(int(img.rgba[(y * n + x) * 4 + c]) - int(img.rgba[(y * n + x + 1) * 4 + c]));
    }
  }
  return sum / ((n - 1) * n * 3.0);
}

TEST(GeneratedTextures, SurfacesAreDeterministicTileableAndNotFlat) {
  for (const char* pattern : {"noise", "concrete", "metal", "planks", "grass", "ground"}) {
    TextureRecipe s;
    s.pattern = pattern;
    s.size = 128;
    s.color = {0.9f, 0.85f, 0.8f, 1};
    s.color2 = {0.3f, 0.3f, 0.35f, 1};
    s.seed = 7;
    const TextureImage a = engine::gl::GenerateTexture(s);
    ASSERT_EQ(a.width, 128) << pattern;
    EXPECT_EQ(a.rgba, engine::gl::GenerateTexture(s).rgba) << pattern;
    s.seed = 8;
    EXPECT_NE(a.rgba, engine::gl::GenerateTexture(s).rgba) << pattern << ": the seed changes nothing";
    // The last column leads into the first as smoothly as neighbours inside do (a seam would be a
    // jump several times larger); rows likewise.
    const double inner = InnerJump(a);
    EXPECT_GT(inner, 0.5) << pattern << " is one flat colour";
    EXPECT_LT(EdgeJump(a, true), inner * 2.5 + 1) << pattern << " has a seam between copies side by side";
    EXPECT_LT(EdgeJump(a, false), inner * 2.5 + 1) << pattern << " has a seam between copies one above the other";
    for (std::size_t i = 3; i < a.rgba.size(); i += 4) ASSERT_EQ(a.rgba[i], 255) << pattern;
  }
}

TEST(GeneratedTextures, SizesArePowersOfTwoAndUiShapesAreCutOut) {
  TextureRecipe s;
  s.pattern = "disc";
  s.size = 100;  // becomes 128: every level of the mipmap chain halves exactly
  const TextureImage disc = engine::gl::GenerateTexture(s);
  ASSERT_EQ(disc.width, 128);
  auto alpha = [&](const TextureImage& img, int x, int y) { return img.rgba[(y * img.width + x) * 4 + 3]; };
  EXPECT_EQ(alpha(disc, 64, 64), 255);
  EXPECT_EQ(alpha(disc, 2, 2), 0);  // a corner lies outside the circle

  TextureRecipe icon;
  icon.pattern = "icon";
  icon.size = 64;
  engine::gl::IconShape bar;
  bar.shape = "rect";
  bar.at = {0.5f, 0.5f};
  bar.size = {0.2f, 0.8f};
  icon.shapes.push_back(bar);
  const TextureImage img = engine::gl::GenerateTexture(icon);
  EXPECT_EQ(alpha(img, 32, 32), 255);
  EXPECT_EQ(alpha(img, 5, 32), 0);
}

TEST(GeneratedTextures, EveryDescriptionOfTheDataIsReadAndDrawn) {
  engine::SetContentDirectory(std::filesystem::path(KORVATH_SOURCE_DIR) / "data");
  engine::log::ScopedCapture log;
  const auto recipes = engine::gl::LoadTextureRecipes();
  engine::SetContentDirectory("");
  std::set<std::string> names;
  for (const TextureRecipe& s : recipes) {
    names.insert(s.name);
    const TextureImage img = engine::gl::GenerateTexture(s);
    EXPECT_GT(img.width, 0) << s.name;
  }
  for (const char* wanted : {"concrete", "metal", "wood", "grass", "ground", "ui_disc"}) {
    EXPECT_TRUE(names.count(wanted)) << wanted;
  }
  EXPECT_EQ(log->ErrorCount(), 0u);
}

TEST(ShadowMap, TheBoxHoldsThePlayersSurroundingsFromEveryViewAndSunAngle) {
  // The camera 4 m behind and 2 m above the player; the map must hold everything within 12 m of
  // the player (cover, soldiers close by) and the ground under it, whatever the views.
  const float radius = 28;
  for (float sunPitch : {35.0f, 50.0f, 80.0f}) {
    for (float sunYaw : {-30.0f, 120.0f}) {
      for (float cameraYaw : {0.0f, 90.0f, 200.0f}) {
        const Vec3 sun = engine::Quat::Euler(sunPitch, sunYaw, 0) * Vec3::Forward();
        const Vec3 forward = engine::Quat::Euler(10, cameraYaw, 0) * Vec3::Forward();
        const Vec3 player{12, 0, -30};
        const Vec3 camera = player - Vec3{forward.x, 0, forward.z}.Normalized() * 4 + Vec3{0, 2, 0};
        const auto f = engine::gl::FitShadow(engine::gl::ShadowFocus(camera, forward, radius), sun, radius, 1024);
        for (float dx : {-12.0f, 0.0f, 12.0f}) {
          for (float dz : {-12.0f, 0.0f, 12.0f}) {
            for (float dy : {0.0f, 6.0f}) {
              const Vec3 p = player + Vec3{dx, dy, dz};
              const Vec3 c = f.viewProj.TransformPoint(p);  // orthographic: w stays 1
              EXPECT_LT(std::fabs(c.x), 1) << "sun " << sunPitch << "/" << sunYaw << " camera " << cameraYaw;
              EXPECT_LT(std::fabs(c.y), 1) << "sun " << sunPitch << "/" << sunYaw << " camera " << cameraYaw;
              EXPECT_LT(std::fabs(c.z), 1) << "sun " << sunPitch << "/" << sunYaw << " camera " << cameraYaw;
            }
          }
        }
        // Something between the sun and the player, 20 m above it, is still in front of the map.
        const Vec3 above = player - sun.Normalized() * 20;
        EXPECT_GT(f.viewProj.TransformPoint(above).z, -1);
      }
    }
  }
}

TEST(ShadowMap, TheBoxMovesInWholeTexels) {
  const Vec3 sun = engine::Quat::Euler(50, -30, 0) * Vec3::Forward();
  const auto a = engine::gl::FitShadow({0, 0, 0}, sun, 20, 1000);
  const auto b = engine::gl::FitShadow({0.013f, 0, 0.007f}, sun, 20, 1000);
  // A point fixed in the world lands on the map at positions a whole number of texels apart.
  const Vec3 p{3, 1, 2};
  const float texel = 2.0f / 1000;
  const float shift = (b.viewProj.TransformPoint(p).x - a.viewProj.TransformPoint(p).x) / texel;
  EXPECT_NEAR(shift, std::round(shift), 1e-2f);
}

TEST(FrameFigures, PercentilesByNearestRank) {
  std::vector<double> frames;
  for (int i = 100; i >= 1; --i) frames.push_back(i);  // 1..100 ms, unordered
  const auto f = korvath_app::Summarise(frames);
  EXPECT_EQ(f.frames, 100u);
  EXPECT_DOUBLE_EQ(f.mean, 50.5);
  EXPECT_DOUBLE_EQ(f.p50, 50);
  EXPECT_DOUBLE_EQ(f.p95, 95);
  EXPECT_DOUBLE_EQ(f.p99, 99);
  const auto one = korvath_app::Summarise({7});
  EXPECT_DOUBLE_EQ(one.p99, 7);
  EXPECT_EQ(korvath_app::Summarise({}).frames, 0u);
}

}  // namespace
