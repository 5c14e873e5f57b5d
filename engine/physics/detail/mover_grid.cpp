#include "engine/physics/detail/mover_grid.h"

#include <algorithm>

#include "engine/physics/detail/free_places.h"

namespace engine::physics_detail {
namespace {
// How far an object's enlarged box reaches past its own: a walking soldier crosses it in a few
// frames, so most frames leave the grid as it is.
constexpr btScalar kMargin = 0.15f;
}  // namespace

void MoverGrid::Insert(btCollisionObject* o, Group group, const btVector3& lo, const btVector3& hi) {
  if (PlaceOf(o)) return;
  const int i = TakePlace(places_, free_);
  Place& p = places_[static_cast<std::size_t>(i)];
  p = Place{};
  p.object = o;
  p.lo = lo;
  p.hi = hi;
  const btVector3 margin(kMargin, kMargin, kMargin);
  p.fatLo = lo - margin;
  p.fatHi = hi + margin;
  p.layerBit = group.body ? 0 : 1u << (group.layer & 31);
  p.trigger = group.trigger && !group.body;
  p.index = static_cast<uint32_t>(i);
  o->setUserIndex2(i);
  Enter(p);
}

void MoverGrid::Remove(btCollisionObject* o) {
  Place* p = PlaceOf(o);
  if (!p) return;
  Leave(*p);
  p->object = nullptr;
  free_.push_back(o->getUserIndex2());
  o->setUserIndex2(-1);
}

void MoverGrid::Update(btCollisionObject* o, const btVector3& lo, const btVector3& hi) {
  if (Place* p = PlaceOf(o)) Follow(*p, lo, hi);
}

void MoverGrid::Follow(Place& p, const btVector3& lo, const btVector3& hi) {
  p.lo = lo;
  p.hi = hi;
  if (BoxContains(p.fatLo, p.fatHi, lo, hi)) return;  // within its enlarged box: the cells stay as they are
  const btVector3 margin(kMargin, kMargin, kMargin);
  const btVector3 fatLo = lo - margin, fatHi = hi + margin;
  CellRange cells;
  if (p.bigPlace < 0 && Cells::RangeOf(fatLo, fatHi, kMaxCells, cells) && cells == p.cells) {
    // The same cells: the boxes kept in them follow.
    cells_.Reshape(cells, [&p](const Item& i) { return i.place == p.index; }, fatLo, fatHi);
    p.fatLo = fatLo;
    p.fatHi = fatHi;
    return;
  }
  Leave(p);
  p.fatLo = fatLo;
  p.fatHi = fatHi;
  Enter(p);
}

void MoverGrid::Enter(Place& p) {
  if (!Cells::RangeOf(p.fatLo, p.fatHi, kMaxCells, p.cells)) {
    p.cells = {};
    p.bigPlace = static_cast<int>(big_.size());
    big_.push_back(&p);
    return;
  }
  cells_.AskFor(p.cells);
  ForCells(p.cells, [&](int x, int y, int z) {
    cells_.Add(x, y, z, {p.fatLo, p.fatHi, p.index, p.trigger, p.layerBit});
  });
}

void MoverGrid::Leave(Place& p) {
  if (p.bigPlace >= 0) {
    LeaveBigList(big_, p);
    return;
  }
  cells_.RemoveFrom(p.cells, [&p](const Item& i) { return i.place == p.index; });
  p.cells = {};
}

}  // namespace engine::physics_detail
