#pragma once
// The step walks thousands of records a time, each on its own allocation, and each pointing at
// components and transforms elsewhere: such a walk waits on memory far more than it computes.
// WalkAhead runs a few places ahead of the walk over a SerialMap and asks the processor to fetch
// what the walk will read there, so that the loads overlap instead of queueing one after another.
#include <cstddef>

namespace engine::physics_detail {

/// Asks for the cache lines of [p, p + bytes) without waiting for them.
inline void Prefetch(const void* p, std::size_t bytes = 64) {
  const char* c = static_cast<const char*>(p);
  for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(c + at);
}

/// A cursor `distance` records ahead of a walk over a SerialMap (`It` its iterator). Next() gives
/// the record there (null past the end) and steps on, one call per step of the walk.
template <class It>
class WalkAhead {
 public:
  WalkAhead(It begin, It end, int distance) : it_(begin), end_(end) {
    for (int i = 0; i < distance && it_ != end_; ++i) ++it_;
  }
  auto* Next() {
    decltype((*it_).get()) record = nullptr;
    if (it_ != end_) {
      record = (*it_).get();
      ++it_;
    }
    return record;
  }

 private:
  It it_, end_;
};

}  // namespace engine::physics_detail
