#pragma once
// Exact tests of a query against one collider's shape, in the shape's own frame: the one place for
// a ray entering a shape and for the point of a shape nearest to a point.
#include <btBulletDynamicsCommon.h>

#include <vector>

#include "engine/physics/detail/shape.h"

namespace engine::physics_detail {

/// Nearest entry of a ray into a shape, in the shape's own frame. `o` is the local origin, `d` the
/// local unit direction; reports (t, local normal, compound child index). Rays that start inside a
/// convex shape report nothing for it.
struct RayShape {
  /// One shape that is not a compound: true and (t, local normal) when the ray enters it.
  static bool TestSingle(const btCollisionShape* shape, const btVector3& o, const btVector3& d, float maxT, float& tOut,
                         btVector3& nOut);

  /// Any shape: calls emit(t, local normal, child index) for the shape, or for each compound child
  /// the ray enters (child -1 for a plain shape). Compound children are never compounds themselves.
  template <class Emit>
  static void Test(const btCollisionShape* shape, const btVector3& o, const btVector3& d, float maxT, Emit&& emit) {
    float t;
    btVector3 n;
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
      if (TestSingle(shape, o, d, maxT, t, n)) emit(t, n, -1);
      return;
    }
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btTransform& ct = compound->getChildTransform(i);
      if (TestSingle(compound->getChildShape(i), ct.invXform(o), ct.getBasis().transpose() * d, maxT, t, n)) {
        emit(t, ct.getBasis() * n, i);
      }
    }
  }
};

/// The point of a described shape nearest to `local` (a point in the shape's frame), in that frame;
/// `local` itself when it is inside. A mesh is searched triangle by triangle.
btVector3 ClosestPointInShape(const ShapeDesc& d, const std::vector<btVector3>& meshVertices,
                              const std::vector<int>& meshIndices, const btVector3& local);

}  // namespace engine::physics_detail
