#pragma once
// Bullet's broadphase as a hash grid: the world's collision objects by the cubes of space their
// boxes reach into, so that adding, moving or removing one touches a few cells whatever the size
// of the world (a tree's walk from its root read more memory, most of it out of cache, the more
// objects the world held). Boxes too large for the grid (a ground slab, a long wall) sit in a
// list that every walk tests.
//
// Each object keeps a box grown a little past its own as it moves, so that an object moving a
// few millimetres a step leaves the grid and its pairs as they are. Two objects are a pair while
// those boxes overlap and the pair cache's filter accepts them: the pair is added when they come
// to overlap (the object is created or grows out of its box) and removed when they stop (one of
// them grows out of its box elsewhere) or when one leaves.
//
// Every walk visits objects in an order set by the order of the calls made on the grid alone:
// cells in order of their coordinates, a cell's objects in the order they entered it, the big
// list in the order of its entries. No order depends on an address.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/hash_cells.h"

namespace engine::physics_detail {

class IndexedPairCache;

class GridBroadphase : public btBroadphaseInterface {
 public:
  /// `pairs` holds the pairs (it outlives the broadphase).
  explicit GridBroadphase(IndexedPairCache& pairs);
  GridBroadphase(const GridBroadphase&) = delete;
  GridBroadphase& operator=(const GridBroadphase&) = delete;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
  /// Every object whose walked box the box aabbMin..aabbMax (relative to the ray) meets as it moves
  /// from rayFrom to rayTo, as Bullet's own broadphase tests its leaves.
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  /// Pairs are kept as the objects move: nothing is left to do at the step.
  void calculateOverlappingPairs(btDispatcher*) override {}
  btOverlappingPairCache* getOverlappingPairCache() override;
  const btOverlappingPairCache* getOverlappingPairCache() const override;
  /// The union of every object's walked box (a point at the origin when there is none).
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void printStats() override {}

  /// The box the walks test for a proxy of this broadphase: its own box, grown as it moved.
  static void WalkedBox(const btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi);
  /// Objects held, cells with at least one object, objects in the big list (tests check that
  /// removals leave nothing).
  std::size_t size() const { return proxies_.size() - freeProxies_.size(); }
  std::size_t cellCount() const { return cells_.size(); }
  std::size_t bigCount() const { return big_.size(); }

  /// Metres: how far a moving object's walked box reaches past its own.
  static constexpr btScalar kMoveMargin = 0.05f;
  /// Cells a box may cover before it goes in the big list instead.
  static constexpr int kMaxCells = 64;

 private:
  /// Two cache lines, on a line's boundary: creating, moving or destroying an object reads and
  /// writes those two alone.
  struct alignas(64) Proxy : btBroadphaseProxy {
    CellPoint lo, hi;   // the walked box
    CellRange cells;    // the cells it is in (empty when it is in the big list)
    int place = -1;     // in proxies_
    int bigPlace = -1;  // in big_, or -1
    uint32_t mark = 0;  // the last ray walk that visited it
  };
  static_assert(sizeof(Proxy) == 128);
  /// An object's walked box kept in each cell it is in, so that a walk tests boxes without reading
  /// the objects.
  struct Item {
    CellPoint lo, hi;
    Proxy* proxy;
  };
  static_assert(sizeof(Item) == 32);
  using Cells = HashCells<Item>;
  /// The cells a box covers; false when it is too large for the grid (or not finite).
  static bool RangeOf(const btVector3& lo, const btVector3& hi, CellRange& range) {
    return Cells::RangeOf(lo, hi, kMaxCells, range);
  }

  /// Puts the proxy in the cells of its walked box, or in the big list.
  void Place(Proxy& p);
  void Unplace(Proxy& p);
  /// Pairs the proxy with every object whose walked box overlaps its own.
  void PairWithOverlapping(Proxy& p);
  /// Calls visit(proxy) once for every object but `self` whose walked box overlaps lo..hi.
  template <class Visit>
  void ForEachOverlapping(const btVector3& lo, const btVector3& hi, const Proxy* self, Visit&& visit);
  /// Calls visit(proxy) for every object held, in the order of their places.
  template <class Visit>
  void ForEachProxy(Visit&& visit);

  IndexedPairCache& pairs_;
  std::deque<Proxy> proxies_;  // an element's address stays while the deque grows at its end
  std::vector<int> freeProxies_;
  std::vector<Proxy*> big_;
  Cells cells_;
  int uniqueIds_ = 0;
  uint32_t rayMarks_ = 0;
  std::vector<btBroadphaseProxy*> partners_;  // setAabb's scratch
  mutable bool boundsStale_ = false;
  mutable btVector3 boundsLo_{0, 0, 0}, boundsHi_{0, 0, 0};
};

}  // namespace engine::physics_detail
