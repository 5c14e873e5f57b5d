#pragma once
// Which two collision objects may touch: the one place the pair rules live. Bullet's broadphase
// asks through the filter below; the character mover and the wheels ask the layer and pair tables.
//
// Two objects pair unless one has collision detection off (a character mover), they are the same
// body or object, their layers never touch, neither moves, neither is a trigger or a dynamic body,
// or a collider of one and a collider of the other were told to ignore each other.
#include <cstdint>
#include <memory>
#include <set>

#include "engine/physics/detail/records.h"

namespace engine::physics_detail {

class PairRules {
 public:
  bool ShouldPair(const Entry& a, const Entry& b) const;

  /// Layers 0..31; others are never ignored.
  bool LayersIgnored(int a, int b) const;
  /// Returns whether the table changed.
  bool SetLayersIgnored(int a, int b, bool ignore);
  /// Replaces the whole table (bit j of row i: layers i and j never touch); returns whether it changed.
  bool SetLayerTable(const uint32_t (&table)[32]);

  bool IsIgnored(const Collider& a, const Collider& b) const;
  /// Returns whether the pair's state changed.
  bool SetIgnored(const Collider& a, const Collider& b, bool ignore);

  /// The broadphase filter that applies these rules (owned by the caller, refers to this).
  std::unique_ptr<btOverlapFilterCallback> MakeBroadphaseFilter() const;

 private:
  uint32_t layerIgnore_[32] = {};
  std::set<PairKey> ignoredPairs_;
};

}  // namespace engine::physics_detail
