// Terrain: the active terrain, cells under world points, dominant layers and bad splat maps.
#include <gtest/gtest.h>

#include "engine/fx/terrain.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::Terrain;
using engine::Vec3;

// Checks how a terrain turns world points into splat map cells and layer weights, and which
// terrain counts as the active one. Most tests build the same small field through Field(), which
// loads a scene and returns the active terrain, and then query it by point or by cell. Cells are
// stored row by row, x first, and a point is measured from the terrain's corner, not from the
// world origin. Damaged maps must be reported in the log and still give usable weights.
class TerrainTest : public korvath_test::SceneTest {
 protected:
  // A 40 x 20 m terrain whose corner is at (-20, 0, 10), 4 x 2 cells of 10 m, three layers.
  Terrain* Field(const std::string& alphamap = R"([
      [1, 0, 0], [0.2, 0.8, 0], [0, 0, 1], [0.5, 0.5, 0],
      [0, 0, 0], [0.3, 0.3, 0.4], [0.1, 0.6, 0.3], [0, 1, 0]])") {
    Load(R"({"objects": [{"name": "Ground", "position": [-20, 0, 10], "components": [{"type": "Terrain",
           "terrainData": {"size": [40, 10, 20], "alphamapWidth": 4, "alphamapHeight": 2,
             "terrainLayers": [{"name": "Grass", "diffuseTexture": "grass"}, {"name": "Sand", "diffuseTexture": "sand"},
                               {"name": "Rock", "diffuseTexture": "rock"}],
             "alphamap": )" + alphamap + "}}]}]}");
    return Terrain::activeTerrain();
  }
};

TEST_F(TerrainTest, DominantLayerAtWorldPoints) {
  Terrain* t = Field();
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* name;
    Vec3 point;
    int layer;
  };
  // For example, (-5, 0, 21) lies 15 m and 11 m from the corner, which is cell x 1, y 1. That is
  // entry 1 * 4 + 1 = 5 with weights 0.3, 0.3, 0.4, so layer 2 wins.
  const Case cases[] = {
      {"first cell", {-19, 0, 11}, 0},
      {"second cell", {-5, 0, 15}, 1},
      {"third cell", {5, 0, 19.9f}, 2},
      {"equal weights keep the lower layer", {15, 0, 12}, 0},
      {"all weights zero give layer 0", {-15, 0, 25}, 0},
      {"second row", {-5, 0, 21}, 2},
      {"height does not matter", {5, 50, 25}, 1},
      {"far corner reads the last cell", {20, 0, 30}, 1},
      {"outside reads the nearest edge cell", {-100, 0, -100}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t->DominantLayerAt(c.point), c.layer);
  }
  EXPECT_EQ(t->WeightsAt({-5, 0, 21}), (std::vector<float>{0.3f, 0.3f, 0.4f}));
  // Starting at -1, which is no valid cell, shows that CellAt writes both outputs.
  int x = -1, y = -1;
  t->CellAt({0.5f, 0, 20}, x, y);  // on the boundaries: the upper cell
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
}

TEST_F(TerrainTest, GetAlphamapsReadsBlocksRowByRow) {
  Terrain* t = Field();
  // The arguments are the first x and y, then the width and height. The result is indexed row
  // first, so block[1][1] is cell x 2, y 1.
  auto block = t->terrainData.GetAlphamaps(1, 0, 2, 2);
  ASSERT_EQ(block.size(), 2u);
  ASSERT_EQ(block[0].size(), 2u);
  EXPECT_EQ(block[0][0], (std::vector<float>{0.2f, 0.8f, 0}));
  EXPECT_EQ(block[0][1], (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(block[1][1], (std::vector<float>{0.1f, 0.6f, 0.3f}));
  t->terrainData.SetCellWeights(3, 1, {0, 0, 1});
  // This point lies in cell x 3, y 1, whose dominant layer was 1 before the write.
  EXPECT_EQ(t->DominantLayerAt({15, 0, 25}), 2);
  t->terrainData.SetCellWeights(9, 9, {1, 0, 0});  // outside: ignored
  EXPECT_EQ(t->terrainData.alphamap.size(), 8u);
}

TEST_F(TerrainTest, BadSplatMapsAreReportedAndReadAsTheFirstLayer) {
  Terrain* t = Field(R"([[0, 1, 0], [0, 1]])");
  EXPECT_TRUE(log_->Contains("Terrain: Ground: terrainData: alphamap has 2 cells, 8 expected (4 x 2)",
                             engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("alphamap[1] has 2 weights for 3 layers", engine::log::Level::Error));
  EXPECT_EQ(t->DominantLayerAt({-19, 0, 11}), 1);  // a good cell
  // A cell with too few weights is replaced as a whole by the first layer; its own 0 and 1 are not
  // used.
  EXPECT_EQ(t->WeightsAt({-5, 0, 11}), (std::vector<float>{1, 0, 0}));  // the short one
  EXPECT_EQ(t->WeightsAt({15, 0, 25}), (std::vector<float>{1, 0, 0}));  // a missing one
}

TEST_F(TerrainTest, ActiveTerrainIsTheFirstEnabledOne) {
  Load(R"({"objects": [
    {"name": "Off", "components": [{"type": "Terrain", "enabled": false}]},
    {"name": "Hidden", "active": false, "components": [{"type": "Terrain"}]},
    {"name": "Main", "position": [0, 3, 0], "components": [{"type": "Terrain"}]}]})");
  Terrain* t = Terrain::activeTerrain();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->object().name(), "Main");
  EXPECT_EQ(t->GetPosition(), Vec3(0, 3, 0));
  // No terrain data is given here, so the height is just the object's own y of 3.
  EXPECT_FLOAT_EQ(t->SampleHeight({5, 0, 5}), 3);
  Find("Main")->SetActive(false);
  // With no enabled terrain on an active object the result is null, so callers must check it.
  EXPECT_EQ(Terrain::activeTerrain(), nullptr);
}

}  // namespace
