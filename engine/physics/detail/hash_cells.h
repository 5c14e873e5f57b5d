#pragma once
// Space cut into cubes, each holding a list of what reaches into it, found by its coordinates in
// a hash table: finding a cell reads one slot of the table (and the slots after it when several
// cells share one), whatever the number of cells. Cells are made when something enters them and
// dropped when the last thing leaves, so the table holds only the cells in use.
//
// A cell's items lie in a block of 1, 2, 4, ... items that the table keeps for its cells alone:
// a block a cell gives up goes to the next cell that needs one of its size, so that making and
// dropping cells calls no allocator, and the block taken is the one given up last.
//
// Nothing here depends on an address: the table's slots follow from the cells' coordinates, and
// the walks of those who use it go cell by cell in order of the coordinates.
#include <LinearMath/btVector3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::physics_detail {

/// The cells x0..x1, y0..y1, z0..z1 (none when x1 < x0).
struct CellRange {
  int x0 = 0, y0 = 0, z0 = 0, x1 = -1, y1 = -1, z1 = -1;
  bool operator==(const CellRange&) const = default;
  bool empty() const { return x1 < x0 || y1 < y0 || z1 < z0; }
  int64_t count() const { return empty() ? 0 : int64_t(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1); }
  /// The cells of both.
  CellRange Within(const CellRange& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::max(z0, o.z0),
            std::min(x1, o.x1), std::min(y1, o.y1), std::min(z1, o.z1)};
  }
  /// The smallest range holding both.
  CellRange Union(const CellRange& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::min(z0, o.z0),
            std::max(x1, o.x1), std::max(y1, o.y1), std::max(z1, o.z1)};
  }
};

/// Calls fn(x, y, z) for each cell of the range: z, then y, then x, in increasing order.
template <class Fn>
void ForCells(const CellRange& r, Fn&& fn) {
  for (int z = r.z0; z <= r.z1; ++z) {
    for (int y = r.y0; y <= r.y1; ++y) {
      for (int x = r.x0; x <= r.x1; ++x) fn(x, y, z);
    }
  }
}

/// Takes `entry` out of `big`, the list of entries too large for the cells, where each keeps its
/// place in `bigPlace`: the last entry takes the gap.
template <class Entry>
void LeaveBigList(std::vector<Entry*>& big, Entry& entry) {
  Entry* last = big.back();
  big[static_cast<std::size_t>(entry.bigPlace)] = last;
  last->bigPlace = entry.bigPlace;
  big.pop_back();
  entry.bigPlace = -1;
}

/// The items of one cell, in their order of entry: a view of the cell's block.
template <class Item>
class CellItems {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const Item& operator[](std::size_t i) const { return data_[i]; }
  Item& operator[](std::size_t i) { return data_[i]; }
  const Item* begin() const { return data_; }
  const Item* end() const { return data_ + count_; }
  Item* begin() { return data_; }
  Item* end() { return data_ + count_; }

 private:
  template <class>
  friend class HashCells;
  Item* data_ = nullptr;
  uint32_t count_ = 0;
  uint32_t sizeClass_ = 0;  // the block holds 1 << sizeClass_ items (none while data_ is null)
};

/// Blocks of 1 << c items, handed out and taken back by size class c: a block given back is the
/// first handed out again, and new blocks are cut from chunks kept until the store goes.
template <class Item>
class BlockStore {
 public:
  static constexpr int kClasses = 32;
  Item* Take(uint32_t sizeClass) {
    std::vector<Item*>& freed = free_[sizeClass];
    if (!freed.empty()) {
      Item* block = freed.back();
      freed.pop_back();
      return block;
    }
    const std::size_t n = std::size_t(1) << sizeClass;
    if (n > kChunkItems) {
      chunks_.push_back(std::make_unique<Item[]>(n));
      return chunks_.back().get();
    }
    if (chunkUsed_ + n > kChunkItems) {
      chunks_.push_back(std::make_unique<Item[]>(kChunkItems));
      chunk_ = chunks_.back().get();
      chunkUsed_ = 0;
    }
    Item* block = chunk_ + chunkUsed_;
    chunkUsed_ += n;
    return block;
  }
  void Give(Item* block, uint32_t sizeClass) { free_[sizeClass].push_back(block); }

 private:
  static constexpr std::size_t kChunkItems = 4096 / sizeof(Item) > 0 ? 4096 / sizeof(Item) : 1;
  std::array<std::vector<Item*>, kClasses> free_;
  std::vector<std::unique_ptr<Item[]>> chunks_;
  Item* chunk_ = nullptr;
  std::size_t chunkUsed_ = kChunkItems;
};

template <class Item>
class HashCells {
  static_assert(std::is_trivially_copyable_v<Item>, "a cell's items move as plain bytes");

 public:
  using Items = CellItems<Item>;
  /// Metres: the side of a cell.
  static constexpr btScalar kSide = 4;
  /// Cells along an axis either side of the origin (4,000 km at 4 m a cell).
  static constexpr int kReach = 1 << 20;

  /// Metres added to a coordinate before it is cut into cells. The ground of a level is usually
  /// at y = 0: the cells' boundaries in y lie half a cell below and above it, so that what stands
  /// on the ground does not straddle two layers of cells.
  static constexpr btScalar kShift[3] = {0, kSide / 2, 0};

  /// The cell of coordinate v along axis 0 (x), 1 (y) or 2 (z), and where a cell starts.
  static int CellOf(btScalar v, int axis) { return static_cast<int>(std::floor((v + kShift[axis]) * (1 / kSide))); }
  static btScalar CellStart(int cell, int axis) { return cell * kSide - kShift[axis]; }
  /// Whether (x, y, z) is the first cell, along each axis, that the range r and the box starting at
  /// `lo` share: a walk over r visits an object held in several cells in that one alone.
  static bool FirstShared(int x, int y, int z, const CellRange& r, const btVector3& lo) {
    return x == std::max(r.x0, CellOf(lo.x(), 0)) && y == std::max(r.y0, CellOf(lo.y(), 1)) &&
           z == std::max(r.z0, CellOf(lo.z(), 2));
  }
  /// The cells the box lo..hi covers; false when it covers more than `maxCells`, reaches past the
  /// table's reach, or is not finite.
  static bool RangeOf(const btVector3& lo, const btVector3& hi, int64_t maxCells, CellRange& range) {
    constexpr btScalar kLimit = (kReach - 1) * kSide;
    for (int i = 0; i < 3; ++i) {
      if (!(lo[i] > -kLimit && hi[i] < kLimit && lo[i] <= hi[i])) return false;  // NaN fails too
    }
    range = {CellOf(lo.x(), 0), CellOf(lo.y(), 1), CellOf(lo.z(), 2),
             CellOf(hi.x(), 0), CellOf(hi.y(), 1), CellOf(hi.z(), 2)};
    return range.count() <= maxCells;
  }

  HashCells() : slots_(kFirstSlots) {}

  /// The items of a cell, or null when nothing is in it.
  const Items* Find(int x, int y, int z) const {
    const int64_t key = KeyOf(x, y, z);
    for (std::size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return &slots_[i].items;
      if (slots_[i].key == kEmpty) return nullptr;
    }
  }
  Items* Find(int x, int y, int z) {
    return const_cast<Items*>(static_cast<const HashCells&>(*this).Find(x, y, z));
  }
  /// Adds `item` at the end of a cell's items, making the cell when it is new; `reach()` grows to
  /// hold it.
  void Add(int x, int y, int z, const Item& item) {
    Items& items = At(x, y, z);
    const uint32_t room = items.data_ ? uint32_t(1) << items.sizeClass_ : 0;
    if (items.count_ == room) {
      const uint32_t sizeClass = items.data_ ? items.sizeClass_ + 1 : 0;
      Item* block = blocks_.Take(sizeClass);
      if (items.count_ > 0) std::memcpy(static_cast<void*>(block), items.data_, items.count_ * sizeof(Item));
      if (items.data_) blocks_.Give(items.data_, items.sizeClass_);
      items.data_ = block;
      items.sizeClass_ = sizeClass;
    }
    items.data_[items.count_++] = item;
  }
  /// Drops a cell whose items are all gone; its block goes back to the store.
  void Drop(int x, int y, int z) {
    const int64_t key = KeyOf(x, y, z);
    std::size_t i = Home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == kEmpty) return;
      i = (i + 1) & (slots_.size() - 1);
    }
    if (slots_[i].items.data_) blocks_.Give(slots_[i].items.data_, slots_[i].items.sizeClass_);
    slots_[i].items = {};
    // The slots after it that would no longer be found move back into the gap.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (i + 1) & mask; slots_[j].key != kEmpty; j = (j + 1) & mask) {
      const std::size_t home = Home(slots_[j].key);
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      slots_[j].items = {};
      i = j;
    }
    slots_[i].key = kEmpty;
    --count_;
  }
  /// Asks for the table's slots of a small range all at once, so that their reads from memory
  /// overlap instead of coming one by one when the cells are then found or made.
  void AskFor(const CellRange& r) const {
    if (r.count() > kAskedAhead) return;
    ForCells(r, [this](int x, int y, int z) { __builtin_prefetch(&slots_[Home(KeyOf(x, y, z))]); });
  }
  /// Calls visit(x, y, z, items) for each cell of the range in order of its coordinates, with the
  /// cell's items or null.
  template <class Visit>
  void ForEachIn(const CellRange& r, Visit&& visit) const {
    AskFor(r);
    ForCells(r, [&](int x, int y, int z) { visit(x, y, z, Find(x, y, z)); });
  }
  template <class Visit>
  void ForEachIn(const CellRange& r, Visit&& visit) {
    AskFor(r);
    ForCells(r, [&](int x, int y, int z) { visit(x, y, z, Find(x, y, z)); });
  }
  /// How a walk of the box lo..hi goes: through the cells of `range` (the box's cells within
  /// reach()); through every object, when the box covers more cells than hold anything or reaches
  /// past the table's reach; or nowhere, when it reaches no cell in use.
  enum class BoxWalk { kNowhere, kCells, kEveryObject };
  BoxWalk PlanBoxWalk(const btVector3& lo, const btVector3& hi, CellRange& range) const {
    const bool inGrid = RangeOf(lo, hi, kReach, range);
    if (inGrid) {
      range = range.Within(reach_);
      if (range.empty()) return BoxWalk::kNowhere;
    }
    return !inGrid || range.count() > static_cast<int64_t>(count_) ? BoxWalk::kEveryObject : BoxWalk::kCells;
  }
  /// Calls visit(item) for each item of the cells of the range; an item held in several cells is
  /// visited once, in the first cell that the range and its box share.
  template <class Visit>
  void ForEachItemOnce(const CellRange& r, Visit&& visit) const {
    ForEachIn(r, [&](int x, int y, int z, const Items* items) {
      if (!items) return;
      for (const Item& i : *items) {
        if (FirstShared(x, y, z, r, i.lo)) visit(i);
      }
    });
  }
  /// Gives the first item `owns` picks in each cell of the range the box lo..hi.
  template <class Owns>
  void Reshape(const CellRange& r, Owns&& owns, const btVector3& lo, const btVector3& hi) {
    ForEachIn(r, [&](int, int, int, Items* items) {
      if (!items) return;
      Item* it = std::find_if(items->begin(), items->end(), owns);
      if (it == items->end()) return;
      it->lo = lo;
      it->hi = hi;
    });
  }
  /// Takes out of each cell of the range the first item `owns` picks, keeping each cell's order of
  /// entry (walks visit in it), and drops the cells it leaves empty.
  template <class Owns>
  void RemoveFrom(const CellRange& r, Owns&& owns) {
    ForEachIn(r, [&](int x, int y, int z, Items* items) {
      if (!items) return;
      Item* it = std::find_if(items->begin(), items->end(), owns);
      if (it != items->end()) {
        std::memmove(static_cast<void*>(it), it + 1, (items->end() - (it + 1)) * sizeof(Item));
        --items->count_;
      }
      if (items->empty()) Drop(x, y, z);
    });
  }
  /// Calls visit(x, y, z) for each cell within `reach()` that the ray from `from` along unit `dir`
  /// passes through, in order along the ray, while the ray's entry into the cell is within `limit`
  /// (which may shrink during the walk). Cells are visited whether or not they hold anything.
  template <class Visit>
  void ForCellsOnRay(const btVector3& from, const btVector3& dir, const float& limit, Visit&& visit) const {
    if (reach_.empty()) return;
    // The part of the ray inside the reach's box.
    const btVector3 lo(CellStart(reach_.x0, 0), CellStart(reach_.y0, 1), CellStart(reach_.z0, 2));
    const btVector3 hi(CellStart(reach_.x1 + 1, 0), CellStart(reach_.y1 + 1, 1), CellStart(reach_.z1 + 1, 2));
    float t0 = 0, t1 = limit;
    for (int i = 0; i < 3; ++i) {
      if (dir[i] == 0) {
        if (!(from[i] >= lo[i] && from[i] <= hi[i])) return;
        continue;
      }
      float a = (lo[i] - from[i]) / dir[i], b = (hi[i] - from[i]) / dir[i];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    }
    if (!(t0 <= t1)) return;
    const btVector3 start = from + dir * t0;
    const int first[3] = {reach_.x0, reach_.y0, reach_.z0}, last[3] = {reach_.x1, reach_.y1, reach_.z1};
    int cell[3], step[3];
    float next[3], delta[3];
    for (int i = 0; i < 3; ++i) {
      cell[i] = std::clamp(CellOf(start[i], i), first[i], last[i]);
      step[i] = dir[i] > 0 ? 1 : -1;
      if (dir[i] == 0) {
        next[i] = delta[i] = BT_LARGE_FLOAT;
      } else {
        next[i] = (CellStart(cell[i] + (dir[i] > 0 ? 1 : 0), i) - from[i]) / dir[i];
        delta[i] = kSide / std::fabs(dir[i]);
      }
    }
    while (true) {
      visit(cell[0], cell[1], cell[2]);
      const int axis = next[0] <= next[1] ? (next[0] <= next[2] ? 0 : 2) : (next[1] <= next[2] ? 1 : 2);
      if (next[axis] > limit || next[axis] > t1) return;  // the next cell starts past the end
      cell[axis] += step[axis];
      if (cell[axis] < first[axis] || cell[axis] > last[axis]) return;
      next[axis] += delta[axis];
    }
  }
  /// Cells with something in them.
  std::size_t size() const { return count_; }
  /// Every cell that ever held something lies within it.
  const CellRange& reach() const { return reach_; }

 private:
  static constexpr int64_t kEmpty = -1;  // KeyOf is never negative
  static constexpr std::size_t kFirstSlots = 256;
  static constexpr int64_t kAskedAhead = 16;  // cells whose slots ForEachIn asks for ahead
  struct alignas(32) Slot {  // two to a cache line
    int64_t key = kEmpty;
    Items items;
  };
  /// The items of a cell, made (empty) when it is new; `reach()` grows to hold it.
  Items& At(int x, int y, int z) {
    if (Items* items = Find(x, y, z)) return *items;
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const int64_t key = KeyOf(x, y, z);
    std::size_t i = Home(key);
    while (slots_[i].key != kEmpty) i = (i + 1) & (slots_.size() - 1);
    slots_[i].key = key;
    ++count_;
    reach_ = reach_.Union({x, y, z, x, y, z});
    return slots_[i].items;
  }
  static int64_t KeyOf(int x, int y, int z) {
    constexpr int64_t kMask = (int64_t(1) << 21) - 1;
    return (int64_t(x + kReach) & kMask) | ((int64_t(y + kReach) & kMask) << 21) |
           ((int64_t(z + kReach) & kMask) << 42);
  }
  std::size_t Home(int64_t key) const {
    return static_cast<std::size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (Slot& s : old) {
      if (s.key == kEmpty) continue;
      std::size_t i = Home(s.key);
      while (slots_[i].key != kEmpty) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  BlockStore<Item> blocks_;
  std::size_t count_ = 0;
  CellRange reach_;
};

}  // namespace engine::physics_detail
