// Parts of the window renderer that need no window: the primitive meshes (sizes that match the
// colliders, faces that point outwards so that culling keeps them), the world-to-OpenGL
// conversion, a sphere's rectangle on screen, and the text decoding behind the font atlas's glyph
// list.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/render/gl/gl_math.h"
#include "engine/render/gl/meshes.h"
#include "engine/render/gl/screen_rect.h"
#include "engine/render/gl/ui_painter.h"

namespace {

using engine::PrimitiveMesh;
using engine::Vec3;
using engine::gl::Mat4;

struct Extent {
  PrimitiveMesh kind;
  const char* name;
  Vec3 min, max;
};

TEST(PrimitiveMeshes, SizesMatchTheDefaultColliders) {
  const Extent cases[] = {
      {PrimitiveMesh::Cube, "cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Capsule, "capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {PrimitiveMesh::Cylinder, "cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {PrimitiveMesh::Plane, "plane", {-5, 0, -5}, {5, 0, 5}},
      {PrimitiveMesh::Quad, "quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
  };
  for (const Extent& c : cases) {
    const auto m = engine::gl::BuildPrimitive(c.kind);
    ASSERT_FALSE(m.indices.empty()) << c.name;
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const auto& v : m.vertices) {
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], v.position[a]);
        hi[a] = std::max(hi[a], v.position[a]);
      }
    }
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], c.min[a], 1e-3f) << c.name << " axis " << a;
      EXPECT_NEAR(hi[a], c.max[a], 1e-3f) << c.name << " axis " << a;
    }
  }
}

TEST(PrimitiveMeshes, EveryFaceRunsCounterClockwiseRoundItsOutwardNormal) {
  for (PrimitiveMesh kind : {PrimitiveMesh::Cube, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                             PrimitiveMesh::Cylinder, PrimitiveMesh::Plane, PrimitiveMesh::Quad}) {
    const auto m = engine::gl::BuildPrimitive(kind);
    int faces = 0;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const auto& a = m.vertices[m.indices[t]];
      const auto& b = m.vertices[m.indices[t + 1]];
      const auto& c = m.vertices[m.indices[t + 2]];
      const Vec3 face = engine::Cross(b.position - a.position, c.position - a.position);
      if (face.Length() < 1e-7f) continue;  // the pole's slivers
      ++faces;
      ASSERT_GT(engine::Dot(face, a.normal), 0) << "mesh " << static_cast<int>(kind) << " triangle " << t / 3;
      // Closed shapes: the normal points away from the centre.
      if (kind != PrimitiveMesh::Plane && kind != PrimitiveMesh::Quad) {
        ASSERT_GT(engine::Dot(a.normal, a.position), 0) << "mesh " << static_cast<int>(kind);
      }
    }
    EXPECT_GT(faces, 1);
    for (const auto& v : m.vertices) EXPECT_NEAR(v.normal.Length(), 1.0f, 1e-4f);
  }
  // The quad faces a camera that looks along +z at it.
  EXPECT_EQ(engine::gl::BuildPrimitive(PrimitiveMesh::Quad).vertices[0].normal, Vec3::Back());
}

TEST(WorldToGl, AheadIsMinusZAndRightStaysRightInEyeSpace) {
  // A camera at (1, 2, 3) turned 90 degrees to the right (yaw): it looks along world +x.
  const Mat4 view = engine::gl::ViewMatrix({1, 2, 3}, engine::Quat::Euler(0, 90, 0));
  const Vec3 ahead = view.TransformPoint({1 + 5, 2, 3});
  EXPECT_NEAR(ahead.x, 0, 1e-5f);
  EXPECT_NEAR(ahead.y, 0, 1e-5f);
  EXPECT_NEAR(ahead.z, -5, 1e-5f);
  // Its right hand is world -z; on screen that is +x.
  const Vec3 right = view.TransformPoint({1, 2, 3 - 2});
  EXPECT_NEAR(right.x, 2, 1e-5f);
  EXPECT_NEAR(right.z, 0, 1e-5f);
  const Vec3 up = view.TransformPoint({1, 2 + 1, 3});
  EXPECT_NEAR(up.y, 1, 1e-5f);
  // The projection puts a point ahead inside the clip volume, a point behind outside it.
  const Mat4 proj = Mat4::Perspective(60, 16.0f / 9.0f, 0.3f, 100);
  const Mat4 vp = proj * view;
  auto clipW = [&](Vec3 p) { return vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3); };
  EXPECT_GT(clipW({6, 2, 3}), 0);
  EXPECT_LT(clipW({-4, 2, 3}), 0);
}

TEST(WorldToGl, NormalMatrixUndoesNonUniformScale) {
  const Mat4 m = Mat4::Pose({0, 0, 0}, engine::Quat::Identity(), {4, 1, 1});
  const Mat4 n = m.NormalMatrix();
  // The normal of a plane tilted 45 degrees in x-y, after stretching x by 4.
  const Vec3 normal = Vec3(n.at(0, 0) * 1 + n.at(0, 1) * 1, n.at(1, 0) * 1 + n.at(1, 1) * 1, 0).Normalized();
  const Vec3 tangent = m.TransformPoint({1, -1, 0});  // along the stretched plane
  EXPECT_NEAR(engine::Dot(normal, tangent), 0, 1e-5f);
  EXPECT_LT(Mat4::Scaling({-1, 1, 1}).Determinant3(), 0);
}

// A light's own pass draws inside the rectangle of its reach: every pixel the sphere covers is in
// it, spheres off the screen give none, and one that reaches the eye gives the whole screen.
TEST(SphereOnScreen, TheRectangleHoldsTheSphereAndOnlyWhatItCanCover) {
  const Mat4 viewProj = Mat4::Perspective(60, 1280.0f / 720.0f, 0.1f, 500) * engine::gl::ViewMatrix({0, 2, 0}, {});
  auto pixel = [&](Vec3 p) {
    const float x = viewProj.at(0, 0) * p.x + viewProj.at(0, 1) * p.y + viewProj.at(0, 2) * p.z + viewProj.at(0, 3);
    const float y = viewProj.at(1, 0) * p.x + viewProj.at(1, 1) * p.y + viewProj.at(1, 2) * p.z + viewProj.at(1, 3);
    const float w = viewProj.at(3, 0) * p.x + viewProj.at(3, 1) * p.y + viewProj.at(3, 2) * p.z + viewProj.at(3, 3);
    return std::pair<float, float>{(x / w * 0.5f + 0.5f) * 1280, (y / w * 0.5f + 0.5f) * 720};
  };
  struct Case {
    const char* name;
    Vec3 centre;
    float radius;
    bool whole, empty;
  };
  const Case cases[] = {
      {"ahead", {0, 0, 20}, 3, false, false},       {"ahead to the right", {8, 1, 15}, 2, false, false},
      {"far and small", {-5, 0, 120}, 1, false, false}, {"behind", {0, 2, -20}, 3, false, true},
      {"off to the left", {-60, 2, 10}, 3, false, true}, {"round the eye", {0, 1, 1}, 4, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::gl::ScreenRect r = engine::gl::SphereOnScreen(viewProj, c.centre, c.radius, 1280, 720);
    EXPECT_EQ(r.empty(), c.empty);
    if (c.whole) {
      EXPECT_EQ(r.x, 0);
      EXPECT_EQ(r.y, 0);
      EXPECT_EQ(r.width, 1280);
      EXPECT_EQ(r.height, 720);
    }
    if (c.empty || c.whole) continue;
    EXPECT_LT(r.width * r.height, 1280 * 720 / 2) << "the rectangle is not much bigger than the sphere";
    // Points on the sphere that are on the screen lie inside the rectangle.
    for (int i = 0; i < 64; ++i) {
      const float a = static_cast<float>(i) * 0.7f, b = static_cast<float>(i) * 0.31f;
      const Vec3 p = c.centre + Vec3{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)} * c.radius;
      const auto [x, y] = pixel(p);
      if (x < 0 || x > 1280 || y < 0 || y > 720) continue;
      EXPECT_GE(x, static_cast<float>(r.x) - 0.5f);
      EXPECT_LE(x, static_cast<float>(r.x + r.width) + 0.5f);
      EXPECT_GE(y, static_cast<float>(r.y) - 0.5f);
      EXPECT_LE(y, static_cast<float>(r.y + r.height) + 0.5f);
    }
  }
}

TEST(GlyphText, Utf8DecodesAndSkipsBrokenBytes) {
  EXPECT_EQ(engine::gl::DecodeUtf8("A\xC3\xA9"), (std::vector<uint32_t>{'A', 0xE9}));
  EXPECT_EQ(engine::gl::DecodeUtf8("没雷了"), (std::vector<uint32_t>{0x6CA1, 0x96F7, 0x4E86}));
  EXPECT_EQ(engine::gl::DecodeUtf8("\xF0\x9F\x98\x80!"), (std::vector<uint32_t>{0x1F600, '!'}));
  // A stray continuation byte, a lead without its continuation, a text cut in the middle.
  EXPECT_EQ(engine::gl::DecodeUtf8("\x80x\xE6y"), (std::vector<uint32_t>{'x', 'y'}));
  EXPECT_EQ(engine::gl::DecodeUtf8("z\xE6\xB2"), (std::vector<uint32_t>{'z'}));
}

TEST(GlyphText, TheAtlasListsEveryCodepointOfTheDataTexts) {
  const auto dir = std::filesystem::temp_directory_path() / ("korvath-glyphs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/a.json") << R"({"text": "开火"})";
  std::ofstream(dir / "b.txt") << "扔雷";
  std::ofstream(dir / "c.bin") << "不";  // not a text file of the data
  const auto found = engine::gl::CollectCodepoints(dir);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(found, (std::set<uint32_t>{0x5F00, 0x706B, 0x6254, 0x96F7}));

  // The real data: every label of the touch controls is in the list.
  const auto data = engine::gl::CollectCodepoints(std::filesystem::path(KORVATH_SOURCE_DIR) / "data");
  for (uint32_t cp : engine::gl::DecodeUtf8("开火跳蹲换弹手雷瞄准上车下车暂停前进倒车刹车左右")) {
    EXPECT_TRUE(data.count(cp)) << std::hex << cp;
  }
}

}  // namespace
