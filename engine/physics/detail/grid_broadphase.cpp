/*
 * Finds which boxes in the world overlap, keeps Bullet's pair cache in step with that, and answers
 * box and ray queries. Each proxy has two boxes: the exact one Bullet gave, and a walked box (lo,
 * hi) that may be larger and that pairs, cells and queries all use. A proxy is filed either in the
 * grid cells its walked box covers or, when it has no cell range, in the big list, so every query
 * looks at both. Creating or moving a proxy files it and updates its pairs; destroying it frees
 * its place for reuse. The total bounds are only grown on the way and are worked out afresh after
 * a removal.
 */
#include "engine/physics/detail/grid_broadphase.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/bullet_world.h"
#include "engine/physics/detail/free_places.h"

namespace engine::physics_detail {

GridBroadphase::GridBroadphase(IndexedPairCache& pairs) : pairs_(pairs) {}

btOverlappingPairCache* GridBroadphase::getOverlappingPairCache() { return &pairs_; }
const btOverlappingPairCache* GridBroadphase::getOverlappingPairCache() const { return &pairs_; }

// ---- cells ----------------------------------------------------------------------------------------

void GridBroadphase::Place(Proxy& p) {
  // A box without a usable cell range goes to the big list, with bigPlace as its index there; a
  // bigPlace of 0 or more is how the other methods tell the two cases apart.
  if (!RangeOf(p.lo, p.hi, p.cells)) {
    p.cells = {};
    p.bigPlace = static_cast<int>(big_.size());
    big_.push_back(&p);
    return;
  }
  cells_.AskFor(p.cells);
  // Each cell gets its own copy of the box, so a walk can test it without reading the proxy.
  // Whoever changes lo or hi must update these copies too.
  ForCells(p.cells, [&](int x, int y, int z) { cells_.Add(x, y, z, {p.lo, p.hi, &p}); });
}

void GridBroadphase::Unplace(Proxy& p) {
  if (p.bigPlace >= 0) {
    LeaveBigList(big_, p);
    return;
  }
  // Needs p.cells as it was when the proxy was filed; a changed range would leave items behind
  // that point to the proxy.
  cells_.RemoveFrom(p.cells, [&p](const Item& i) { return i.proxy == &p; });
  p.cells = {};
}

// ---- walks ----------------------------------------------------------------------------------------

template <class Visit>
void GridBroadphase::ForEachProxy(Visit&& visit) {
  for (Proxy& p : proxies_) {
    // A place below 0 marks a freed entry waiting for reuse.
    if (p.place >= 0) visit(p);
  }
}

// Visits the big list first, then the grid by whichever walk PlanBoxWalk picks: nothing, all
// proxies, or the cells of the box.
template <class Visit>
void GridBroadphase::ForEachOverlapping(const btVector3& lo, const btVector3& hi, const Proxy* self, Visit&& visit) {
  for (Proxy* p : big_) {
    if (p != self && BoxesOverlap(lo, hi, p->lo, p->hi)) visit(*p);
  }
  CellRange q;
  switch (cells_.PlanBoxWalk(lo, hi, q)) {
    case Cells::BoxWalk::kNowhere: return;
    case Cells::BoxWalk::kEveryObject:  // in the order of their places
      ForEachProxy([&](Proxy& p) {
        // Proxies in the big list were visited above, so they are left out here.
        if (&p != self && p.bigPlace < 0 && BoxesOverlap(lo, hi, p.lo, p.hi)) visit(p);
      });
      return;
    case Cells::BoxWalk::kCells:
      cells_.ForEachItemOnce(q, [&](const Item& i) {
        // Sharing a cell does not mean overlapping, so the boxes are still compared.
        if (i.proxy != self && BoxesOverlap(lo, hi, i.lo, i.hi)) visit(*i.proxy);
      });
      return;
  }
}

// ---- proxies --------------------------------------------------------------------------------------

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                               void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                               btDispatcher*) {
  const int place = TakePlace(proxies_, freeProxies_);
  Proxy& p = proxies_[static_cast<std::size_t>(place)];
  // A reused place still holds its last owner's fields. Bullet, the cells and the big list keep
  // pointers to the entry, so proxies_ must not move its entries as it grows.
  p = Proxy{};
  p.m_clientObject = userPtr;
  p.m_collisionFilterGroup = collisionFilterGroup;
  p.m_collisionFilterMask = collisionFilterMask;
  p.m_aabbMin = aabbMin;
  p.m_aabbMax = aabbMax;
  // Ids only go up, also for reused places, so the older proxy of a pair has the smaller id.
  p.m_uniqueId = ++uniqueIds_;
  p.lo = aabbMin;
  p.hi = aabbMax;
  p.place = place;
  PairWithOverlapping(p);
  Place(p);
  if (!boundsStale_) {
    // For a first proxy the kept bounds describe nothing present, so they are set instead of
    // grown.
    if (size() == 1) {
      boundsLo_ = p.lo;
      boundsHi_ = p.hi;
    } else {
      boundsLo_.setMin(p.lo);
      boundsHi_.setMax(p.hi);
    }
  }
  return &p;
}

// The proxy leaves the grid and the pair cache while its fields are still whole. Its place goes on
// the free list before being set to -1.
void GridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  Proxy& p = *static_cast<Proxy*>(proxy);
  Unplace(p);
  pairs_.removeOverlappingPairsContainingProxy(&p, dispatcher);
  freeProxies_.push_back(p.place);
  p.place = -1;
  p.m_clientObject = nullptr;
  // Taking a box away may shrink the total, which setMin and setMax cannot do.
  boundsStale_ = true;
}

void GridBroadphase::PairWithOverlapping(Proxy& p) {
  ForEachOverlapping(p.lo, p.hi, &p, [&](Proxy& other) {
    // Smaller id first, whichever of the two moved: ids 4 and 9 are always added as (4, 9). After
    // a move, pairs already held are offered again, so the cache must accept them without
    // doubling.
    if (other.m_uniqueId < p.m_uniqueId) {
      pairs_.addOverlappingPair(&other, &p);
    } else {
      pairs_.addOverlappingPair(&p, &other);
    }
  });
}

void GridBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* dispatcher) {
  Proxy& p = *static_cast<Proxy*>(proxy);
  p.m_aabbMin = aabbMin;
  p.m_aabbMax = aabbMax;
  // The exact box is already stored above, so getAabb stays right even when cells and pairs are
  // left as they are.
  if (BoxContains(p.lo, p.hi, aabbMin, aabbMax)) return;  // still within its walked box: nothing changes
  // A box that moved on from its walked box is grown by the margin; one that jumped away is not.
  const bool moving = BoxesOverlap(p.lo, p.hi, aabbMin, aabbMax);
  // The margin lets the next small moves end at the test above. A walked box of 0 to 1 on an axis
  // that moves to 0.1 to 1.1 is grown; one that lands at 5 to 6 is kept exact.
  const btVector3 margin = moving ? btVector3(kMoveMargin, kMoveMargin, kMoveMargin) : btVector3(0, 0, 0);
  const btVector3 lo = aabbMin - margin, hi = aabbMax + margin;
  CellRange range;
  const bool inGrid = RangeOf(lo, hi, range);
  if (inGrid && p.bigPlace < 0 && range == p.cells) {
    // The same cells: the boxes kept in them follow.
    cells_.Reshape(range, [&p](const Item& i) { return i.proxy == &p; }, lo, hi);
    p.lo = lo;
    p.hi = hi;
  } else {
    // Unplace comes first, as it needs the old cell range; Place then files the proxy under the
    // new box.
    Unplace(p);
    p.lo = lo;
    p.hi = hi;
    Place(p);
  }
  // The area left behind stays inside the bounds, so they may be too large until a removal has
  // them worked out again.
  if (!boundsStale_) {
    boundsLo_.setMin(p.lo);
    boundsHi_.setMax(p.hi);
  }
  // The pairs whose boxes no longer overlap go (in the order of the partner list), then those that
  // overlap now come.
  if (const std::vector<btBroadphaseProxy*>* partners = pairs_.PartnerList(&p)) {
    // Walks a copy, because removing a pair changes the partner list itself.
    partners_.assign(partners->begin(), partners->end());
    for (btBroadphaseProxy* other : partners_) {
      const Proxy& o = *static_cast<const Proxy*>(other);
      if (!BoxesOverlap(p.lo, p.hi, o.lo, o.hi)) pairs_.removeOverlappingPair(&p, other, dispatcher);
    }
  }
  PairWithOverlapping(p);
}

// Gives the exact box; WalkedBox gives the possibly larger one that overlaps are judged by.
void GridBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
  aabbMin = proxy->m_aabbMin;
  aabbMax = proxy->m_aabbMax;
}

void GridBroadphase::WalkedBox(const btBroadphaseProxy* proxy, btVector3& lo, btVector3& hi) {
  const Proxy& p = *static_cast<const Proxy*>(proxy);
  lo = p.lo;
  hi = p.hi;
}

void GridBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  if (boundsStale_) {
    boundsStale_ = false;
    bool any = false;
    for (const Proxy& p : proxies_) {
      if (p.place < 0) continue;
      if (!any) {
        boundsLo_ = p.lo;
        boundsHi_ = p.hi;
        any = true;
      } else {
        boundsLo_.setMin(p.lo);
        boundsHi_.setMax(p.hi);
      }
    }
    // With no proxies left the bounds are a single point at the origin.
    if (!any) boundsLo_ = boundsHi_ = btVector3(0, 0, 0);
  }
  aabbMin = boundsLo_;
  aabbMax = boundsHi_;
}

// ---- queries --------------------------------------------------------------------------------------

void GridBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  ForEachOverlapping(aabbMin, aabbMax, nullptr, [&](Proxy& p) { callback.process(&p); });
}

// Tests the big list first, then the cells along the ray. Where the cells cannot be used or would
// cost too much, it tests every other proxy instead.
void GridBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                             const btVector3& aabbMin, const btVector3& aabbMax) {
  // Bullet's test of a ray against a leaf: the leaf's box grown by the cast box, the ray from
  // rayFrom along the callback's direction up to its lambda_max.
  const uint32_t mark = ++rayMarks_;
  auto testBox = [&](const btVector3& lo, const btVector3& hi, Proxy& p) {
    // Growing the leaf turns the cast box into a plain ray: a leaf from 2 to 3 and a cast box from
    // -0.5 to 0.5 give 1.5 to 3.5.
    const btVector3 bounds[2] = {lo - aabbMax, hi - aabbMin};
    btScalar tmin = 1;
    // lambda_max is read anew for each box, so a callback that shortens it after a hit rules out
    // boxes further on.
    if (!btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0, callback.m_lambda_max)) {
      return;
    }
    if (p.mark == mark) return;  // met in an earlier cell
    p.mark = mark;
    callback.process(&p);
  };
  auto test = [&](Proxy& p) { testBox(p.lo, p.hi, p); };
  for (std::size_t i = 0; i < big_.size(); ++i) test(*big_[i]);
  if (cells_.size() == 0) return;
  auto everyProxy = [&] {
    ForEachProxy([&](Proxy& p) {
      if (p.bigPlace < 0) test(p);
    });
  };
  auto walkCells = [&](const CellRange& r) {
    cells_.ForEachIn(r.Within(cells_.reach()), [&](int, int, int, Cells::Items* items) {
      if (items) {
        for (std::size_t k = 0; k < items->size(); ++k) testBox((*items)[k].lo, (*items)[k].hi, *(*items)[k].proxy);
      }
    });
  };
  // The swept box of the whole segment when it covers few cells; else the segment in pieces
  // about a cell long, the cells of each piece's swept box in turn from rayFrom.
  btVector3 lo = rayFrom, hi = rayFrom;
  lo.setMin(rayTo);
  hi.setMax(rayTo);
  CellRange whole;
  if (RangeOf(lo + aabbMin, hi + aabbMax, whole)) {
    walkCells(whole);
    return;
  }
  const btVector3 path = rayTo - rayFrom;
  const btScalar length = path.length();
  // A length that is not finite cannot be cut into pieces.
  if (!std::isfinite(length)) return everyProxy();
  // Rounded up, so no piece is longer than a cell: 2.5 sides make 3 pieces. At least one, because
  // the step divides by it.
  const int pieces = std::max(1, static_cast<int>(std::ceil(length / Cells::kSide)));
  // Counts 8 cells a piece. With cells_.size() at 100 the limit is 164: 20 pieces (160) are
  // walked, 21 (168) are not.
  if (int64_t(pieces) * 8 > static_cast<int64_t>(cells_.size()) + 64) {
    // A ray longer than the grid is worth walking: every object, in the order of their places.
    return everyProxy();
  }
  const btVector3 step = path / static_cast<btScalar>(pieces);
  for (int k = 0; k < pieces; ++k) {
    // Stops once a piece starts beyond lambda_max. For a ray 30 long in 3 pieces and a lambda_max
    // of 12, the pieces from 0 and 10 are walked and the one from 20 is not.
    if (static_cast<btScalar>(k) * length / static_cast<btScalar>(pieces) > callback.m_lambda_max) break;
    const btVector3 a = rayFrom + step * static_cast<btScalar>(k);
    // The last piece ends exactly at rayTo, so rounding in the steps cannot cut the ray short.
    const btVector3 b = k + 1 == pieces ? rayTo : rayFrom + step * static_cast<btScalar>(k + 1);
    btVector3 pieceLo = a, pieceHi = a;
    pieceLo.setMin(b);
    pieceHi.setMax(b);
    CellRange r;
    // Falling back midway reports nothing twice, since proxies already met carry this ray's mark.
    if (!Cells::RangeOf(pieceLo + aabbMin, pieceHi + aabbMax, Cells::kReach, r)) return everyProxy();
    walkCells(r);
  }
}

}  // namespace engine::physics_detail
