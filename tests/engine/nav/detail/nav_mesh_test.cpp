#include "engine/nav/detail/nav_mesh.h"

#include <gtest/gtest.h>

#include "tests/engine/nav/nav_test_support.h"

namespace korvath_test {
namespace {

using engine::NavBakeStats;
using engine::Vec3;
using engine::nav::NavMesh;

std::unique_ptr<NavMesh> BakeSoup(const Soup& soup, NavBakeStats& stats, std::string& error,
                                  double maxCells = engine::nav::kMaxGridCells) {
  return NavMesh::Bake(soup.vertices, soup.indices, FineSettings(), stats, error, maxCells);
}

float HeightAt(const NavMesh& mesh, Vec3 p) {
  dtPolyRef ref;
  Vec3 on;
  EXPECT_TRUE(mesh.FindNearest(p, ref, on)) << p.x << ", " << p.z;
  return on.y;
}

TEST(NavMeshBake, SurfacesKeepTheirHeight) {
  // Floors at whole multiples of the 0.1 m cell height come out exact; others at most a cell high.
  Soup s;
  s.Floor(-5, -5, 5, 5);
  s.Box({-4, 0, -4}, {-1, 1.0f, -1});   // a 1 m crate
  s.Box({1, 0, 1}, {4, 0.35f, 4});      // a 0.35 m platform (too high to climb: an island)
  NavBakeStats stats;
  std::string error;
  auto mesh = BakeSoup(s, stats, error);
  ASSERT_TRUE(mesh) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_NEAR(HeightAt(*mesh, {0, 0.2f, -3}), 0.0f, 0.005f);
  EXPECT_NEAR(HeightAt(*mesh, {-2.5f, 1.2f, -2.5f}), 1.0f, 0.005f);
  const float step = HeightAt(*mesh, {2.5f, 0.5f, 2.5f});
  EXPECT_GE(step, 0.35f - 0.005f);
  EXPECT_LE(step, 0.35f + 0.1f);
}

TEST(NavMeshBake, LargeLevelIsCoarsenedToTheGridLimit) {
  Soup s;
  s.Floor(-50, -50, 50, 50);  // 1000 x 1000 cells at 0.1 m
  NavBakeStats stats;
  std::string error;
  auto mesh = BakeSoup(s, stats, error, 200.0 * 200.0);
  ASSERT_TRUE(mesh);
  EXPECT_LE(stats.gridWidth * stats.gridHeight, 200 * 200);
  EXPECT_GT(stats.gridWidth, 150);
  EXPECT_NE(error.find("the level is too large for a cell size of 0.1 m; baked at 0.5"), std::string::npos) << error;
  dtPolyRef ref;
  Vec3 on;
  EXPECT_TRUE(mesh->FindNearest({10, 0, 10}, ref, on));
}

TEST(NavMeshBake, GeometryFarOutIsCutToTheBakedRegion) {
  // A crate 1e20 m away is left out and the floor keeps its cell size; a box of 3e6 m and one
  // reaching 1e20 m are cut at the region's edge. Neither overflows the grid.
  Soup s;
  s.Floor(-5, -5, 5, 5);
  s.Box({1e20f, 0, 0}, {1e20f, 1, 1});
  NavBakeStats stats;
  std::string error;
  auto mesh = BakeSoup(s, stats, error, 200.0 * 200.0);
  ASSERT_TRUE(mesh) << error;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(stats.cutTriangles, 12);
  EXPECT_EQ(stats.gridWidth, 102);  // the floor's 10 m at 0.1 m cells, and a cell of margin each side
  EXPECT_NEAR(HeightAt(*mesh, {0, 0.2f, 0}), 0.0f, 0.005f);

  for (float half : {1.5e6f, 1e20f}) {
    Soup big;
    big.Box({-half, -1, -half}, {half, 0, half});
    auto coarse = BakeSoup(big, stats, error, 200.0 * 200.0);
    ASSERT_TRUE(coarse) << error;
    EXPECT_EQ(stats.cutTriangles, 12);
    EXPECT_LE(stats.gridWidth * stats.gridHeight, 200 * 200);
    dtPolyRef ref;
    Vec3 on;
    EXPECT_TRUE(coarse->FindNearest({0, 0, 0}, ref, on));
  }
}

TEST(NavMeshBake, PathsReportWhetherTheyReachTheEnd) {
  Soup s;
  s.Floor(-10, -2, -1, 2).Floor(1, -2, 10, 2);  // two islands
  s.Box({-6, 0, -2}, {-5, 2, 1.2f});             // and a wall to go round on the first
  NavBakeStats stats;
  std::string error;
  auto mesh = BakeSoup(s, stats, error);
  ASSERT_TRUE(mesh);
  dtPolyRef a, b, c;
  Vec3 pa, pb, pc;
  ASSERT_TRUE(mesh->FindNearest({-9, 0, 0}, a, pa));
  ASSERT_TRUE(mesh->FindNearest({-2, 0, 0}, b, pb));
  ASSERT_TRUE(mesh->FindNearest({9, 0, 0}, c, pc));
  dtPolyRef path[engine::nav::kMaxPathPolys];
  bool partial = true, truncated = true;
  const int full = mesh->FindPath(a, pa, b, pb, path, engine::nav::kMaxPathPolys, partial, truncated);
  ASSERT_GE(full, 2);
  EXPECT_FALSE(partial);
  EXPECT_FALSE(truncated);
  EXPECT_EQ(path[full - 1], b);

  // Across the gap: as near as it gets, not cut short by the buffer.
  mesh->FindPath(a, pa, c, pc, path, engine::nav::kMaxPathPolys, partial, truncated);
  EXPECT_TRUE(partial);
  EXPECT_FALSE(truncated);

  // The same reachable end with a buffer too small for the route: cut short.
  const int cut = mesh->FindPath(a, pa, b, pb, path, full - 1, partial, truncated);
  EXPECT_EQ(cut, full - 1);
  EXPECT_TRUE(partial);
  EXPECT_TRUE(truncated);
}

}  // namespace
}  // namespace korvath_test
