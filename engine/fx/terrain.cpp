/*
 * Reads and edits a terrain's splat weights, by cell in TerrainData and by world point in Terrain.
 * A world point goes through CellAt to a cell index, through CellWeights to a weight list, and in
 * DominantLayerAt on to a layer index. Awake reports malformed data but mends only the map
 * dimensions; gaps in the alphamap are covered at read time, where CellWeights puts full weight on
 * the first layer.
 */
#include "engine/fx/terrain.h"

#include <cmath>

namespace engine {

void TerrainLayer::Describe(RecordBuilder<TerrainLayer>& b) {
  b.Field("name", &TerrainLayer::name)
      .Field("diffuseTexture", &TerrainLayer::diffuseTexture)
      .Field("tileSize", &TerrainLayer::tileSize);
}

void TerrainData::Describe(RecordBuilder<TerrainData>& b) {
  b.Field("size", &TerrainData::size)
      .Field("terrainLayers", &TerrainData::terrainLayers)
      .Field("alphamapWidth", &TerrainData::alphamapWidth)
      .Field("alphamapHeight", &TerrainData::alphamapHeight)
      .Field("alphamap", &TerrainData::alphamap);
}

KORVATH_REGISTER(Terrain) { t.Field("terrainData", &Terrain::terrainData); }

std::vector<float> TerrainData::CellWeights(int x, int y) const {
  int w = std::max(1, alphamapWidth), h = std::max(1, alphamapHeight);
  x = Clamp(x, 0, w - 1);
  y = Clamp(y, 0, h - 1);
  std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  std::vector<float> out(static_cast<std::size_t>(alphamapLayers()), 0.0f);
  // A stored list counts only when it has one weight per layer, so the result has alphamapLayers()
  // entries in either case, and none when there are no layers.
  if (i < alphamap.size() && alphamap[i].size() == out.size()) return alphamap[i];
  if (!out.empty()) out[0] = 1;
  return out;
}

std::vector<std::vector<std::vector<float>>> TerrainData::GetAlphamaps(int x, int y, int width, int height) const {
  // A negative height must become 0 before the cast, which would turn it into a huge size. A width
  // of 0 or less gives empty rows.
  std::vector<std::vector<std::vector<float>>> out(static_cast<std::size_t>(std::max(0, height)));
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) out[static_cast<std::size_t>(r)].push_back(CellWeights(x + c, y + r));
  }
  return out;
}

void TerrainData::SetCellWeights(int x, int y, const std::vector<float>& weights) {
  if (x < 0 || y < 0 || x >= alphamapWidth || y >= alphamapHeight) return;
  std::size_t n = static_cast<std::size_t>(alphamapWidth) * static_cast<std::size_t>(alphamapHeight);
  // Grows the map before the write, as the index can lie past the end of a short or empty list.
  // New cells get the weights CellWeights already reported for them.
  if (alphamap.size() < n) {
    std::vector<float> first(static_cast<std::size_t>(alphamapLayers()), 0.0f);
    if (!first.empty()) first[0] = 1;
    alphamap.resize(n, first);
  }
  alphamap[static_cast<std::size_t>(y) * static_cast<std::size_t>(alphamapWidth) + static_cast<std::size_t>(x)] = weights;
}

void Terrain::Awake() {
  TerrainData& d = terrainData;
  if (d.alphamapWidth < 1 || d.alphamapHeight < 1) {
    ReportError("terrainData: alphamapWidth and alphamapHeight must be 1 or more; a 1 x 1 map is used.");
    // Raised before the cell count below is computed, since a negative value would wrap in the
    // cast.
    d.alphamapWidth = std::max(1, d.alphamapWidth);
    d.alphamapHeight = std::max(1, d.alphamapHeight);
  }
  if (d.size.x <= 0 || d.size.z <= 0) ReportError("terrainData: size x and z must be above 0; every point reads cell 0.");
  std::size_t cells = static_cast<std::size_t>(d.alphamapWidth) * static_cast<std::size_t>(d.alphamapHeight);
  // An empty alphamap is accepted without a report: every cell then weighs the first layer fully.
  if (!d.alphamap.empty() && d.alphamap.size() != cells) {
    ReportError("terrainData: alphamap has " + std::to_string(d.alphamap.size()) + " cells, " +
                std::to_string(cells) + " expected (" + std::to_string(d.alphamapWidth) + " x " +
                std::to_string(d.alphamapHeight) + "); missing cells weigh the first layer fully.");
  }
  for (std::size_t i = 0; i < d.alphamap.size(); ++i) {
    if (d.alphamap[i].size() != d.terrainLayers.size()) {
      ReportError("terrainData: alphamap[" + std::to_string(i) + "] has " + std::to_string(d.alphamap[i].size()) +
                  " weights for " + std::to_string(d.terrainLayers.size()) +
                  " layers; the cell weighs the first layer fully.");
      break;  // one line is enough to point at the data
    }
  }
}

Terrain* Terrain::activeTerrain() {
  for (Terrain* t : Runtime::Get().FindObjectsOfType<Terrain>()) {
    if (t->enabled()) return t;
  }
  return nullptr;
}

void Terrain::CellAt(Vec3 world, int& x, int& y) const {
  Vec3 p = GetPosition();
  const TerrainData& d = terrainData;
  // With size.x 100, alphamapWidth 2 and the corner at 0, x = 60 gives 1.2 and cell 1, while x =
  // 100 gives 2 and is clamped to cell 1.
  double fx = d.size.x > 0 ? (world.x - p.x) / d.size.x * d.alphamapWidth : 0;
  double fy = d.size.z > 0 ? (world.z - p.z) / d.size.z * d.alphamapHeight : 0;
  auto trunc = [](double v, int n) {
    if (!std::isfinite(v)) v = 0;  // a NaN point reads the first cell instead of an undefined one
    // The clamp to 1e9 comes first because converting a double that an int cannot hold is
    // undefined.
    return Clamp(static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9))), 0, std::max(1, n) - 1);
  };
  x = trunc(fx, d.alphamapWidth);
  y = trunc(fy, d.alphamapHeight);
}

std::vector<float> Terrain::WeightsAt(Vec3 world) const {
  int x = 0, y = 0;
  CellAt(world, x, y);
  return terrainData.CellWeights(x, y);
}

int Terrain::DominantLayerAt(Vec3 world) const {
  std::vector<float> w = WeightsAt(world);
  int best = 0;
  // Starting at 0 means a negative weight never wins, and an empty list gives index 0 too.
  float bestWeight = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i] > bestWeight) {
      bestWeight = w[i];
      best = static_cast<int>(i);
    }
  }
  return best;
}

float Terrain::SampleHeight(Vec3) const { return GetPosition().y; }

}  // namespace engine
