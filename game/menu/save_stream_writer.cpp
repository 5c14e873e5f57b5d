// Writes a PlayerPreferences record graph as the save file's stream. Object numbers are handed
// out in the order the writer first meets each object; lists, arrays and weapon records met in a
// member value are written as references and queued, then written after the current record,
// first queued first written.
#include <cstring>
#include <deque>
#include <unordered_map>
#include <variant>

#include "game/menu/save_stream.h"
#include "game/menu/save_stream_format.h"

namespace Korvath {
namespace {

using namespace save_stream;

class StreamWriter {
 public:
  std::string Write(const PlayerPreferences& record) {
    out_.reserve(1024);
    WriteHeader();
    WriteLibrary();
    WriteRoot(record);
    while (!queue_.empty()) {
      const Queued next = queue_.front();
      queue_.pop_front();
      std::visit([this](auto* object) { WriteQueued(object); }, next);
    }
    Byte(RecordType::MessageEnd);
    return std::move(out_);
  }

 private:
  using Queued = std::variant<const WeaponList*, const WeaponList::Array*, const WeaponInf*>;

  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void Byte(RecordType t) { Byte(static_cast<uint8_t>(t)); }
  void Byte(BinaryType t) { Byte(static_cast<uint8_t>(t)); }
  void Byte(PrimitiveType t) { Byte(static_cast<uint8_t>(t)); }
  void Int32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8_t>(u >> shift));
  }
  void Single(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Int32(static_cast<int32_t>(bits));
  }
  void Bool(bool v) { Byte(v ? 1 : 0); }
  // LengthPrefixedString: the byte count in 7-bit groups, low group first, then the bytes.
  void Text(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
      Byte(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    Byte(static_cast<uint8_t>(n));
    out_.append(s);
  }

  void WriteHeader() {
    Byte(RecordType::SerializedStreamHeader);
    Int32(kRootId);
    Int32(kHeaderId);
    Int32(kMajorVersion);
    Int32(kMinorVersion);
  }

  void WriteLibrary() {
    Byte(RecordType::BinaryLibrary);
    Int32(kLibraryId);
    Text(kSaveLibraryName);
  }

  void WriteRoot(const PlayerPreferences& r) {
    Byte(RecordType::ClassWithMembersAndTypes);
    Int32(kRootId);
    Text(kPreferencesClass);
    Int32(static_cast<int32_t>(kPreferencesMembers.size()));
    for (auto name : kPreferencesMembers) Text(name);
    for (BinaryType t : {BinaryType::Primitive, BinaryType::String, BinaryType::SystemClass, BinaryType::SystemClass,
                         BinaryType::Primitive, BinaryType::Primitive, BinaryType::Primitive, BinaryType::Primitive,
                         BinaryType::Primitive})
      Byte(t);
    const std::string listClass = ListClassName();
    Byte(PrimitiveType::Int32);
    Text(listClass);
    Text(listClass);
    Byte(PrimitiveType::Boolean);
    Byte(PrimitiveType::Int32);
    Byte(PrimitiveType::Boolean);
    Byte(PrimitiveType::Single);
    Byte(PrimitiveType::Single);
    Int32(kLibraryId);

    Int32(r.cash);
    TextValue(r.currentWeapon);
    Reference(Queued{&r.boughtWeapons});
    Reference(Queued{&r.boughtWeaponssssssssssss});
    Bool(r.isSoundOn);
    Int32(r.currentScene);
    Bool(r.isAutoShoot);
    Single(r.touchpadSensitivity);
    Single(r.touchpadAimingSensitivity);
  }

  // A text value: written in place where it is met. Texts are values in memory, so no two
  // members ever hold the same text object and none is written as a reference.
  void TextValue(const std::optional<std::string>& text) {
    if (!text) {
      Byte(RecordType::ObjectNull);
      return;
    }
    Byte(RecordType::BinaryObjectString);
    Int32(nextId_++);
    Text(*text);
  }

  // A reference to a list, array or weapon record; numbered and queued when first met.
  void Reference(Queued object) {
    const void* key = std::visit([](auto* p) { return static_cast<const void*>(p); }, object);
    auto [it, first] = ids_.try_emplace(key, 0);
    if (first) {
      it->second = nextId_++;
      queue_.push_back(object);
    }
    Byte(RecordType::MemberReference);
    Int32(it->second);
  }

  int32_t IdOf(const void* object) const { return ids_.at(object); }

  void WriteQueued(const WeaponList* list) {
    const int32_t id = IdOf(list);
    if (listMetadataId_ == 0) {
      listMetadataId_ = id;
      Byte(RecordType::SystemClassWithMembersAndTypes);
      Int32(id);
      Text(ListClassName());
      Int32(static_cast<int32_t>(kListMembers.size()));
      for (auto name : kListMembers) Text(name);
      Byte(BinaryType::Class);
      Byte(BinaryType::Primitive);
      Byte(BinaryType::Primitive);
      Text(kWeaponArrayClass);
      Int32(kLibraryId);
      Byte(PrimitiveType::Int32);
      Byte(PrimitiveType::Int32);
    } else {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(listMetadataId_);
    }
    Reference(Queued{list->Items().get()});
    Int32(list->Count());
    Int32(list->Version());
  }

  void WriteQueued(const WeaponList::Array* array) {
    Byte(RecordType::BinaryArray);
    Int32(IdOf(array));
    Byte(kSingleDimensionArray);
    Int32(1);  // rank
    Int32(static_cast<int32_t>(array->size()));
    Byte(BinaryType::Class);
    Text(kWeaponClass);
    Int32(kLibraryId);
    int64_t emptyRun = 0;
    for (const auto& slot : *array) {
      if (!slot) {
        ++emptyRun;
        continue;
      }
      NullRun(emptyRun);
      emptyRun = 0;
      Reference(Queued{slot.get()});
    }
    NullRun(emptyRun);
  }

  // A run of empty slots, written where it ends: 1 or 2 as single nulls, 3..255 with a one-byte
  // count, longer runs with a 32-bit count.
  void NullRun(int64_t n) {
    if (n == 0) return;
    if (n <= 2) {
      for (int64_t i = 0; i < n; ++i) Byte(RecordType::ObjectNull);
    } else if (n <= 255) {
      Byte(RecordType::ObjectNullMultiple256);
      Byte(static_cast<uint8_t>(n));
    } else {
      Byte(RecordType::ObjectNullMultiple);
      Int32(static_cast<int32_t>(n));
    }
  }

  void WriteQueued(const WeaponInf* weapon) {
    const int32_t id = IdOf(weapon);
    if (weaponMetadataId_ == 0) {
      weaponMetadataId_ = id;
      Byte(RecordType::ClassWithMembersAndTypes);
      Int32(id);
      Text(kWeaponClass);
      Int32(static_cast<int32_t>(kWeaponMembers.size()));
      for (auto name : kWeaponMembers) Text(name);
      Byte(BinaryType::String);
      Byte(BinaryType::Primitive);
      Byte(BinaryType::Primitive);
      Byte(PrimitiveType::Int32);
      Byte(PrimitiveType::Int32);
      Int32(kLibraryId);
    } else {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(weaponMetadataId_);
    }
    TextValue(weapon->Tag);
    Int32(weapon->BulletsCount);
    Int32(weapon->BulletsInMagazine);
  }

  std::string out_;
  int32_t nextId_ = kLibraryId + 1;
  std::unordered_map<const void*, int32_t> ids_;
  std::deque<Queued> queue_;
  int32_t listMetadataId_ = 0;
  int32_t weaponMetadataId_ = 0;
};

}  // namespace

std::string EncodePlayerPreferences(const PlayerPreferences& record) { return StreamWriter().Write(record); }

}  // namespace Korvath
