#pragma once
// Collider shapes as plain data: the collider's fields validated, scaled by the object's world
// scale, and placed relative to the object. Shared by the Bullet backend and the static-geometry
// export; no Bullet types here.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/static_geometry.h"

namespace engine {
class Collider;
class Component;
class Rigidbody;
}  // namespace engine

namespace engine::physics_detail {

enum class ShapeKind { None, Box, Sphere, Capsule, Mesh, Character };

struct ShapeDesc {
  ShapeKind kind = ShapeKind::None;  // None: the collider has no usable shape
  Vec3 halfExtents;                  // Box, metres (scaled)
  float radius = 0;                  // Sphere, Capsule, Character, metres (scaled)
  float height = 0;                  // Capsule, Character: end to end, >= 2 × radius (scaled)
  int axis = 1;                      // Capsule: 0 = x, 1 = y, 2 = z of the shape frame
  Vec3 offset;                       // shape centre from the object origin, object axes, scaled
  std::vector<Vec3> vertices;        // Mesh, shape frame (scaled)
  std::vector<int> indices;          // Mesh, three per triangle
};

/// Describes the collider's shape for an object of world scale `scale`. With `report`, every bad
/// field is logged ("Type on Object: field: problem; what is used instead").
ShapeDesc DescribeShape(const Collider& collider, Vec3 scale, bool report);

/// World pose of the shape frame: the object's pose moved by the offset. A character's capsule
/// keeps the world axes.
void ShapeWorldPose(const Collider& collider, const ShapeDesc& shape, Vec3& position, Quat& rotation);

/// Appends the shape's triangles in world space, wound so that Cross(b - a, c - a) points out.
void Triangulate(const ShapeDesc& shape, Vec3 position, Quat rotation, Physics::TriangleSoup& out);

/// Appends the 12 triangles of a box (centre, edge lengths, rotation), wound outwards.
void AppendMeshBox(Vec3 center, Vec3 size, Quat rotation, std::vector<Vec3>& vertices, std::vector<int>& indices);

/// The Rigidbody a collider moves with: the nearest enabled one on its object or above, or null
/// (always null for a character mover).
Rigidbody* FindAttachedBody(const Collider& collider);

/// Logs "Type on Object: field: message" at error level.
void Report(const Component& who, const std::string& field, const std::string& message);
std::string Format(Vec3 v);
inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

}  // namespace engine::physics_detail
