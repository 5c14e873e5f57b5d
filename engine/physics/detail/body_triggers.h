#pragma once
// The triggers that move with rigid bodies (a flying bullet's, by the thousand), in a flat list of
// boxes. Each of them moves several metres every step: a tree would re-insert each one every step,
// which cost more than everything else a bullet does, while the list only writes its new box.
// Queries that see triggers scan the list (few queries do); the step's pairs among the triggers
// come from one sort and sweep along x.
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

class BodyTriggerList {
 public:
  /// Adds the trigger (its own object posed) with its box; it keeps its place in s.bodyTriggerSlot.
  void Add(ColliderState& s, const btVector3& lo, const btVector3& hi) {
    s.bodyTriggerSlot = static_cast<int>(triggers_.size());
    triggers_.push_back(&s);
    boxes_.push_back({lo, hi, 1u << (s.layer & 31)});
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
  void Moved(const ColliderState& s, const btVector3& lo, const btVector3& hi) {
    Box& b = boxes_[s.bodyTriggerSlot];
    b.lo = lo;
    b.hi = hi;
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
  /// Calls visit(first, second) once for each two triggers whose boxes overlap, the one created
  /// first as `first`.
  template <class Visit>
  void ForEachOverlap(Visit&& visit) {
    order_.resize(boxes_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    std::sort(order_.begin(), order_.end(), [this](int a, int b) {
      const float xa = boxes_[a].lo.x(), xb = boxes_[b].lo.x();
      return xa != xb ? xa < xb : triggers_[a]->serial < triggers_[b]->serial;
    });
    for (std::size_t i = 0; i < order_.size(); ++i) {
      const Box& a = boxes_[order_[i]];
      for (std::size_t j = i + 1; j < order_.size(); ++j) {
        const Box& b = boxes_[order_[j]];
        if (b.lo.x() > a.hi.x()) break;  // sorted by lo.x: none further along can reach a
        if (!BoxesOverlap(a.lo, a.hi, b.lo, b.hi)) continue;
        ColliderState* x = triggers_[order_[i]];
        ColliderState* y = triggers_[order_[j]];
        if (y->serial < x->serial) std::swap(x, y);
        visit(*x, *y);
      }
    }
  }

 private:
  struct Box {
    btVector3 lo, hi;
    uint32_t layerBit;
  };
  std::vector<ColliderState*> triggers_;
  std::vector<Box> boxes_;  // boxes_[i] is that of triggers_[i]
  std::vector<int> order_;  // scratch of ForEachOverlap
};

}  // namespace engine::physics_detail
