#include "engine/nav/detail/nav_mesh.h"

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace engine::nav {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is handed to Detour as float[3]");

namespace {

/// Keeps the first error Recast reports, so the bake can name it.
class BakeContext : public rcContext {
 public:
  BakeContext() : rcContext(true) { enableTimer(false); }
  std::string firstError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, static_cast<std::size_t>(len));
  }
};

struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

NavMesh::~NavMesh() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

int NavMesh::polygonCount() const {
  const dtNavMesh* m = mesh_;
  int n = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* tile = m->getTile(i);
    if (tile && tile->header) n += tile->header->polyCount;
  }
  return n;
}

std::unique_ptr<NavMesh> NavMesh::Bake(std::span<const Vec3> vertices, std::span<const int> indices,
                                       const NavMeshSettings& s, NavBakeStats& stats, std::string& error,
                                       double maxGridCells) {
  const auto started = std::chrono::steady_clock::now();
  stats = NavBakeStats{};
  auto finish = [&] {
    stats.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  };

  // Keep only whole triangles with valid indices and finite corners; Recast trusts its input.
  const int vertexCount = static_cast<int>(vertices.size());
  std::vector<int> tris;
  tris.reserve(indices.size());
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    const bool inRange = a >= 0 && b >= 0 && c >= 0 && a < vertexCount && b < vertexCount && c < vertexCount;
    if (!inRange || !IsFinite(vertices[a]) || !IsFinite(vertices[b]) || !IsFinite(vertices[c])) {
      ++stats.skippedTriangles;
      continue;
    }
    tris.insert(tris.end(), {a, b, c});
  }
  stats.skippedTriangles += static_cast<int>(indices.size() % 3 != 0);
  // Far geometry (a position or a collider size of 1e20) is cut to the region the bake covers:
  // a triangle wholly beyond one of its faces is left out, the corners of one that crosses it are
  // moved onto it. The vertices are copied only when some corner needs moving.
  std::vector<Vec3> cut;
  std::size_t kept = 0;
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    bool outside = false, beyondOneFace = false;
    for (int axis = 0; axis < 3; ++axis) {
      int above = 0, below = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        const float c = (&vertices[tris[t + k]].x)[axis];
        above += c > kMaxBakeCoordinate;
        below += c < -kMaxBakeCoordinate;
      }
      outside |= above + below > 0;
      beyondOneFace |= above == 3 || below == 3;
    }
    if (outside) ++stats.cutTriangles;
    if (beyondOneFace) continue;
    for (std::size_t k = 0; k < 3; ++k) tris[kept++] = tris[t + k];
    if (outside && cut.empty()) {
      cut.assign(vertices.begin(), vertices.end());
      for (Vec3& v : cut) {
        v = {Clamp(v.x, -kMaxBakeCoordinate, kMaxBakeCoordinate), Clamp(v.y, -kMaxBakeCoordinate, kMaxBakeCoordinate),
             Clamp(v.z, -kMaxBakeCoordinate, kMaxBakeCoordinate)};
      }
    }
  }
  tris.resize(kept);
  if (!cut.empty()) vertices = cut;
  const int ntris = static_cast<int>(tris.size() / 3);
  stats.triangles = ntris;
  if (ntris == 0) {
    error = "there are no triangles to bake";
    finish();
    return nullptr;
  }
  const float* verts = &vertices[0].x;

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleMaxError = cfg.ch;

  // Bounds of the triangles actually used.
  cfg.bmin[0] = cfg.bmin[1] = cfg.bmin[2] = INFINITY;
  cfg.bmax[0] = cfg.bmax[1] = cfg.bmax[2] = -INFINITY;
  for (int idx : tris) {
    for (int k = 0; k < 3; ++k) {
      cfg.bmin[k] = std::min(cfg.bmin[k], verts[idx * 3 + k]);
      cfg.bmax[k] = std::max(cfg.bmax[k], verts[idx * 3 + k]);
    }
  }
  // A cell of margin round the level: the grid is never empty across (a single wall has no depth)
  // and no triangle lies on its border.
  for (int k : {0, 2}) {
    cfg.bmin[k] -= cfg.cs;
    cfg.bmax[k] += cfg.cs;
  }
  // Start the vertical grid on a whole number of cells, a hair above, so that surfaces at whole
  // multiples of the cell height (floors at 0, 1 m crates) get exactly their own height on the mesh.
  cfg.bmin[1] = std::floor(cfg.bmin[1] / cfg.ch) * cfg.ch + 0.01f * cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  const double cells = static_cast<double>(cfg.width) * cfg.height;
  if (cells > maxGridCells) {
    cfg.cs = static_cast<float>(cfg.cs * std::sqrt(cells / maxGridCells) * 1.001);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Reported by the caller; the bake goes on.
    error = "the level is too large for a cell size of " + Number(s.cellSize) + " m; baked at " + Number(cfg.cs) +
            " m cells";
  }
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.detailSampleDist = cfg.cs * 6.0f;
  stats.gridWidth = cfg.width;
  stats.gridHeight = cfg.height;

  BakeContext ctx;
  auto fail = [&](const char* step) {
    error = std::string(step) + " failed" + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
    finish();
    return nullptr;
  };

  // Walkable triangles: those whose normal is within maxSlope of vertical, whichever way they are
  // wound. Closed solids are unaffected (a bottom face merges into the solid's span) and single
  // sided ground works whatever the winding convention of its source.
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), RC_NULL_AREA);
  const float walkableCos = std::cos(s.maxSlope * kDeg2Rad);
  for (int t = 0; t < ntris; ++t) {
    const Vec3 a = vertices[tris[t * 3]], b = vertices[tris[t * 3 + 1]], c = vertices[tris[t * 3 + 2]];
    const Vec3 n = Cross(b - a, c - a);
    const float len = n.Length();
    if (len > 0 && std::fabs(n.y) / len >= walkableCos) areas[t] = RC_WALKABLE_AREA;
  }

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("creating the voxel grid");
  if (!rcRasterizeTriangles(&ctx, verts, vertexCount, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb))
    return fail("rasterizing the triangles");
  areas.clear();
  areas.shrink_to_fit();

  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail("compacting the voxel grid");
  solid.reset();
  if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
    return fail("keeping the agent radius off the walls");
  // Monotone regions: the fastest partition, good enough for an untiled mesh.
  if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail("building the regions");

  std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return fail("tracing the contours");
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("building the polygons");
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return fail("building the height detail");
  chf.reset();
  cset.reset();
  // The detail builder lifts its vertices one cell above the voxel tops; take that back so agents
  // stand on the surface, not a cell above it.
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= cfg.ch;

  if (pmesh->npolys == 0) {
    error = "no surface is walkable (check the walkable layers, the agent size and the slope)";
    finish();
    return nullptr;
  }
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    error = "packing the mesh failed (" + std::to_string(pmesh->nverts) +
            " vertices; an untiled mesh holds at most 65535: use a larger cell size)";
    finish();
    return nullptr;
  }

  std::unique_ptr<NavMesh> out(new NavMesh());
  out->mesh_ = dtAllocNavMesh();
  if (!out->mesh_ || dtStatusFailed(out->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
    if (out->mesh_) dtFreeNavMesh(out->mesh_);
    out->mesh_ = nullptr;
    dtFree(data);  // init did not take ownership
    error = "loading the mesh into the query structures failed";
    finish();
    return nullptr;
  }
  out->query_ = dtAllocNavMeshQuery();
  if (!out->query_ || dtStatusFailed(out->query_->init(out->mesh_, kMaxSearchNodes))) {
    error = "allocating the path search failed";
    finish();
    return nullptr;
  }
  out->filter_.setIncludeFlags(kWalkFlag);
  out->filter_.setExcludeFlags(0);
  stats.polygons = pmesh->npolys;
  finish();
  return out;
}

bool NavMesh::FindNearest(Vec3 point, dtPolyRef& ref, Vec3& onMesh) const {
  ref = 0;
  if (!IsFinite(point)) return false;
  float nearest[3];
  if (dtStatusFailed(query_->findNearestPoly(Ptr(point), kSearchHalfExtents, &filter_, &ref, nearest)) || !ref)
    return false;
  onMesh = ToVec3(nearest);
  return true;
}

int NavMesh::FindPath(dtPolyRef startRef, Vec3 start, dtPolyRef endRef, Vec3 end, dtPolyRef* path, int maxPath,
                      bool& partial, bool& truncated) const {
  int n = 0;
  const dtStatus status = query_->findPath(startRef, endRef, Ptr(start), Ptr(end), &filter_, path, &n, maxPath);
  if (dtStatusFailed(status)) n = 0;
  partial = n == 0 || path[n - 1] != endRef;
  truncated = partial && (dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || dtStatusDetail(status, DT_OUT_OF_NODES));
  return n;
}

Vec3 NavMesh::ClosestPointOn(dtPolyRef ref, Vec3 point) const {
  float closest[3];
  if (dtStatusFailed(query_->closestPointOnPoly(ref, Ptr(point), closest, nullptr))) return point;
  return ToVec3(closest);
}

}  // namespace engine::nav
