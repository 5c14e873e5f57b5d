#include "game/menu/save_load.h"

#include <cstring>
#include <system_error>

#include "engine/core/services.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "game/menu/save_stream.h"

namespace Korvath {
namespace {

// Created on first use, so every caller finds a record (the defaults until a load replaces it).
PlayerPreferences& Current() {
  static PlayerPreferences record;
  return record;
}

// Set when the save file exists but could not be read (permission, a directory, a pipe, an I/O
// error): saves then leave that file alone, since it may hold the player's progress.
bool& UnreadableFileKept() {
  static bool kept = false;
  return kept;
}

// The record lives for the whole process; a reset of the services starts it afresh.
const engine::ServiceReset kResetRecord([] { SaveLoad::ResetForTests(); });

}  // namespace

int32_t SaveLoad::PlayerCash() { return Current().cash; }
void SaveLoad::SetPlayerCash(int32_t value) { Current().cash = value; }
int32_t SaveLoad::CurrentScene() { return Current().currentScene; }
void SaveLoad::SetCurrentScene(int32_t value) { Current().currentScene = value; }
bool SaveLoad::IsSoundOn() { return Current().isSoundOn; }
void SaveLoad::SetIsSoundOn(bool value) { Current().isSoundOn = value; }
bool SaveLoad::IsAutoShoot() { return Current().isAutoShoot; }
void SaveLoad::SetIsAutoShoot(bool value) { Current().isAutoShoot = value; }
float SaveLoad::TouchpadSensitivity() { return Current().touchpadSensitivity; }
void SaveLoad::SetTouchpadSensitivity(float value) { Current().touchpadSensitivity = value; }
float SaveLoad::TouchpadAimingSensitivity() { return Current().touchpadAimingSensitivity; }
void SaveLoad::SetTouchpadAimingSensitivity(float value) { Current().touchpadAimingSensitivity = value; }

std::optional<std::string> SaveLoad::GetCurrentWeapon() { return Current().currentWeapon; }
void SaveLoad::SetCurrentWeapon(std::optional<std::string> weaponTag) { Current().currentWeapon = std::move(weaponTag); }

std::shared_ptr<WeaponInf> SaveLoad::GetBoughtWeapon(const std::optional<std::string>& weaponTag) {
  return Current().boughtWeapons.Find(weaponTag);
}

std::shared_ptr<WeaponInf> SaveLoad::GetBoughtWeaponssssssssss(const std::optional<std::string>& weaponTag) {
  return Current().boughtWeaponssssssssssss.Find(weaponTag);
}

void SaveLoad::AddNewBoughtWeapon(std::shared_ptr<WeaponInf> w) {
  if (!w) {
    engine::log::Error("SaveLoad: AddNewBoughtWeapon was given no WeaponInf record; boughtWeapons is unchanged");
    return;
  }
  Current().boughtWeapons.Add(std::move(w));
}

void SaveLoad::UpdateWeapon(std::shared_ptr<WeaponInf> w) {
  if (!w) {
    engine::log::Error("SaveLoad: UpdateWeapon was given no WeaponInf record; boughtWeapons is unchanged");
    return;
  }
  WeaponList& list = Current().boughtWeapons;
  const int32_t index = list.IndexOf(*w);
  if (index >= 0) list.RemoveAt(index);
  list.Add(std::move(w));
}

std::filesystem::path SaveLoad::FilePath() {
  return std::filesystem::path(engine::DataDirectory().string() + std::string(playerPreferencesPath));
}

void SaveLoad::SavePlayerPreferences() {
  const std::filesystem::path file = FilePath();
  std::error_code ec;
  if (UnreadableFileKept()) {
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
      throw SaveLoadError("SaveLoad: cannot save the player preferences: " + file.string() +
                          " could not be read when it was loaded and is kept as it is");
    }
    UnreadableFileKept() = false;  // it is gone: a new file takes nothing from anyone
  }
  const std::string bytes = EncodePlayerPreferences(Current());
  // Never replace a readable file with one the reader would refuse (a record beyond its limits).
  try {
    DecodePlayerPreferences(bytes);
  } catch (const SaveFormatError& e) {
    throw SaveLoadError("SaveLoad: cannot save the player preferences to " + file.string() +
                        ": the record would not read back (" + e.what() + "); the old file is kept");
  }
  try {
    engine::WriteFileAtomically(file, bytes);
  } catch (const std::exception& e) {
    throw SaveLoadError(std::string("SaveLoad: cannot save the player preferences: ") + e.what());
  }
}

void SaveLoad::LoadPlayerPreferences() {
  const std::filesystem::path file = FilePath();
  engine::RemoveStaleTemporaryFiles(file);
  std::error_code ec;
  if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
    UnreadableFileKept() = false;
    return;
  }
  const auto status = std::filesystem::status(file, ec);

  // A regular file longer than any save is one that does not decode; ReadFile checks the size
  // again while it reads.
  std::string fault;
  const auto size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(file, ec) : 0;
  if (!ec && size > kMaxSaveBytes) {
    fault = SaveFormatError(0, "the file is " + std::to_string(size) + " bytes long; a save file has at most " +
                                   std::to_string(kMaxSaveBytes))
                .what();
  } else {
    std::string bytes;
    try {
      bytes = engine::ReadFile(file, kMaxSaveBytes);
    } catch (const std::exception& e) {
      UnreadableFileKept() = true;
      throw SaveLoadError(std::string("SaveLoad: cannot load the player preferences: ") + e.what() +
                          "; the file is kept as it is and the game does not save over it");
    }
    try {
      Current() = DecodePlayerPreferences(bytes);
      UnreadableFileKept() = false;
      return;
    } catch (const SaveFormatError& e) {
      fault = e.what();
    }
  }
  int error = 0;
  const auto aside = engine::MoveFileAside(file, error);
  UnreadableFileKept() = !aside;
  throw SaveLoadError("SaveLoad: cannot load " + file.string() + ": " + fault +
                      (aside ? "; the file was moved to " + aside->string()
                             : "; the file could not be moved aside (" + std::string(std::strerror(error)) +
                                   ") and the game does not save over it"));
}

PlayerPreferences& SaveLoad::Record() { return Current(); }

void SaveLoad::ResetForTests() {
  Current() = PlayerPreferences();
  UnreadableFileKept() = false;
}

}  // namespace Korvath
