#pragma once
// The static geometry of the scene as triangles (for baking the navigation mesh).
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"

namespace engine::Physics {

struct TriangleSoup {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle, counter-clockwise seen from outside
};

/// Triangles of every enabled, non-trigger collider without a non-kinematic rigidbody whose layer is
/// in `layers`, in world space. Character movers are not included. Spheres and capsules are
/// tessellated coarsely; colliders with an unusable shape are left out.
TriangleSoup CollectStaticGeometry(LayerMask layers);

}  // namespace engine::Physics
