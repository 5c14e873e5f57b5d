#pragma once
// One bought weapon in the save data: the weapon's tag and its ammunition.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Korvath {

/// A plain record of the save file. Records are shared by handle (std::shared_ptr): the one that
/// SaveLoad::GetBoughtWeapon returns is the one in the list, so changing it changes the save data.
class WeaponInf {
 public:
  WeaponInf() = default;
  explicit WeaponInf(std::optional<std::string> tag, int32_t bulletsCount = 60, int32_t bulletsInMagazine = 15)
      : Tag(std::move(tag)), BulletsCount(bulletsCount), BulletsInMagazine(bulletsInMagazine) {}

  /// Tag of the weapon's scene object; the key of the record. None in a new record.
  std::optional<std::string> Tag;
  /// Spare bullets outside the magazine.
  int32_t BulletsCount = 60;
  /// Bullets in the magazine.
  int32_t BulletsInMagazine = 15;

  /// Two records are equal when their tags are equal, byte by byte (case-sensitive); the
  /// ammunition is not compared. Two records without a tag are equal.
  bool operator==(const WeaponInf& other) const { return Tag == other.Tag; }
  /// The length of the tag in UTF-16 code units, so characters outside the basic plane count
  /// twice (0 without a tag). Equal records have equal hashes.
  std::size_t Hash() const {
    if (!Tag) return 0;
    std::size_t units = 0;
    for (unsigned char c : *Tag) {
      if ((c & 0xC0) != 0x80) ++units;  // a character starts here
      if (c >= 0xF0) ++units;           // outside the basic plane: a surrogate pair
    }
    return units;
  }
};

}  // namespace Korvath

template <>
struct std::hash<Korvath::WeaponInf> {
  std::size_t operator()(const Korvath::WeaponInf& w) const noexcept { return w.Hash(); }
};
