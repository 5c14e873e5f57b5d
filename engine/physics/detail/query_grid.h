#pragma once
// A grid of columns over the x-z plane holding the static colliders, for fast queries. Levels are
// wide and flat, so a ray crosses few columns before it meets something; each column lists the
// static colliders whose box reaches into it. Colliders too large for the grid (a ground slab) or
// outside it sit in a short list that every query tests.
//
// The world keeps it in step with Bullet: a static collider enters when its object joins the world,
// leaves when it leaves, and is moved when its pose changes.
#include <LinearMath/btVector3.h>

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

struct ColliderState;

class QueryGrid {
 public:
  /// Replaces the contents with these colliders and their boxes; picks bounds and cell size.
  void Build(const std::vector<ColliderState*>& colliders, const std::vector<btVector3>& lo,
             const std::vector<btVector3>& hi);
  void Insert(ColliderState* c, const btVector3& lo, const btVector3& hi);
  void Remove(ColliderState* c);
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
  /// Calls visit(collider) once for every collider whose box overlaps the box lo..hi.
  template <class Visit>
  void WalkBox(const btVector3& lo, const btVector3& hi, uint32_t stamp, Visit&& visit) const;

 private:
  bool CellRange(const btVector3& lo, const btVector3& hi, int& x0, int& z0, int& x1, int& z1) const;
  /// A collider's box kept beside it, so that a walk tests boxes without touching the records.
  struct Item {
    btVector3 lo, hi;
    ColliderState* collider;
  };
  std::vector<std::vector<Item>> cells_;
  std::vector<Item> big_;
  float ox_ = 0, oz_ = 0, cell_ = 1;
  int nx_ = 0, nz_ = 0;
  std::size_t count_ = 0;
  std::size_t bigAfterBuild_ = 0, countAtBuild_ = 0;
};

}  // namespace engine::physics_detail
