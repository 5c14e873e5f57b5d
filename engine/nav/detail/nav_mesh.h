#pragma once
// Internal to engine/nav: the Recast bake and the Detour mesh and query. Game code never includes
// this header (it sees Detour types); it goes through NavigationSystem and NavMeshAgent.
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/navigation.h"

namespace engine::nav {

/// Polygon flag of walkable ground; the query filter includes it.
inline constexpr unsigned short kWalkFlag = 1;
/// Half size of the box searched for the nearest polygon (metres): points farther from the mesh
/// than this are off the mesh.
inline constexpr float kSearchHalfExtents[3] = {2.0f, 4.0f, 2.0f};
/// Most polygons in one planned corridor; longer routes are planned in parts.
inline constexpr int kMaxPathPolys = 1024;
/// A* node pool of the shared query.
inline constexpr int kMaxSearchNodes = 8192;
/// Largest voxel grid a bake accepts (cells, about 2 to 8 s of baking); on a larger level the cell
/// size is coarsened to fit.
inline constexpr double kMaxGridCells = 2048.0 * 2048.0;

/// The bake covers at most this far from the origin on each axis (metres): corners beyond it are
/// moved onto its edge, so that the voxel grid and Recast's cell arithmetic stay in range.
inline constexpr float kMaxBakeCoordinate = 100000.0f;

/// One baked, untiled navigation mesh with its query object. Owned by the NavigationSystem;
/// agents borrow it for the length of a call.
class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// Bakes from world-space triangles. On failure returns nullptr and sets `error` to one sentence;
  /// on success `error` may still hold a notice (the cell size was coarsened to fit the level).
  static std::unique_ptr<NavMesh> Bake(std::span<const Vec3> vertices, std::span<const int> indices,
                                       const NavMeshSettings& settings, NavBakeStats& stats, std::string& error,
                                       double maxGridCells = kMaxGridCells);

  dtNavMeshQuery* query() const { return query_; }
  const dtQueryFilter* filter() const { return &filter_; }
  int polygonCount() const;

  /// Nearest polygon within the search box; false when there is none.
  bool FindNearest(Vec3 point, dtPolyRef& ref, Vec3& onMesh) const;
  /// Polygon corridor from start to end (both on the mesh). `partial` is set when the last polygon
  /// is not `endRef` (unreachable end, or the route is longer than the buffer: `truncated`).
  int FindPath(dtPolyRef startRef, Vec3 start, dtPolyRef endRef, Vec3 end, dtPolyRef* path, int maxPath,
               bool& partial, bool& truncated) const;
  /// The closest point to `point` on polygon `ref`.
  Vec3 ClosestPointOn(dtPolyRef ref, Vec3 point) const;

 private:
  NavMesh() = default;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtQueryFilter filter_;
};

inline const float* Ptr(const Vec3& v) { return &v.x; }
inline Vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }
inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace engine::nav
