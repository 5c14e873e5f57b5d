#pragma once
// The player's lasting state: the one record of the save file. Field order is the member order
// in the file; the initialisers are the values of a new record (first start, no file).
#include <cstdint>
#include <optional>
#include <string>

#include "game/menu/weapon_list.h"

namespace Korvath {

class PlayerPreferences {
 public:
  /// The player's cash.
  int32_t cash = 0;
  /// Tag of the weapon carried into the next run; none until the shop sets one.
  std::optional<std::string> currentWeapon;
  /// Weapons the player owns, with their ammunition, in list order.
  WeaponList boughtWeapons;
  /// A second list of the same kind; nothing adds to it, but it is stored in every file.
  WeaponList boughtWeaponssssssssssss;
  bool isSoundOn = true;
  /// Build index of the play scene the shop loads.
  int32_t currentScene = 0;
  bool isAutoShoot = false;
  /// Touchpad look sensitivity, and the same while aiming.
  float touchpadSensitivity = 30;
  float touchpadAimingSensitivity = 14;
};

}  // namespace Korvath
