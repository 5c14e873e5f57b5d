#pragma once
// SaveLoad: the one way into the save data. It holds the record in memory from its first use to
// the end of the app and loads it from and saves it to "<data directory>/playerPreferences.pf".
// The properties and operations only touch the record in memory; only SavePlayerPreferences
// writes the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/menu/player_preferences.h"

namespace Korvath {

/// A save or load that failed; the message names the file and the reason (for a file that does
/// not decode, the byte offset of the fault).
class SaveLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SaveLoad {
 public:
  /// Appended to the data directory's path text to form the save file's path.
  static constexpr std::string_view playerPreferencesPath = "/playerPreferences.pf";

  static int32_t PlayerCash();
  static void SetPlayerCash(int32_t value);
  static int32_t CurrentScene();
  static void SetCurrentScene(int32_t value);
  static bool IsSoundOn();
  static void SetIsSoundOn(bool value);
  static bool IsAutoShoot();
  static void SetIsAutoShoot(bool value);
  static float TouchpadSensitivity();
  static void SetTouchpadSensitivity(float value);
  static float TouchpadAimingSensitivity();
  static void SetTouchpadAimingSensitivity(float value);

  /// Tag of the weapon carried into the next run, or none.
  static std::optional<std::string> GetCurrentWeapon();
  static void SetCurrentWeapon(std::optional<std::string> weaponTag);

  /// The first bought weapon whose tag equals `weaponTag` (byte by byte), or null. The record is
  /// the one in the list: changing it changes the save data in memory.
  static std::shared_ptr<WeaponInf> GetBoughtWeapon(const std::optional<std::string>& weaponTag);
  /// The same search over the second list.
  static std::shared_ptr<WeaponInf> GetBoughtWeaponssssssssss(const std::optional<std::string>& weaponTag);
  /// Appends `w` to the bought weapons, duplicates included. A null record is logged and ignored.
  static void AddNewBoughtWeapon(std::shared_ptr<WeaponInf> w);
  static void AddNewBoughtWeapon(const WeaponInf& w) { AddNewBoughtWeapon(std::make_shared<WeaponInf>(w)); }
  /// Removes the first bought weapon with `w`'s tag (if any), then appends `w`: the updated
  /// weapon moves to the end of the list. A null record is logged and ignored.
  static void UpdateWeapon(std::shared_ptr<WeaponInf> w);
  static void UpdateWeapon(const WeaponInf& w) { UpdateWeapon(std::make_shared<WeaponInf>(w)); }

  /// Writes the record in memory to the save file: a temporary file beside it, flushed to disk,
  /// then renamed over it. The new bytes are read back first, so a record the reader would
  /// refuse (beyond its limits) is never written. Throws SaveLoadError when any of that fails;
  /// the old file is then untouched and the record in memory keeps its values.
  static void SavePlayerPreferences();
  /// Replaces the record in memory with the save file's; does nothing when there is no file.
  /// Temporary files of saves killed in earlier runs are removed first. Throws SaveLoadError when
  /// the file cannot be read or decoded; the record in memory is then unchanged. A file that does
  /// not decode is moved aside to "playerPreferences.pf.corrupt-<n>" (never overwriting an earlier
  /// one), so that the next save does not destroy what it held. A file that exists but cannot be
  /// read (permission, not a regular file, longer than kMaxSaveBytes, an I/O error), or that could
  /// not be moved aside, is left as it is, and saves refuse to replace it while it is there.
  static void LoadPlayerPreferences();

  /// The save file's path: the data directory's path text followed by playerPreferencesPath.
  static std::filesystem::path FilePath();
  /// The record in memory (tests and tools; game code uses the operations above).
  static PlayerPreferences& Record();
  /// Replaces the record in memory with a new one, as at the start of the app (the reset of the
  /// services calls it; tests call it to stand for a restart).
  static void ResetForTests();
};

}  // namespace Korvath
