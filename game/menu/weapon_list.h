#pragma once
// The list of WeaponInf records kept in the save data. It keeps its elements in an array whose
// length is the list's capacity, and counts its modifications; all three are stored in the save
// file, so the growth and removal rules below are part of the file format.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/menu/weapon_inf.h"

namespace Korvath {

class WeaponList {
 public:
  using Item = std::shared_ptr<WeaponInf>;
  /// The element array: its length is the capacity; slots at and after Count() are empty.
  using Array = std::vector<Item>;

  /// The one empty array (length 0) that every list uses until it first holds an element.
  static const std::shared_ptr<Array>& SharedEmptyArray();

  /// An empty list on the shared empty array.
  WeaponList();
  /// A list over a stored array (the save file reader). `size` must lie in 0..items->size();
  /// throws std::invalid_argument otherwise or when `items` is null.
  WeaponList(std::shared_ptr<Array> items, int32_t size, int32_t version);

  /// A copy holds its own array with the same records in it (the records themselves are shared);
  /// an empty array stays the same array. A moved-from list is empty on the shared empty array.
  WeaponList(const WeaponList& other);
  WeaponList& operator=(const WeaponList& other);
  WeaponList(WeaponList&& other) noexcept;
  WeaponList& operator=(WeaponList&& other) noexcept;

  int32_t Count() const { return _size; }
  int32_t Capacity() const { return static_cast<int32_t>(_items->size()); }
  /// Modifications so far: one per append and one per removal (wraps like a 32-bit counter).
  int32_t Version() const { return _version; }
  /// The element array itself; two lists may hold the same one only while it is empty.
  const std::shared_ptr<Array>& Items() const { return _items; }

  /// Element `index` (0..Count()-1); throws std::out_of_range otherwise.
  const Item& At(int32_t index) const;
  const Item* begin() const { return _items->data(); }
  const Item* end() const { return _items->data() + _size; }

  /// Appends `item` (never null; throws std::invalid_argument). A full array grows to the
  /// largest of twice its length, 4 and the new count, so capacities run 0, 4, 8, 16, ...
  void Add(Item item);
  /// Removes element `index`: later elements shift down by one and the freed slot at the end is
  /// cleared; the array never shrinks. Throws std::out_of_range for a bad index.
  void RemoveAt(int32_t index);
  /// Index of the first element equal to `w` (same tag), or -1.
  int32_t IndexOf(const WeaponInf& w) const;
  /// The first element whose tag equals `tag`, or null.
  Item Find(const std::optional<std::string>& tag) const;

 private:
  std::shared_ptr<Array> _items;
  int32_t _size = 0;
  int32_t _version = 0;
};

}  // namespace Korvath
