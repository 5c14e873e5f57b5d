/*
 * Files each static collider under every column its box covers in x and z, or in one catch-all
 * list when it doesn't fit. CellRange makes that choice, and Insert writes the resulting range on
 * the collider's record. Remove, Move and RebuildIfStale find its copies again through that range,
 * so it must match the cells at all times. Build changes the cell size and origin, which voids old
 * ranges, so it empties everything and inserts anew.
 */
#include "engine/physics/detail/query_grid.h"

#include <algorithm>
#include <cmath>


namespace engine::physics_detail {
namespace {
constexpr int kMaxCellsPerCollider = 64;  // larger footprints go to the catch-all list
constexpr int kMaxSide = 512;             // cells along each axis
}  // namespace

// Height plays no part. With the origin at 0 and cells of 2, a box from x = 3 to 7 covers columns
// 1 to 3. On false the outputs are not to be used.
bool QueryGrid::CellRange(const btVector3& lo, const btVector3& hi, int& x0, int& z0, int& x1, int& z1) const {
  if (nx_ == 0) return false;
  float fx0 = (lo.x() - ox_) / cell_, fz0 = (lo.z() - oz_) / cell_;
  float fx1 = (hi.x() - ox_) / cell_, fz1 = (hi.z() - oz_) / cell_;
  // Written as a negated test so that NaN fails it, and placed before the casts, which are
  // undefined for values an int can't hold.
  if (!(fx0 >= 0 && fz0 >= 0 && fx1 < nx_ && fz1 < nz_)) return false;  // outside (or not finite)
  x0 = static_cast<int>(fx0);
  z0 = static_cast<int>(fz0);
  x1 = static_cast<int>(fx1);
  z1 = static_cast<int>(fz1);
  // 8 by 8 cells still fit; 9 by 8 make 72 and send the box to the catch-all list.
  return (x1 - x0 + 1) * (z1 - z0 + 1) <= kMaxCellsPerCollider;
}

void QueryGrid::Build(const std::vector<ColliderState*>& colliders, const std::vector<btVector3>& lo,
                      const std::vector<btVector3>& hi) {
  cells_.clear();
  big_.clear();
  nx_ = nz_ = 0;
  count_ = 0;
  // The cells are already empty. A mark left set would make Insert call Remove and lower count_
  // wrongly.
  for (ColliderState* c : colliders) c->inGrid = false;
  // Bounds and cell size from the colliders of ordinary size (the largest tenth is left out).
  std::vector<float> areas;
  float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    float w = hi[i].x() - lo[i].x(), d = hi[i].z() - lo[i].z();
    if (!std::isfinite(w) || !std::isfinite(d)) continue;
    areas.push_back(w * d);
  }
  float cap = 0;
  if (!areas.empty()) {
    std::vector<float> sorted = areas;
    // With 20 areas this picks index 18 of the sorted order; the index stays below the size for
    // any non-empty list.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 9 / 10, sorted.end());
    cap = sorted[sorted.size() * 9 / 10];
  }
  std::size_t ordinary = 0;
  float meanSide = 0;
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    float w = hi[i].x() - lo[i].x(), d = hi[i].z() - lo[i].z();
    if (!std::isfinite(w) || !std::isfinite(d) || w * d > cap) continue;
    minX = std::min(minX, lo[i].x());
    minZ = std::min(minZ, lo[i].z());
    maxX = std::max(maxX, hi[i].x());
    maxZ = std::max(maxZ, hi[i].z());
    meanSide += std::sqrt(std::max(w * d, 1e-6f));
    ++ordinary;
  }
  // With fewer, nx_ stays 0 and CellRange refuses every box, so all land in the catch-all list.
  if (ordinary >= 16) {
    meanSide /= static_cast<float>(ordinary);
    float area = (maxX - minX) * (maxZ - minZ);
    // About one collider per column, never much finer than the colliders themselves.
    float cell = std::max(std::sqrt(area / static_cast<float>(ordinary)), meanSide);
    cell = std::max(cell, std::max(maxX - minX, maxZ - minZ) / kMaxSide);
    cell_ = std::max(cell, 0.25f);
    // One spare cell on the low side. The 3 added below covers the cut-off fraction and room on
    // the high side: a span of 10 with cells of 2 gives 8 columns.
    ox_ = minX - cell_;
    oz_ = minZ - cell_;
    nx_ = static_cast<int>((maxX - minX) / cell_) + 3;
    nz_ = static_cast<int>((maxZ - minZ) / cell_) + 3;
    cells_.assign(static_cast<std::size_t>(nx_) * nz_, {});
  }
  // Takes in the large and non-finite boxes that were left out of the measuring.
  for (std::size_t i = 0; i < colliders.size(); ++i) Insert(colliders[i], lo[i], hi[i]);
  bigAfterBuild_ = big_.size();
  countAtBuild_ = count_;
}

void QueryGrid::RebuildIfStale() {
  if (!Stale()) return;
  // Each collider once: from the catch-all list, or from the first cell of its footprint.
  std::vector<ColliderState*> colliders;
  std::vector<btVector3> lo, hi;
  // Copies are needed because Build clears the lists being read.
  auto take = [&](const Item& i) {
    colliders.push_back(i.collider);
    lo.push_back(i.lo);
    hi.push_back(i.hi);
  };
  for (const Item& i : big_) take(i);
  for (int z = 0; z < nz_; ++z) {
    for (int x = 0; x < nx_; ++x) {
      for (const Item& i : cells_[static_cast<std::size_t>(z) * nx_ + x]) {
        // A box over columns 2 to 3 and rows 5 to 6 stands in four cells but is taken only at (2,
        // 5).
        if (i.collider->gridX0 == x && i.collider->gridZ0 == z) take(i);
      }
    }
  }
  Build(colliders, lo, hi);
}

void QueryGrid::Insert(ColliderState* c, const btVector3& lo, const btVector3& hi) {
  // Inserting a held collider thus moves it, without a second copy or count.
  if (c->inGrid) Remove(c);
  int x0, z0, x1, z1;
  if (CellRange(lo, hi, x0, z0, x1, z1)) {
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(z) * nx_ + x].push_back({lo, hi, c});
    }
    c->gridX0 = x0;
    c->gridZ0 = z0;
    c->gridX1 = x1;
    c->gridZ1 = z1;
  } else {
    big_.push_back({lo, hi, c});
    // Marks the catch-all list for Remove and Move.
    c->gridX0 = -1;
  }
  c->inGrid = true;
  ++count_;
}

void QueryGrid::Move(ColliderState* c, const btVector3& lo, const btVector3& hi) {
  int x0, z0, x1, z1;
  // A collider in the catch-all list is always inserted again, which lets it enter the grid once
  // it fits.
  if (!c->inGrid || c->gridX0 < 0 || !CellRange(lo, hi, x0, z0, x1, z1) || x0 != c->gridX0 || z0 != c->gridZ0 ||
      x1 != c->gridX1 || z1 != c->gridZ1) {
    Insert(c, lo, hi);
    return;
  }
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      for (Item& i : cells_[static_cast<std::size_t>(z) * nx_ + x]) {
        if (i.collider != c) continue;
        i.lo = lo;
        i.hi = hi;
        break;
      }
    }
  }
}

void QueryGrid::Remove(ColliderState* c) {
  if (!c->inGrid) return;
  // Fills the hole with the last item, so removal shifts nothing but the order of a list is not
  // kept.
  auto drop = [c](std::vector<Item>& list) {
    auto it = std::find_if(list.begin(), list.end(), [c](const Item& i) { return i.collider == c; });
    if (it != list.end()) {
      *it = list.back();
      list.pop_back();
    }
  };
  if (c->gridX0 < 0) {
    drop(big_);
  } else {
    for (int z = c->gridZ0; z <= c->gridZ1; ++z) {
      for (int x = c->gridX0; x <= c->gridX1; ++x) drop(cells_[static_cast<std::size_t>(z) * nx_ + x]);
    }
  }
  c->inGrid = false;
  --count_;
}

}  // namespace engine::physics_detail
