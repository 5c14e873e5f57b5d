#pragma once
// A grid of columns over the x-z plane holding the static colliders, for fast queries. Levels are
// wide and flat, so a ray crosses few columns before it meets something; each column lists the
// static colliders whose box reaches into it. Colliders too large for the grid (a ground slab) or
// outside it sit in a short list that every query tests.
//
// The spatial index keeps it in step with Bullet: a static collider enters when its object joins
// the world, leaves when it leaves, and is moved when its pose changes.
#include <LinearMath/btVector3.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

struct ColliderState;

class QueryGrid {
 public:
  /// Replaces the contents with these colliders and their boxes; picks bounds and cell size.
  void Build(const std::vector<ColliderState*>& colliders, const std::vector<btVector3>& lo,
             const std::vector<btVector3>& hi);
  void Insert(ColliderState* c, const btVector3& lo, const btVector3& hi);
  void Remove(ColliderState* c);
  /// A held collider's new box: rewritten where it stands when it covers the same cells (a
  /// soldier's hit box moving within its cell), else removed and inserted again.
  void Move(ColliderState* c, const btVector3& lo, const btVector3& hi);
  /// Builds again from the colliders it holds when that would help (see Stale).
  void RebuildIfStale();
  /// True when a rebuild would help: many colliders ended up in the catch-all list since the last
  /// build (added outside the grid, or before there was one), or the count has doubled.
  bool Stale() const {
    return (big_.size() > bigAfterBuild_ + 8 && big_.size() * 4 > count_) || count_ > 2 * countAtBuild_ + 16;
  }
  std::size_t size() const { return count_; }

  /// Calls visit(collider) once for every collider whose box the ray from `from` along unit `dir`
  /// may reach before `limit`, roughly nearest first; `limit` may shrink during the walk.
  template <class Visit>
  void WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t stamp, Visit&& visit) const;
  /// Calls visit(collider) once for every collider whose box overlaps the box lo..hi; a visit
  /// that takes (collider, lo, hi) also gets the box the grid holds for it.
  template <class Visit>
  void WalkBox(const btVector3& lo, const btVector3& hi, uint32_t stamp, Visit&& visit) const;

 private:
  bool CellRange(const btVector3& lo, const btVector3& hi, int& x0, int& z0, int& x1, int& z1) const;
  /// A collider's box kept beside it, so that a walk tests boxes without touching the records.
  struct Item {
    CellPoint lo, hi;
    ColliderState* collider;
  };
  static_assert(sizeof(Item) == 32);
  std::vector<std::vector<Item>> cells_;
  std::vector<Item> big_;
  float ox_ = 0, oz_ = 0, cell_ = 1;
  int nx_ = 0, nz_ = 0;
  std::size_t count_ = 0;
  std::size_t bigAfterBuild_ = 0, countAtBuild_ = 0;
};

// ---- walks ----------------------------------------------------------------------------------------

template <class Visit>
void QueryGrid::WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t stamp,
                        Visit&& visit) const {
  const btVector3 inv = InverseDirection(dir);
  auto test = [&](const Item& i) {
    if (EnterBox(i.lo, i.hi, from, inv, limit) < 0 || i.collider->queryMark == stamp) return;
    i.collider->queryMark = stamp;
    visit(i.collider);
  };
  for (const Item& i : big_) test(i);
  if (nx_ == 0) return;
  // The ray's path over the grid's rectangle, then column by column (a 2D digital walk).
  const float x0 = ox_, z0 = oz_, x1 = ox_ + nx_ * cell_, z1 = oz_ + nz_ * cell_;
  float t0 = 0, t1 = limit;
  auto clip = [&](float o, float d, float lo, float hi) {
    if (std::fabs(d) < 1e-12f) return o >= lo && o < hi;
    float a = (lo - o) / d, b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(from.x(), dir.x(), x0, x1) || !clip(from.z(), dir.z(), z0, z1)) return;
  float px = from.x() + dir.x() * t0, pz = from.z() + dir.z() * t0;
  int ix = std::clamp(static_cast<int>((px - ox_) / cell_), 0, nx_ - 1);
  int iz = std::clamp(static_cast<int>((pz - oz_) / cell_), 0, nz_ - 1);
  const int sx = dir.x() > 0 ? 1 : -1, sz = dir.z() > 0 ? 1 : -1;
  const float big = BT_LARGE_FLOAT;
  float tMaxX = std::fabs(dir.x()) < 1e-12f ? big : (ox_ + (ix + (sx > 0)) * cell_ - from.x()) / dir.x();
  float tMaxZ = std::fabs(dir.z()) < 1e-12f ? big : (oz_ + (iz + (sz > 0)) * cell_ - from.z()) / dir.z();
  const float dX = std::fabs(dir.x()) < 1e-12f ? big : cell_ / std::fabs(dir.x());
  const float dZ = std::fabs(dir.z()) < 1e-12f ? big : cell_ / std::fabs(dir.z());
  while (true) {
    for (const Item& i : cells_[static_cast<std::size_t>(iz) * nx_ + ix]) test(i);
    float exit = std::min(tMaxX, tMaxZ);
    if (exit > limit || exit > t1) return;  // a hit nearer than this column's far side ends the walk
    if (tMaxX < tMaxZ) {
      ix += sx;
      tMaxX += dX;
      if (ix < 0 || ix >= nx_) return;
    } else {
      iz += sz;
      tMaxZ += dZ;
      if (iz < 0 || iz >= nz_) return;
    }
  }
}

template <class Visit>
void QueryGrid::WalkBox(const btVector3& lo, const btVector3& hi, uint32_t stamp, Visit&& visit) const {
  auto test = [&](const Item& i) {
    if (!BoxesOverlap(lo, hi, i.lo, i.hi) || i.collider->queryMark == stamp) return;
    i.collider->queryMark = stamp;
    if constexpr (std::is_invocable_v<Visit&, ColliderState*, const btVector3&, const btVector3&>) {
      visit(i.collider, i.lo, i.hi);
    } else {
      visit(i.collider);
    }
  };
  for (const Item& i : big_) test(i);
  if (nx_ == 0) return;
  // The column of a coordinate, clamped to the grid (for a value >= 0 the cast is its floor).
  auto column = [this](float v, float origin, int n) {
    const float f = (v - origin) / cell_;
    return f < 0 ? 0 : f >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(f);
  };
  const int ax = column(lo.x(), ox_, nx_), az = column(lo.z(), oz_, nz_);
  const int bx = column(hi.x(), ox_, nx_), bz = column(hi.z(), oz_, nz_);
  for (int z = az; z <= bz; ++z) {
    for (int x = ax; x <= bx; ++x) {
      for (const Item& i : cells_[static_cast<std::size_t>(z) * nx_ + x]) test(i);
    }
  }
}

}  // namespace engine::physics_detail
