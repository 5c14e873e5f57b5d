#pragma once
// Vertex data made by code: the renderer's primitive shapes and meshes that game or engine code
// generates (figures, guns). A MeshRenderer draws its `customMesh` when one is set. The window
// renderer uploads a geometry the first time it sees it and again whenever `version` changes, and
// drops it when the last reference goes. Headless it is only held.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct MeshVertex {
  Vec3 position;  // metres, in the object's own space
  Vec3 normal;    // unit length, outwards
  Vec2 uv;
};

struct MeshGeometry {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle, counter-clockwise round the outward normal
  uint32_t version = 0;           // bump after changing the data so that the renderer uploads it again
};

using MeshGeometryRef = std::shared_ptr<const MeshGeometry>;

}  // namespace engine
