/*
 * Defines the codes and names that give the byte stream its shape: record types say what comes
 * next, binary and primitive types say how a class record describes a member, and the name tables
 * say which classes and members are allowed. The reader compares what it finds with these values.
 * Changing a number or a string here therefore changes which existing save files still load.
 */
#pragma once
// Record types, type codes and the names the save file's stream uses; shared by its writer and
// reader. Everything in the stream is little-endian.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/menu/save_stream.h"

namespace Korvath::save_stream {

enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
};

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
  Boolean = 1,
  Int32 = 8,
  Single = 11,
};

// BinaryArrayTypeEnum Single: one dimension, lower bound 0.
inline constexpr uint8_t kSingleDimensionArray = 0;

// The reader does not demand this root number: it takes the one in the header and requires the
// first object to carry it.
inline constexpr int32_t kRootId = 1;
inline constexpr int32_t kLibraryId = 2;
inline constexpr int32_t kHeaderId = -1;
inline constexpr int32_t kMajorVersion = 1;
inline constexpr int32_t kMinorVersion = 0;

inline constexpr std::string_view kPreferencesClass = "Korvath.PlayerPreferences";
inline constexpr std::string_view kWeaponClass = "Korvath.WeaponInf";
inline constexpr std::string_view kWeaponArrayClass = "Korvath.WeaponInf[]";
inline constexpr std::string_view kListClassPrefix = "System.Collections.Generic.List`1[[";
inline constexpr std::string_view kListClassSuffix = ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]]";

/// The list class name as this writer stores it.
inline std::string ListClassName() {
  return std::string(kListClassPrefix) + std::string(kWeaponClass) + ", " + std::string(kSaveLibraryName) +
         std::string(kListClassSuffix);
}

// The order counts: the reader checks names by position and then tests the types by the same
// index, so entry 4, isSoundOn, must be a Boolean.
inline constexpr std::array<std::string_view, 9> kPreferencesMembers = {
    "cash",     "currentWeapon", "boughtWeapons",        "boughtWeaponssssssssssss", "isSoundOn",
    "currentScene", "isAutoShoot", "touchpadSensitivity", "touchpadAimingSensitivity"};
inline constexpr std::array<std::string_view, 3> kListMembers = {"_items", "_size", "_version"};
inline constexpr std::array<std::string_view, 3> kWeaponMembers = {"Tag", "BulletsCount", "BulletsInMagazine"};

}  // namespace Korvath::save_stream
