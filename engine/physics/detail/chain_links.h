#pragma once
// ChainLinks: the ancestors of a transform, parent first, kept as a list while no parent changes
// anywhere (Transform::hierarchyVersion()). A pose key is a hash of the versions of a transform
// and of all its ancestors; read from the list, those reads do not wait for each other, where a
// walk up the parents waits for each parent's memory before it can ask for the next (a soldier's
// helmet has seven ancestors, and with hundreds of soldiers each is rarely in the cache).
#include <cstdint>

#include "engine/core/transform.h"

namespace engine::physics_detail {

class alignas(64) ChainLinks {
 public:
  static constexpr int kMost = 7;  // ancestors kept; a transform with more is walked each time

  /// The ancestors of `t`, parent first, ending at a null or after kMost (taken again when the
  /// hierarchy changed or `t` is another transform); nullptr when `t` has more than kMost.
  const Transform* const* Of(const Transform& t) {
    if (!Holds(t)) Take(t);
    return (takenAt_ & 1) ? nullptr : up_;
  }
  /// Asks for the memory of the ancestors kept for `t`, to be read soon (a hint; a list the
  /// hierarchy has changed since asks for nothing).
  void Prefetch() const {
    if ((takenAt_ >> 1) != Transform::hierarchyVersion() + 1) return;
    for (int i = 0; i < kMost && up_[i]; ++i) __builtin_prefetch(up_[i]);
  }

 private:
  // Kept for `t` when taken at this hierarchy and `t`'s parent is the first link (t's parent sits
  // in the memory its version is read from anyway).
  bool Holds(const Transform& t) const {
    return (takenAt_ >> 1) == Transform::hierarchyVersion() + 1 && up_[0] == t.parent();
  }
  void Take(const Transform& t) {
    int n = 0;
    bool deep = false;
    for (const Transform* p = t.parent(); p; p = p->parent()) {
      if (n == kMost) {
        deep = true;
        break;
      }
      up_[n++] = p;
    }
    for (int i = n; i < kMost; ++i) up_[i] = nullptr;
    if (deep) up_[0] = t.parent();  // still names t's parent, for Holds
    takenAt_ = (Transform::hierarchyVersion() + 1) << 1 | (deep ? 1 : 0);
  }

  const Transform* up_[kMost] = {};
  uint64_t takenAt_ = 0;  // (hierarchyVersion() + 1) * 2 when taken, + 1 when deeper than kMost; 0: never
};

}  // namespace engine::physics_detail
