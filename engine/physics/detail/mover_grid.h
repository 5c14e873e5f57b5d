#pragma once
// The moving collision objects of the world (bodies, characters, kinematic and trigger colliders)
// in a hash grid, for queries. Soldiers, bullets and cars all cast rays every frame; testing each
// ray against every mover made the cost of a frame grow with the square of their number. A grid
// rather than a tree, so that adding or removing one touches a few cells however many there are.
//
// Each entry carries the layer and trigger flag of its colliders, so that a query skips those it
// is blind to without reading the object (a soldier's sight ray passes through the other soldiers
// and their bullets); a body whose colliders are on several layers is seen by every query. Cells
// keep slightly enlarged boxes, so an object that moves a little does not touch them at all; each
// object's place also keeps its exact box, which the walks hand to the caller (objects that
// Bullet is not told about have no broadphase box to read). Objects too large for the grid sit in
// a list every walk tests.
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/hash_cells.h"

namespace engine::physics_detail {

class MoverGrid {
 public:
  /// Which queries see an object: its colliders' layer and trigger flag, or every query for a
  /// body with colliders on several layers.
  struct Group {
    int layer = 0;
    bool trigger = false;
    bool body = false;  // several layers
  };

  MoverGrid() = default;
  MoverGrid(const MoverGrid&) = delete;
  MoverGrid& operator=(const MoverGrid&) = delete;

  /// Adds the object with its box lo..hi (no-op when it is already in).
  void Insert(btCollisionObject* o, Group group, const btVector3& lo, const btVector3& hi);
  void Remove(btCollisionObject* o);
  /// Follows the object's new box; cheap while the box stays inside its enlarged one.
  void Update(btCollisionObject* o, const btVector3& lo, const btVector3& hi);
  /// The same with the box from boxOf(lo, hi), asked only when the object is in the grid.
  template <class BoxOf>
  void UpdateIfIn(btCollisionObject* o, BoxOf&& boxOf) {
    Place* place = PlaceOf(o);
    if (!place) return;
    btVector3 lo, hi;
    boxOf(lo, hi);
    Follow(*place, lo, hi);
  }
  bool Contains(const btCollisionObject* o) const { return PlaceOf(o) != nullptr; }
  std::size_t size() const { return places_.size() - free_.size(); }
  /// Cells with something in them, objects in the big list (tests check removals leave nothing).
  std::size_t cellCount() const { return cells_.size(); }
  std::size_t bigCount() const { return big_.size(); }

  /// Calls visit(object, lo, hi) (its exact box) once for each mover of the `layers` (triggers
  /// only when `triggers`), and each body with several layers, whose enlarged box the ray from
  /// `from` along unit `dir` enters within `limit`, cell by cell along the ray; `limit` may shrink
  /// during the walk and prunes what lies beyond it.
  template <class Visit>
  void WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t layers, bool triggers,
               Visit&& visit);
  /// Calls visit(object, lo, hi) once for each mover of the `layers` (and each body with several
  /// layers) whose enlarged box overlaps lo..hi.
  template <class Visit>
  void WalkBox(const btVector3& lo, const btVector3& hi, uint32_t layers, bool triggers, Visit&& visit) const;

 private:
  /// Where an object is: its exact and enlarged boxes and the cells of the enlarged one. Two cache
  /// lines, on a line's boundary.
  struct alignas(64) Place {
    btCollisionObject* object = nullptr;  // null: a free place
    btVector3 lo, hi;                     // the object's exact box
    btVector3 fatLo, fatHi;               // enlarged: what the cells hold
    CellRange cells;                      // empty when in the big list
    int bigPlace = -1;                    // in big_, or -1
    uint32_t layerBit = 0;                // 0: seen by every query (a body with several layers)
    bool trigger = false;
    uint32_t mark = 0;                    // the last ray walk that visited it
    uint32_t index = 0;                   // in places_
  };
  static_assert(sizeof(Place) == 128);
  /// An object's enlarged box and what decides who sees it, kept in each cell it is in, so that a
  /// walk tests them without reading the object's place.
  struct Item {
    CellPoint lo, hi;
    uint32_t place : 31;  // in places_
    uint32_t trigger : 1;
    uint32_t layerBit;
  };
  static_assert(sizeof(Item) == 32);
  using Cells = HashCells<Item>;
  static constexpr int kMaxCells = 64;  // cells an object may cover before it goes in the big list

  static bool Sees(uint32_t layers, bool triggers, uint32_t layerBit, bool trigger) {
    return layerBit == 0 || ((layers & layerBit) != 0 && (triggers || !trigger));
  }
  void Follow(Place& place, const btVector3& lo, const btVector3& hi);
  void Enter(Place& place);
  void Leave(Place& place);
  /// The place of an object in the grid, or null. An object keeps its place in its user index 2
  /// (nothing else uses it), so that finding it reads no table that grows with the world.
  Place* PlaceOf(const btCollisionObject* o) const {
    const int i = o->getUserIndex2();
    if (i < 0 || static_cast<std::size_t>(i) >= places_.size()) return nullptr;
    Place& place = const_cast<Place&>(places_[static_cast<std::size_t>(i)]);
    return place.object == o ? &place : nullptr;
  }

  Cells cells_;
  std::vector<Place*> big_;
  std::deque<Place> places_;  // an element's address stays while the deque grows at its end
  std::vector<int> free_;     // places given up, taken again first
  uint32_t rayMarks_ = 0;
};

// ---- walks ----------------------------------------------------------------------------------------

template <class Visit>
void MoverGrid::WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t layers,
                        bool triggers, Visit&& visit) {
  const btVector3 inv = InverseDirection(dir);
  const uint32_t mark = ++rayMarks_;
  auto test = [&](const btVector3& lo, const btVector3& hi, Place& p) {
    if (EnterBox(lo, hi, from, inv, limit) < 0 || p.mark == mark) return;
    p.mark = mark;
    visit(p.object, p.lo, p.hi);
  };
  for (std::size_t i = 0; i < big_.size(); ++i) {
    Place& p = *big_[i];
    if (Sees(layers, triggers, p.layerBit, p.trigger)) test(p.fatLo, p.fatHi, p);
  }
  if (cells_.size() == 0) return;
  cells_.ForCellsOnRay(from, dir, limit, [&](int x, int y, int z) {
    const Cells::Items* items = cells_.Find(x, y, z);
    if (!items) return;
    for (std::size_t k = 0; k < items->size(); ++k) {
      const Item& i = (*items)[k];
      if (Sees(layers, triggers, i.layerBit, i.trigger)) test(i.lo, i.hi, places_[i.place]);
    }
  });
}

template <class Visit>
void MoverGrid::WalkBox(const btVector3& lo, const btVector3& hi, uint32_t layers, bool triggers,
                        Visit&& visit) const {
  for (const Place* p : big_) {
    if (Sees(layers, triggers, p->layerBit, p->trigger) && BoxesOverlap(lo, hi, p->fatLo, p->fatHi)) {
      visit(p->object, p->lo, p->hi);
    }
  }
  if (cells_.size() == 0) return;
  CellRange q;
  switch (cells_.PlanBoxWalk(lo, hi, q)) {
    case Cells::BoxWalk::kNowhere: return;
    case Cells::BoxWalk::kEveryObject:  // in the order of their places
      for (const Place& p : places_) {
        if (p.object && p.bigPlace < 0 && Sees(layers, triggers, p.layerBit, p.trigger) &&
            BoxesOverlap(lo, hi, p.fatLo, p.fatHi)) {
          visit(p.object, p.lo, p.hi);
        }
      }
      return;
    case Cells::BoxWalk::kCells:
      cells_.ForEachItemOnce(q, [&](const Item& i) {
        if (Sees(layers, triggers, i.layerBit, i.trigger) && BoxesOverlap(lo, hi, i.lo, i.hi)) {
          const Place& p = places_[i.place];
          visit(p.object, p.lo, p.hi);
        }
      });
      return;
  }
}

}  // namespace engine::physics_detail
