/*
 * Keeps weapon records packed at the front of an array held by shared_ptr, so that slots before
 * _size are in use and the rest wait for later elements. Add and RemoveAt change the contents and
 * step the version; IndexOf and Find scan the used part and stop at the first match. Empty lists
 * lean on one static array of length 0, which is not written to because Add swaps in a new array
 * before it stores the first record.
 */
#include "game/menu/weapon_list.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Korvath {
namespace {

// Steps through unsigned arithmetic because signed overflow is undefined in C++: 2147483647
// becomes -2147483648 and counting goes on from there.
int32_t NextVersion(int32_t version) {
  return static_cast<int32_t>(static_cast<uint32_t>(version) + 1u);
}

// Copy of an array: an empty array stays shared, a filled one is duplicated so that two lists
// never write into the same slots.
std::shared_ptr<WeaponList::Array> OwnCopy(const std::shared_ptr<WeaponList::Array>& items) {
  if (items->empty()) return items;
  return std::make_shared<WeaponList::Array>(*items);
}

}  // namespace

const std::shared_ptr<WeaponList::Array>& WeaponList::SharedEmptyArray() {
  static const std::shared_ptr<Array> empty = std::make_shared<Array>();
  return empty;
}

WeaponList::WeaponList() : _items(SharedEmptyArray()) {}

WeaponList::WeaponList(std::shared_ptr<Array> items, int32_t size, int32_t version)
    : _items(std::move(items)), _size(size), _version(version) {
  // The checks read _items, not the parameter, which the initializer list has already moved from.
  if (!_items) throw std::invalid_argument("WeaponList: no element array");
  if (size < 0 || static_cast<std::size_t>(size) > _items->size())
    throw std::invalid_argument("WeaponList: count " + std::to_string(size) + " does not fit an array of " +
                                std::to_string(_items->size()));
}

WeaponList::WeaponList(const WeaponList& other)
    : _items(OwnCopy(other._items)), _size(other._size), _version(other._version) {}

WeaponList& WeaponList::operator=(const WeaponList& other) {
  if (this != &other) {
    _items = OwnCopy(other._items);
    _size = other._size;
    _version = other._version;
  }
  return *this;
}

WeaponList::WeaponList(WeaponList&& other) noexcept
    : _items(std::exchange(other._items, SharedEmptyArray())),
      _size(std::exchange(other._size, 0)),
      _version(std::exchange(other._version, 0)) {}

WeaponList& WeaponList::operator=(WeaponList&& other) noexcept {
  if (this != &other) {
    _items = std::exchange(other._items, SharedEmptyArray());
    _size = std::exchange(other._size, 0);
    _version = std::exchange(other._version, 0);
  }
  return *this;
}

const WeaponList::Item& WeaponList::At(int32_t index) const {
  if (index < 0 || index >= _size)
    throw std::out_of_range("WeaponList: index " + std::to_string(index) + " outside 0.." + std::to_string(_size));
  return (*_items)[static_cast<std::size_t>(index)];
}

void WeaponList::Add(Item item) {
  if (!item) throw std::invalid_argument("WeaponList: cannot add an empty weapon record");
  if (static_cast<std::size_t>(_size) == _items->size()) {
    const int64_t old = static_cast<int64_t>(_items->size());
    // The sum is done in 64 bits so that doubling cannot overflow. Length 0 gives max(0, 4, 1) =
    // 4, length 4 gives 8, and a stored array of length 3 gives 6.
    const int64_t wanted = std::max<int64_t>({old * 2, 4, old + 1});
    const int64_t capacity = std::min<int64_t>(wanted, INT32_MAX);
    // At INT32_MAX slots the cap equals the old length, so there is no room to grow and the list
    // is left unchanged.
    if (capacity <= old) throw std::length_error("WeaponList: the list is full");
    // A new array is made instead of resizing the old one, since an empty list's array is shared
    // with other empty lists and they would gain slots too.
    auto grown = std::make_shared<Array>(static_cast<std::size_t>(capacity));
    std::copy(_items->begin(), _items->begin() + _size, grown->begin());
    _items = std::move(grown);
  }
  (*_items)[static_cast<std::size_t>(_size)] = std::move(item);
  ++_size;
  _version = NextVersion(_version);
}

void WeaponList::RemoveAt(int32_t index) {
  if (index < 0 || index >= _size)
    throw std::out_of_range("WeaponList: index " + std::to_string(index) + " outside 0.." + std::to_string(_size));
  auto& slots = *_items;
  // With 4 elements and index 1, slots 2 and 3 move to 1 and 2, and slot 3 is then cleared. For
  // the last index the range is empty, and the reset alone lets go of the record.
  std::move(slots.begin() + index + 1, slots.begin() + _size, slots.begin() + index);
  --_size;
  slots[static_cast<std::size_t>(_size)].reset();
  _version = NextVersion(_version);
}

int32_t WeaponList::IndexOf(const WeaponInf& w) const {
  for (int32_t i = 0; i < _size; ++i) {
    const Item& item = (*_items)[static_cast<std::size_t>(i)];
    // Null slots are passed over, as an array handed to the constructor is not checked for them.
    if (item && *item == w) return i;
  }
  return -1;
}

WeaponList::Item WeaponList::Find(const std::optional<std::string>& tag) const {
  for (int32_t i = 0; i < _size; ++i) {
    const Item& item = (*_items)[static_cast<std::size_t>(i)];
    if (item && item->Tag == tag) return item;
  }
  return nullptr;
}

}  // namespace Korvath
