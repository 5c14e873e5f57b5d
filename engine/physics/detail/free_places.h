#pragma once
// Lists whose entries an object finds again through a place it keeps (a Bullet user index): a
// place given up is taken again first, so the list does not grow with churn and no lookup reads a
// table that grows with the world.
#include <vector>

namespace engine::physics_detail {

/// A place in `items` for a new entry: the last one given up in `freed`, else a new one at the end.
template <class Items>
int TakePlace(Items& items, std::vector<int>& freed) {
  if (!freed.empty()) {
    const int place = freed.back();
    freed.pop_back();
    return place;
  }
  items.emplace_back();
  return static_cast<int>(items.size()) - 1;
}

}  // namespace engine::physics_detail
