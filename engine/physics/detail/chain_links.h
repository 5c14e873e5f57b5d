#pragma once
// ChainLinks: a transform and its ancestors, leaf first, kept as a list while no parent changes
// anywhere (Transform::hierarchyVersion()). A pose key is a hash of every link's version; read
// from the list, those reads do not wait for each other, where a walk up the parents waits for
// each parent's memory before it can ask for the next (a soldier's helmet is eight links deep,
// and with hundreds of soldiers each link is rarely in the cache).
#include <cstdint>

#include "engine/core/transform.h"

namespace engine::physics_detail {

class ChainLinks {
 public:
  static constexpr int kMost = 12;  // a deeper chain is walked each time

  /// The links of `t`'s chain (taken again when the hierarchy changed or `t` is another
  /// transform); nullptr when the chain is deeper than kMost. `count` is set to their number.
  const Transform* const* Of(const Transform& t, int& count) {
    if (of_ != &t || takenAt_ != Transform::hierarchyVersion() || !taken_) Take(t);
    count = count_;
    return count_ > 0 ? links_ : nullptr;
  }
  /// Asks for the links' memory, to be read soon (a hint; a list the hierarchy has changed since
  /// asks for nothing).
  void Prefetch() const {
    if (!taken_ || takenAt_ != Transform::hierarchyVersion()) return;
    for (int i = 0; i < count_; ++i) __builtin_prefetch(links_[i]);
  }

 private:
  void Take(const Transform& t) {
    of_ = &t;
    takenAt_ = Transform::hierarchyVersion();
    taken_ = true;
    count_ = 0;
    for (const Transform* p = &t; p; p = p->parent()) {
      if (count_ == kMost) {
        count_ = -1;
        return;
      }
      links_[count_++] = p;
    }
  }

  const Transform* links_[kMost] = {};
  const Transform* of_ = nullptr;
  uint64_t takenAt_ = 0;
  int count_ = 0;
  bool taken_ = false;
};

}  // namespace engine::physics_detail
