/*
 * Builds the renderer's shapes as vertices and triangle indices on the CPU. Small helpers append
 * quads, lathed surfaces and discs to one mesh, and each offsets its indices by the vertices
 * already there, so a shape can be put together from several calls. The helpers need not care
 * which way their triangles run: OrientTriangles settles that from the normals as the last step,
 * so the normals must point outwards before it runs.
 */
#include "engine/render/gl/meshes.h"

#include <cmath>

namespace engine::gl {
namespace {

// `u` and `v` are half extents, so the face is twice as long as each. Its four vertices are shared
// with no other face, which lets a cube keep flat normals: 24 vertices for 8 corners.
void AddQuad(MeshData& m, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal) {
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({centre - u - v, normal, {0, 0}});
  m.vertices.push_back({centre + u - v, normal, {1, 0}});
  m.vertices.push_back({centre + u + v, normal, {1, 1}});
  m.vertices.push_back({centre - u + v, normal, {0, 1}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

/// Turns every triangle so that it runs counter-clockwise round the mean normal of its corners.
void OrientTriangles(MeshData& m) {
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const MeshVertex& a = m.vertices[m.indices[t]];
    const MeshVertex& b = m.vertices[m.indices[t + 1]];
    const MeshVertex& c = m.vertices[m.indices[t + 2]];
    const Vec3 face = Cross(b.position - a.position, c.position - a.position);
    // Swapping two corners reverses the winding and leaves the surface alone. A triangle without
    // area gives zero and stays as it is.
    if (Dot(face, a.normal + b.normal + c.normal) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

struct ProfilePoint {
  float radius, y;    // distance from the y axis, height
  float nr, ny;       // normal in the profile's plane
  float v;            // texture v
};

/// A surface of revolution about y from a profile, `segments` around.
void AddLathe(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  // One vertex more than there are segments: the first and the last share a place but carry u = 0
  // and u = 1, so the texture does not run backwards across the seam. 16 segments make rings of
  // 17.
  const uint32_t ring = static_cast<uint32_t>(segments + 1);
  for (const ProfilePoint& p : profile) {
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float sa = std::sin(a), ca = std::cos(a);
      m.vertices.push_back({{p.radius * sa, p.y, p.radius * ca},
                            Vec3(p.nr * sa, p.ny, p.nr * ca).Normalized(),
                            {static_cast<float>(s) / static_cast<float>(segments), p.v}});
    }
  }
  for (uint32_t r = 0; r + 1 < profile.size(); ++r) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // i0 and i1 are neighbours on one ring, i2 and i3 the same places on the next profile
      // point's ring. Where a ring shrinks to a pole, one of the two triangles has next to no
      // area.
      const uint32_t i0 = base + r * ring + s, i1 = i0 + 1, i2 = i0 + ring, i3 = i2 + 1;
      for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
    }
  }
}

/// Profile points of a half sphere of `radius` centred at height `centreY`, from `fromLat` to
/// `toLat` degrees of latitude.
void AddArc(std::vector<ProfilePoint>& out, float radius, float centreY, float fromLat, float toLat, int steps,
            float v0, float v1) {
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const float lat = (fromLat + (toLat - fromLat) * t) * kDeg2Rad;
    out.push_back({radius * std::cos(lat), centreY + radius * std::sin(lat), std::cos(lat), std::sin(lat),
                   v0 + (v1 - v0) * t});
  }
}

// A fan round a centre vertex. Both facings use the same index order and differ only in the
// normal, from which OrientTriangles turns the triangles.
void AddDisc(MeshData& m, float y, float radius, bool up, int segments) {
  const Vec3 n = up ? Vec3::Up() : Vec3::Down();
  const uint32_t centre = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    m.vertices.push_back({{radius * std::sin(a), y, radius * std::cos(a)}, n,
                          {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
  }
  for (int s = 0; s < segments; ++s) {
    for (uint32_t i : {centre, centre + 1 + static_cast<uint32_t>(s), centre + 2 + static_cast<uint32_t>(s)}) {
      m.indices.push_back(i);
    }
  }
}

}  // namespace

MeshData BuildPrimitive(PrimitiveMesh kind, bool coarse) {
  MeshData m;
  // Round shapes: 16 segments keep a limb's outline smooth where it is drawn fine (up to about 60
  // pixels across); far ones use the coarse version.
  const int kSegments = coarse ? 8 : 16;
  // Latitude steps from pole to pole. Keep it even: the capsule gives half to each cap.
  const int rings = coarse ? 6 : 12;
  switch (kind) {
    case PrimitiveMesh::Cube: {
      const Vec3 x = Vec3::Right() * 0.5f, y = Vec3::Up() * 0.5f, z = Vec3::Forward() * 0.5f;
      AddQuad(m, x, y, z, Vec3::Right());
      AddQuad(m, -x, z, y, Vec3::Left());
      AddQuad(m, y, z, x, Vec3::Up());
      AddQuad(m, -y, x, z, Vec3::Down());
      AddQuad(m, z, x, y, Vec3::Forward());
      AddQuad(m, -z, y, x, Vec3::Back());
      break;
    }
    case PrimitiveMesh::Sphere: {
      std::vector<ProfilePoint> profile;
      AddArc(profile, 0.5f, 0, -90, 90, rings, 0, 1);
      AddLathe(m, profile, kSegments);
      break;
    }
    case PrimitiveMesh::Capsule: {
      std::vector<ProfilePoint> profile;
      // The lower cap ends at y = -0.5 and the upper one starts at y = 0.5, both with radius 0.5.
      // AddLathe joins neighbouring profile points, so the band between them becomes the straight
      // side, with v from 0.25 to 0.75.
      AddArc(profile, 0.5f, -0.5f, -90, 0, rings / 2, 0, 0.25f);
      AddArc(profile, 0.5f, 0.5f, 0, 90, rings / 2, 0.75f, 1);
      AddLathe(m, profile, kSegments);
      break;
    }
    case PrimitiveMesh::Cylinder: {
      // The caps bring their own rim vertices, since the side's normals point outwards and theirs
      // along y.
      AddLathe(m, {{0.5f, -1, 1, 0, 0}, {0.5f, 1, 1, 0, 1}}, kSegments);
      AddDisc(m, 1, 0.5f, true, kSegments);
      AddDisc(m, -1, 0.5f, false, kSegments);
      break;
    }
    case PrimitiveMesh::Plane: {
      m = BuildGrid(10, 10);
      for (MeshVertex& v : m.vertices) {
        // The uv must be taken while the position still runs from 0 to 1. The grid corner (0, 0)
        // gets uv (1, 1) and then moves to (-5, -5).
        v.uv = {1 - v.position.x, 1 - v.position.z};
        v.position = {(v.position.x - 0.5f) * 10, 0, (v.position.z - 0.5f) * 10};
      }
      break;
    }
    case PrimitiveMesh::Quad:
      AddQuad(m, {0, 0, 0}, Vec3::Up() * 0.5f, Vec3::Right() * 0.5f, Vec3::Back());
      // uv (0, 0) at the lower left as the camera sees it.
      for (MeshVertex& v : m.vertices) v.uv = {v.position.x + 0.5f, v.position.y + 0.5f};
      break;
  }
  OrientTriangles(m);
  return m;
}

MeshData BuildGrid(int cellsX, int cellsZ) {
  MeshData m;
  // At least one cell each way, which also keeps the divisions below from dividing by zero.
  cellsX = cellsX < 1 ? 1 : cellsX;
  cellsZ = cellsZ < 1 ? 1 : cellsZ;
  for (int j = 0; j <= cellsZ; ++j) {
    for (int i = 0; i <= cellsX; ++i) {
      const float x = static_cast<float>(i) / static_cast<float>(cellsX);
      const float z = static_cast<float>(j) / static_cast<float>(cellsZ);
      m.vertices.push_back({{x, 0, z}, Vec3::Up(), {x, z}});
    }
  }
  const uint32_t row = static_cast<uint32_t>(cellsX + 1);
  for (uint32_t j = 0; j < static_cast<uint32_t>(cellsZ); ++j) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(cellsX); ++i) {
      // Vertices lie row by row along x. In a grid 2 cells wide a row has 3, so cell (1, 0) has
      // the corners 1, 2, 4 and 5.
      const uint32_t a = j * row + i, b = a + 1, c = a + row, d = c + 1;
      for (uint32_t k : {a, c, b, b, c, d}) m.indices.push_back(k);
    }
  }
  OrientTriangles(m);
  return m;
}

}  // namespace engine::gl
