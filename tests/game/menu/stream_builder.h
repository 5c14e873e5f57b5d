#pragma once
// Builds save streams byte by byte for the codec tests, written from the format's description
// rather than from the writer, so that the tests compare the writer against an independent text.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace save_test {

inline constexpr std::string_view kListClass =
    "System.Collections.Generic.List`1[[Korvath.WeaponInf, KorvathGame, Version=0.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";

class StreamBuilder {
 public:
  std::string bytes;
  std::map<std::string, std::size_t> marks;

  /// Remembers the current offset under `name`.
  StreamBuilder& Mark(const std::string& name) {
    marks[name] = bytes.size();
    return *this;
  }
  std::size_t At(const std::string& name) const { return marks.at(name); }

  StreamBuilder& U8(int v) {
    bytes.push_back(static_cast<char>(static_cast<uint8_t>(v)));
    return *this;
  }
  StreamBuilder& I32(int32_t v) {
    for (int k = 0; k < 4; ++k) U8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    return *this;
  }
  StreamBuilder& F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return I32(static_cast<int32_t>(u));
  }
  StreamBuilder& Text(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
      U8(static_cast<int>((n & 0x7F) | 0x80));
      n >>= 7;
    }
    U8(static_cast<int>(n));
    bytes.append(s);
    return *this;
  }

  // ---- records ----
  StreamBuilder& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  StreamBuilder& Library(int32_t id = 2, std::string_view name = "KorvathGame") { return U8(12).I32(id).Text(name); }

  /// ClassWithMembersAndTypes of PlayerPreferences, up to its values.
  StreamBuilder& PreferencesClass(int32_t id = 1, std::string_view listClass = kListClass, int32_t library = 2) {
    U8(5).I32(id).Text("Korvath.PlayerPreferences").I32(9);
    for (auto n : {"cash", "currentWeapon", "boughtWeapons", "boughtWeaponssssssssssss", "isSoundOn", "currentScene",
                   "isAutoShoot", "touchpadSensitivity", "touchpadAimingSensitivity"})
      Text(n);
    for (int t : {0, 1, 3, 3, 0, 0, 0, 0, 0}) U8(t);
    U8(8).Text(listClass).Text(listClass).U8(1).U8(8).U8(1).U8(11).U8(11);
    return I32(library);
  }
  /// SystemClassWithMembersAndTypes of the first list, up to its values.
  StreamBuilder& ListClass(int32_t id, std::string_view listClass = kListClass, int32_t library = 2) {
    U8(4).I32(id).Text(listClass).I32(3).Text("_items").Text("_size").Text("_version");
    return U8(4).U8(0).U8(0).Text("Korvath.WeaponInf[]").I32(library).U8(8).U8(8);
  }
  /// ClassWithMembersAndTypes of the first weapon record, up to its values.
  StreamBuilder& WeaponClass(int32_t id, int32_t library = 2) {
    U8(5).I32(id).Text("Korvath.WeaponInf").I32(3).Text("Tag").Text("BulletsCount").Text("BulletsInMagazine");
    return U8(1).U8(0).U8(0).U8(8).U8(8).I32(library);
  }
  StreamBuilder& WithId(int32_t id, int32_t metadata) { return U8(1).I32(id).I32(metadata); }
  /// BinaryArray of weapon records, up to its slots.
  StreamBuilder& Array(int32_t id, int32_t length, int32_t library = 2) {
    return U8(7).I32(id).U8(0).I32(1).I32(length).U8(4).Text("Korvath.WeaponInf").I32(library);
  }
  StreamBuilder& String(int32_t id, std::string_view s) { return U8(6).I32(id).Text(s); }
  StreamBuilder& Ref(int32_t id) { return U8(9).I32(id); }
  StreamBuilder& Null() { return U8(10); }
  StreamBuilder& Nulls256(int n) { return U8(13).U8(n); }
  StreamBuilder& NullsMany(int32_t n) { return U8(14).I32(n); }
  StreamBuilder& End() { return U8(11); }
};

}  // namespace save_test
