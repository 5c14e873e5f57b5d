/*
 * Turns a collider component into a plain shape description, and that description into a pose or a
 * triangle list. DescribeShape validates and scales the fields, ShapeWorldPose places the result
 * at the object, and Triangulate appends its surface in world space to the caller's soup. A
 * description whose kind stays None stands for an unusable collider, and Triangulate adds nothing
 * for it. Boxes and capsules are generated without regard to winding, then WindOutwards settles
 * the order of their indices. FindAttachedBody separately searches the object hierarchy for the
 * body a collider moves with.
 */
#include "engine/physics/detail/shape.h"

#include <cstdio>

#include "engine/core/scene_object.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"

namespace engine::physics_detail {
namespace {

constexpr float kMinSize = 0.001f;  // metres: what a zero size becomes

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

/// A length field: negative is taken as positive, zero as kMinSize; returns false when not finite.
bool FixLength(const Collider& c, const char* field, float& v, bool report) {
  // Tested first because a NaN fails both comparisons below and would pass as a good length.
  if (!Finite(v)) {
    if (report) Report(c, field, "is not a finite number; the collider is left out of the world");
    return false;
  }
  if (v < 0) {
    if (report) Report(c, field, std::to_string(v) + " is negative; using " + std::to_string(-v));
    v = -v;
  }
  if (v == 0) {
    if (report) Report(c, field, "is zero; using 0.001 m");
    v = kMinSize;
  }
  return true;
}

bool FixSize(const Collider& c, const char* field, Vec3& size, bool report) {
  if (!Finite(size)) {
    if (report) Report(c, field, Format(size) + " is not finite; the collider is left out of the world");
    return false;
  }
  Vec3 fixed{std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)};
  // Zero is replaced per axis, so a size of (2, 0, -1) becomes (2, 0.001, 1).
  for (int i = 0; i < 3; ++i) fixed[i] = fixed[i] == 0 ? kMinSize : fixed[i];
  if (!(fixed == size) && report) {
    Report(c, field, Format(size) + " is not a positive size; using " + Format(fixed));
  }
  size = fixed;
  return true;
}

// Leaves the winding to the caller. Indices start at the current vertex count, so several boxes
// can share one buffer.
void AppendBox(Vec3 center, Vec3 half, Quat rotation, std::vector<Vec3>& vertices, std::vector<int>& indices) {
  int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the signs: 1 is +x, 2 is +y, 4 is +z, so corner 5 is (+x, -y, +z). The
    // face table below relies on this numbering.
    Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
    vertices.push_back(center + rotation * corner);
  }
  // Two triangles per face; wound outwards below by the convexity fix.
  static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (const auto& f : kFaces) {
    for (int t : {0, 1}) {
      // Both triangles share the diagonal f[0] to f[2]: face {0, 2, 6, 4} gives 0, 2, 6 and 0, 6,
      // 4.
      int a = f[0], b = f[1 + t], c = f[2 + t];
      indices.push_back(base + a);
      indices.push_back(base + b);
      indices.push_back(base + c);
    }
  }
}

/// Winds every triangle of a convex set (from `first` on) so that its normal points away from `centre`.
void WindOutwards(std::vector<Vec3>& vertices, std::vector<int>& indices, std::size_t first, Vec3 centre) {
  for (std::size_t i = first; i + 2 < indices.size(); i += 3) {
    Vec3 a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
    Vec3 n = Cross(b - a, c - a);
    // A negative dot product means the normal faces the centre, and swapping two indices reverses
    // it. This test needs a convex set with the centre inside; on a concave surface it could flip
    // correct triangles.
    if (Dot(n, (a + b + c) / 3.0f - centre) < 0) std::swap(indices[i + 1], indices[i + 2]);
  }
}

/// A capsule (or a sphere when the cylinder is empty) along local y, as a triangle set.
void AppendCapsule(float radius, float cylinder, std::vector<Vec3>& v, std::vector<int>& idx) {
  constexpr int kSegments = 8;
  constexpr int kRings = 3;  // per hemisphere, pole excluded
  int base = static_cast<int>(v.size());
  // Rows from top pole to bottom pole: pole, kRings rings (top hemisphere), kRings rings (bottom), pole.
  v.push_back({0, cylinder / 2 + radius, 0});
  std::vector<int> rowStart;
  for (int half = 0; half < 2; ++half) {
    for (int r = 0; r < kRings; ++r) {
      // Both hemispheres have a ring at the equator. Without a cylinder the two would coincide and
      // the strip between them would have no area, so a sphere gets 5 rings instead of 6.
      if (half == 1 && r == 0 && cylinder <= 0) continue;  // a sphere has one equator
      // Top hemisphere: rings from near the pole down to the equator; bottom: equator to near the pole.
      float t = half == 0 ? static_cast<float>(r + 1) / kRings : static_cast<float>(r) / kRings;
      // Angle above the equator: the top rings lie at 60, 30 and 0 degrees, the bottom ones at 0,
      // -30 and -60.
      float angle = half == 0 ? (kPi / 2) * (1 - t) : -(kPi / 2) * t;
      float y = std::sin(angle) * radius + (half == 0 ? cylinder / 2 : -cylinder / 2);
      float ringRadius = std::cos(angle) * radius;
      rowStart.push_back(static_cast<int>(v.size()));
      for (int s = 0; s < kSegments; ++s) {
        float a = 2 * kPi * s / kSegments;
        v.push_back({std::cos(a) * ringRadius, y, std::sin(a) * ringRadius});
      }
    }
  }
  v.push_back({0, -cylinder / 2 - radius, 0});
  int bottom = static_cast<int>(v.size()) - 1;
  for (int s = 0; s < kSegments; ++s) {
    // Wraps the last segment back to the ring's first vertex, so no seam vertex is duplicated.
    int n = (s + 1) % kSegments;
    idx.insert(idx.end(), {base, rowStart.front() + s, rowStart.front() + n});
    idx.insert(idx.end(), {bottom, rowStart.back() + n, rowStart.back() + s});
  }
  for (std::size_t r = 0; r + 1 < rowStart.size(); ++r) {
    for (int s = 0; s < kSegments; ++s) {
      int n = (s + 1) % kSegments;
      int a = rowStart[r] + s, b = rowStart[r] + n, c = rowStart[r + 1] + s, d = rowStart[r + 1] + n;
      idx.insert(idx.end(), {a, c, b});
      idx.insert(idx.end(), {b, c, d});
    }
  }
}

}  // namespace

void Report(const Component& who, const std::string& field, const std::string& message) {
  log::Error(who.DebugName() + ": " + field + ": " + message);
}

std::string Format(Vec3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
  return buf;
}

// Works on copies of the fields, so the collider itself is never corrected. The kind is set only
// once a branch has accepted its values, so every early return hands back kind None.
ShapeDesc DescribeShape(const Collider& c, Vec3 scale, bool report) {
  ShapeDesc d;
  if (!Finite(scale)) {
    if (report) Report(c, "scale", "the object's world scale " + Format(scale) + " is not finite; the collider is left out");
    return d;
  }
  Vec3 center = c.center;
  if (!Finite(center)) {
    if (report) Report(c, "center", Format(center) + " is not finite; the collider is left out of the world");
    return d;
  }
  Vec3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  // Uses the signed scale, unlike the sizes: a mirrored object with scale (-1, 1, 1) and center
  // (2, 0, 0) gets offset (-2, 0, 0).
  d.offset = Scale(scale, center);

  if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
    float r = cc->radius, h = cc->height;
    if (!FixLength(c, "radius", r, report) || !FixLength(c, "height", h, report)) return d;
    d.kind = ShapeKind::Character;
    d.radius = std::max(r * std::max(absScale.x, absScale.z), kMinSize);
    // The height can't drop below two radii, or the cylinder part would be negative. Radius 0.5
    // and height 2 under scale (2, 1, 3) give radius 1.5 and height 3, which is a plain sphere.
    d.height = std::max(h * absScale.y, 2 * d.radius);
  } else if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    Vec3 size = box->size;
    if (!FixSize(c, "size", size, report)) return d;
    d.kind = ShapeKind::Box;
    Vec3 half = Scale(size, absScale) * 0.5f;
    // A zero scale can flatten a valid size again, so the minimum is applied once more after
    // scaling. Size (1, 2, 3) under scale (2, 1, 0) gives halves (1, 1, 0.0005).
    for (int i = 0; i < 3; ++i) half[i] = std::max(half[i], kMinSize / 2);
    d.halfExtents = half;
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    float r = sphere->radius;
    if (!FixLength(c, "radius", r, report)) return d;
    d.kind = ShapeKind::Sphere;
    // A sphere can't become an ellipsoid, so the largest axis scale wins: radius 0.5 under (1, -3,
    // 2) becomes 1.5.
    d.radius = std::max(r * std::max(absScale.x, MaxAbs(absScale.y, absScale.z)), kMinSize);
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    float r = capsule->radius, h = capsule->height;
    int axis = capsule->direction;
    if (axis < 0 || axis > 2) {
      if (report) Report(c, "direction", std::to_string(axis) + " is not an axis (0 = x, 1 = y, 2 = z); using 1");
      axis = 1;
    }
    if (!FixLength(c, "radius", r, report) || !FixLength(c, "height", h, report)) return d;
    d.kind = ShapeKind::Capsule;
    d.axis = axis;
    // Only the two axes across the capsule widen it; the scale along its own axis goes into the
    // height.
    float across = axis == 0 ? MaxAbs(absScale.y, absScale.z) : axis == 1 ? MaxAbs(absScale.x, absScale.z)
                                                                          : MaxAbs(absScale.x, absScale.y);
    d.radius = std::max(r * across, kMinSize);
    d.height = std::max(h * absScale[axis], 2 * d.radius);
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    std::vector<Vec3> v;
    std::vector<int> idx;
    mesh->Triangles(v, idx);
    if (report) {
      std::size_t given = mesh->indices.size() / 3;
      // Adds 12 triangles per finite box to the expected count: 30 indices and one such box make
      // 22. A shortfall in idx against that count is what gets reported.
      for (const auto& b : mesh->boxes) given += Finite(b.size) && Finite(b.center) && Finite(b.rotation) ? 12 : 0;
      if (idx.size() / 3 < given || mesh->indices.size() % 3 != 0) {
        Report(c, "indices", "some triangles have an index out of range or a non-finite vertex; " +
                                 std::to_string(given - idx.size() / 3) + " skipped");
      }
      for (std::size_t i = 0; i < mesh->boxes.size(); ++i) {
        if (!Finite(mesh->boxes[i].size) || !Finite(mesh->boxes[i].center) || !Finite(mesh->boxes[i].rotation)) {
          Report(c, "boxes[" + std::to_string(i) + "]", "is not finite; skipped");
        }
      }
    }
    if (idx.empty()) {
      if (report) Report(c, "vertices", "the mesh has no triangles; the collider is left out of the world");
      return d;
    }
    for (auto& p : v) p = Scale(p, scale);
    d.kind = ShapeKind::Mesh;
    d.vertices = std::move(v);
    d.indices = std::move(idx);
  }
  return d;
}

void ShapeWorldPose(const Collider& c, const ShapeDesc& shape, Vec3& position, Quat& rotation) {
  const Transform& t = c.transform();
  Quat r = t.rotation();
  // The offset is already scaled, so only rotation and translation remain. A character's offset
  // still turns with the object, although its capsule stays upright.
  position = t.position() + r * shape.offset;
  rotation = shape.kind == ShapeKind::Character ? Quat::Identity() : r;
}

void Triangulate(const ShapeDesc& shape, Vec3 position, Quat rotation, Physics::TriangleSoup& out) {
  std::vector<Vec3> v;
  std::vector<int> idx;
  switch (shape.kind) {
    case ShapeKind::None:
      return;
    case ShapeKind::Box:
      AppendBox({}, shape.halfExtents, Quat::Identity(), v, idx);
      WindOutwards(v, idx, 0, {});
      break;
    case ShapeKind::Sphere:
      AppendCapsule(shape.radius, 0, v, idx);
      WindOutwards(v, idx, 0, {});
      break;
    case ShapeKind::Capsule:
    case ShapeKind::Character: {
      // The shape's height runs end to end, so both cap radii come off to leave the cylinder;
      // DescribeShape's minimum height keeps this from going negative.
      AppendCapsule(shape.radius, shape.height - 2 * shape.radius, v, idx);
      WindOutwards(v, idx, 0, {});
      if (shape.kind == ShapeKind::Capsule && shape.axis != 1) {
        Quat toAxis = shape.axis == 0 ? Quat::AngleAxis(90, Vec3::Forward()) : Quat::AngleAxis(90, Vec3::Right());
        // The capsule was built along y. It is the same at both ends, so the direction of the
        // quarter turn doesn't matter, and a rotation keeps the winding.
        for (auto& p : v) p = toAxis * p;
      }
      break;
    }
    case ShapeKind::Mesh:
      v = shape.vertices;
      idx = shape.indices;
      break;
  }
  // Taken before any vertex is added, so that indices point past the existing ones: with 10
  // vertices in the soup, local index 3 becomes 13.
  int base = static_cast<int>(out.vertices.size());
  for (const auto& p : v) out.vertices.push_back(position + rotation * p);
  for (int i : idx) out.indices.push_back(base + i);
}

Rigidbody* FindAttachedBody(const Collider& c) {
  if (dynamic_cast<const CharacterController*>(&c)) return nullptr;
  // Each new collider asks (every bullet fired): the components are looked at in place.
  for (SceneObject* o = &c.object(); o; o = o->parent()) {
    for (const auto& component : o->components()) {
      // Components that are no longer alive can still be in the list and must not be returned.
      if (!component->alive()) continue;
      auto* rb = dynamic_cast<Rigidbody*>(component.get());
      // A disabled body doesn't end the search; the loop goes on to other components and then to
      // the parents.
      if (rb && rb->enabled()) return rb;
    }
  }
  return nullptr;
}

// Used by MeshCollider (declared in collider.h) and by the box list of the mesh.
void AppendMeshBox(Vec3 center, Vec3 size, Quat rotation, std::vector<Vec3>& vertices, std::vector<int>& indices) {
  // Remembered so that only this box is wound against its own centre. Triangles already in the
  // buffer belong to other pieces and could be flipped wrongly.
  std::size_t first = indices.size();
  Vec3 half{std::fabs(size.x) / 2, std::fabs(size.y) / 2, std::fabs(size.z) / 2};
  for (int i = 0; i < 3; ++i) half[i] = std::max(half[i], kMinSize / 2);
  AppendBox(center, half, rotation.Normalized(), vertices, indices);
  WindOutwards(vertices, indices, first, center);
}

}  // namespace engine::physics_detail
