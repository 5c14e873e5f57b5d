#pragma once
// The triggers that move with rigid bodies (a flying bullet's, by the thousand), in a flat list of
// boxes. Each of them moves several metres every step: a tree would re-insert each one every step,
// which cost more than everything else a bullet does, while the list only writes its new box.
// Queries that see triggers scan the list (few queries do); the step's pairs among the triggers
// come from one sort and sweep along x.
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

class BodyTriggerList {
 public:
  /// Adds the trigger (its own object posed) with its box; it keeps its place in s.bodyTriggerSlot.
  /// `grow` widens every box it keeps (the contact threshold, as Bullet grows its own).
  void Add(ColliderState& s, btScalar grow) {
    s.bodyTriggerSlot = static_cast<int>(triggers_.size());
    triggers_.push_back(&s);
    Box b;
    btVector3 lo, hi;
    s.object->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    b.localCentre = (lo + hi) * 0.5f;
    b.localHalf = (hi - lo) * 0.5f + btVector3(grow, grow, grow);
    b.layerBit = 1u << (s.layer & 31);
    b.body = s.body;
    boxes_.push_back(b);
    Moved(s, s.object->getWorldTransform());
  }
  /// The last one takes its place.
  void Remove(ColliderState& s) {
    const int slot = s.bodyTriggerSlot;
    if (slot < 0) return;
    triggers_[slot] = triggers_.back();
    boxes_[slot] = boxes_.back();
    triggers_[slot]->bodyTriggerSlot = slot;
    triggers_.pop_back();
    boxes_.pop_back();
    s.bodyTriggerSlot = -1;
  }
  /// The trigger is now at `pose`: its box is its shape's own box carried there (it holds the
  /// shape whatever the turn, which is all the walks need: they only pick what to test exactly).
  void Moved(const ColliderState& s, const btTransform& pose) {
    Box& b = boxes_[s.bodyTriggerSlot];
    const btMatrix3x3& r = pose.getBasis();
    const btVector3 centre = pose * b.localCentre;
    const btVector3 extent(r[0].absolute().dot(b.localHalf), r[1].absolute().dot(b.localHalf),
                           r[2].absolute().dot(b.localHalf));
    b.lo = centre - extent;
    b.hi = centre + extent;
  }
  std::size_t size() const { return triggers_.size(); }
  ColliderState& at(std::size_t i) const { return *triggers_[i]; }
  const btVector3& lo(std::size_t i) const { return boxes_[i].lo; }
  const btVector3& hi(std::size_t i) const { return boxes_[i].hi; }

  /// Calls visit(object) for each trigger on the `layers` whose box the ray from `from` (inverse
  /// direction `inv`) enters within `limit`.
  template <class Visit>
  void WalkRay(const btVector3& from, const btVector3& inv, const float& limit, uint32_t layers, Visit&& visit) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      const Box& b = boxes_[i];
      if ((b.layerBit & layers) && EnterBox(b.lo, b.hi, from, inv, limit) >= 0) visit(triggers_[i]->object.get());
    }
  }
  /// Calls visit(object) for each trigger on the `layers` whose box overlaps lo..hi.
  template <class Visit>
  void WalkBox(const btVector3& lo, const btVector3& hi, uint32_t layers, Visit&& visit) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
      const Box& b = boxes_[i];
      if ((b.layerBit & layers) && BoxesOverlap(lo, hi, b.lo, b.hi)) visit(triggers_[i]->object.get());
    }
  }
  /// Calls visit(first, second) once for each two triggers of different bodies whose boxes
  /// overlap, the one created first as `first` (two of one body never pair).
  template <class Visit>
  void ForEachOverlap(Visit&& visit) {
    SortByLowX();
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const Box& a = boxes_[order_[i].slot];
      const uint32_t reach = SortKey(a.hi.x());
      for (std::size_t j = i + 1; j < order_.size(); ++j) {
        if (order_[j].key > reach) break;  // sorted by lo.x: none further along can reach a
        const Box& b = boxes_[order_[j].slot];
        if (a.body == b.body || !BoxesOverlap(a.lo, a.hi, b.lo, b.hi)) continue;
        ColliderState* x = triggers_[order_[i].slot];
        ColliderState* y = triggers_[order_[j].slot];
        if (y->serial < x->serial) std::swap(x, y);
        visit(*x, *y);
      }
    }
  }

 private:
  struct Box {
    btVector3 lo, hi;                // in the world, as of the last move
    btVector3 localCentre, localHalf;  // the shape's own box, grown
    uint32_t layerBit;
    const BodyState* body;  // the body it moves with
  };
  std::vector<ColliderState*> triggers_;
  std::vector<Box> boxes_;  // boxes_[i] is that of triggers_[i]
  /// A float as an unsigned key in the same order (both zeros alike; boxes are finite).
  static uint32_t SortKey(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    if ((u << 1) == 0) return 0x80000000u;
    return (u & 0x80000000u) ? ~u : u | 0x80000000u;
  }
  /// order_ = the slots by the lowest x of their boxes, equal ones by slot: a radix sort, byte by
  /// byte from the lowest (each pass keeps the order of the one before), skipping a byte all keys share.
  void SortByLowX() {
    const std::size_t n = boxes_.size();
    order_.resize(n);
    sortScratch_.resize(n);
    uint32_t counts[4][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t key = SortKey(boxes_[i].lo.x());
      order_[i] = {key, static_cast<int>(i)};
      for (int pass = 0; pass < 4; ++pass) ++counts[pass][(key >> (8 * pass)) & 255u];
    }
    for (int pass = 0; pass < 4 && n > 1; ++pass) {
      const int shift = 8 * pass;
      uint32_t* count = counts[pass];
      if (count[(order_[0].key >> shift) & 255u] == n) continue;
      uint32_t offset = 0;
      for (int d = 0; d < 256; ++d) offset += std::exchange(count[d], offset);
      for (const Start& s : order_) sortScratch_[count[(s.key >> shift) & 255u]++] = s;
      order_.swap(sortScratch_);
    }
  }

  struct Start {
    uint32_t key;  // SortKey of the box's lowest x
    int slot;
  };
  std::vector<Start> order_, sortScratch_;  // scratch of ForEachOverlap
};

}  // namespace engine::physics_detail
