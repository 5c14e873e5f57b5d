#pragma once
// Terrain: a flat ground area of `size` whose corner is its object's position, painted with texture
// layers. The splat map ("alphamap") divides the area into alphamapWidth x alphamapHeight cells
// (x along world x, y along world z); each cell holds one weight per layer. Collision is the
// physics module's business (a box or mesh collider on the same object).
//
// Scene data:
//   {"type": "Terrain", "terrainData": {
//      "size": [100, 30, 100],
//      "terrainLayers": [{"name": "Grass", "diffuseTexture": "grass"}, {"name": "Mud", "diffuseTexture": "mud"}],
//      "alphamapWidth": 2, "alphamapHeight": 2,
//      "alphamap": [[1, 0], [0, 1], [0.5, 0.5], [0, 1]]}}
// "alphamap" lists the cells row by row: cell (x, y) is entry y * alphamapWidth + x. A missing cell,
// or a list of the wrong length, is reported once when the terrain wakes; such cells weigh the
// first layer fully.
#include <vector>

#include "engine/core/runtime.h"

namespace engine {

struct TerrainLayer {
  std::string name;
  std::string diffuseTexture;  // texture name, as in materials
  Vec2 tileSize{15, 15};       // metres per texture repeat
  static void Describe(RecordBuilder<TerrainLayer>& b);
};

struct TerrainData {
  Vec3 size{100, 30, 100};  // metres: x width, y height range, z length
  std::vector<TerrainLayer> terrainLayers;
  int alphamapWidth = 1;
  int alphamapHeight = 1;
  std::vector<std::vector<float>> alphamap;  // per cell, one weight per layer
  static void Describe(RecordBuilder<TerrainData>& b);

  int alphamapLayers() const { return static_cast<int>(terrainLayers.size()); }
  /// Weights of the cells [x, x + width) x [y, y + height): result[row][column][layer]. Cells
  /// outside the map read as the nearest edge cell (so a point on the far border is well defined).
  std::vector<std::vector<std::vector<float>>> GetAlphamaps(int x, int y, int width, int height) const;
  /// The weights of one cell (clamped into the map like GetAlphamaps).
  std::vector<float> CellWeights(int x, int y) const;
  /// Writes one cell (out-of-range cells are ignored).
  void SetCellWeights(int x, int y, const std::vector<float>& weights);
};

class Terrain : public Component {
  KORVATH_COMPONENT(Terrain)
 public:
  TerrainData terrainData;

  void Awake() override;

  /// The active terrain: the first enabled terrain on an active object, or nullptr.
  static Terrain* activeTerrain();
  /// World position of the terrain's corner (its object's position).
  Vec3 GetPosition() const { return transform().position(); }
  /// The splat cell under a world point: x from world x, y from world z (truncated towards zero,
  /// clamped into the map).
  void CellAt(Vec3 world, int& x, int& y) const;
  /// Layer weights at a world point.
  std::vector<float> WeightsAt(Vec3 world) const;
  /// Index of the heaviest layer at a world point: the first one strictly heavier than every
  /// earlier one (ties keep the lower index; all weights 0 give 0).
  int DominantLayerAt(Vec3 world) const;
  /// Height of the ground at a world point (the terrain is flat: its position's y).
  float SampleHeight(Vec3 world) const;
};

}  // namespace engine
