#include "game/menu/save_load.h"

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

// The record lives for the whole process; a reset of the services starts it afresh.
const engine::ServiceReset kResetRecord([] { Current() = PlayerPreferences(); });

// Moves a save file that does not decode out of the way; returns where it went, or "" when it
// could not be moved.
std::filesystem::path MoveAside(const std::filesystem::path& file) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = file;
    aside += ".corrupt-" + std::to_string(n);
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(file, aside, ec);
    return ec ? std::filesystem::path() : aside;
  }
  return {};
}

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
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return;

  std::string bytes;
  try {
    const auto size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(file, ec) : 0;
    if (!ec && size > kMaxSaveBytes)
      throw SaveFormatError(0, "the file is " + std::to_string(size) + " bytes long; a save file has at most " +
                                   std::to_string(kMaxSaveBytes));
    bytes = engine::ReadFile(file);
    Current() = DecodePlayerPreferences(bytes);
  } catch (const SaveFormatError& e) {
    const std::filesystem::path aside = MoveAside(file);
    throw SaveLoadError("SaveLoad: cannot load " + file.string() + ": " + e.what() +
                        (aside.empty() ? std::string("; the file could not be moved aside")
                                       : "; the file was moved to " + aside.string()));
  } catch (const std::exception& e) {
    throw SaveLoadError(std::string("SaveLoad: cannot load the player preferences: ") + e.what());
  }
}

PlayerPreferences& SaveLoad::Record() { return Current(); }

void SaveLoad::ResetForTests() { Current() = PlayerPreferences(); }

}  // namespace Korvath
