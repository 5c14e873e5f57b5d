// Reads the save file's stream back into a PlayerPreferences record graph. Two passes: the first
// walks the records, checks every length, count and number against the bytes that remain and the
// limits of save_stream.h, and keeps each object with the numbers of the objects it refers to; the
// second starts at the root and resolves the references, so an object may be referred to before
// it appears. Each reference must resolve to an object of the kind its place expects: the root
// holds lists, a list holds an array, an array holds weapon records, and texts hold nothing. With
// those kinds fixed the object graph cannot contain a cycle.
#include <cstring>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/core/utf8.h"
#include "game/menu/save_stream.h"
#include "game/menu/save_stream_format.h"

namespace Korvath {

// The offset goes into the text as well as the field: a fault at 12 reads "at byte 12: ...", and
// callers can still get the number alone.
SaveFormatError::SaveFormatError(std::size_t offset, const std::string& what)
    : std::runtime_error("at byte " + std::to_string(offset) + ": " + what), offset_(offset) {}

namespace {

using namespace save_stream;

// A member value that names an object: null, or the number of the object and where it was read.
struct Ref {
  // While this is true, id means nothing. The offset is filled in for a null too, because a null
  // list is refused only in the second pass and the message must still point at its place in the
  // stream.
  bool null = true;
  int32_t id = 0;
  std::size_t offset = 0;
};

struct TextObject {
  std::string value;
};
struct PreferencesObject {
  int32_t cash = 0;
  Ref currentWeapon;
  Ref boughtWeapons;
  Ref boughtWeaponssssssssssss;
  bool isSoundOn = false;
  int32_t currentScene = 0;
  bool isAutoShoot = false;
  float touchpadSensitivity = 0;
  float touchpadAimingSensitivity = 0;
};
struct ListObject {
  Ref items;
  int32_t size = 0;
  // Kept because _size can be checked only once the array it counts has been found; a bad size is
  // then reported at its own place rather than at the list's start.
  std::size_t sizeOffset = 0;
  int32_t version = 0;
};
struct ArrayObject {
  int32_t length = 0;
  // Only the filled slots, by index: empty runs cost the reader nothing however long they claim to be.
  std::vector<std::pair<int32_t, Ref>> slots;
};
struct WeaponObject {
  Ref tag;
  int32_t bulletsCount = 0;
  int32_t bulletsInMagazine = 0;
};

struct Object {
  std::size_t offset = 0;  // where its record (or, for a text, its value) starts
  // KindName switches on the index of the alternative, so a kind added or moved here needs the
  // same change there.
  std::variant<TextObject, PreferencesObject, ListObject, ArrayObject, WeaponObject> body;
};

enum class ClassKind { Preferences, List, Weapon };

const char* KindName(const Object& o) {
  switch (o.body.index()) {
    case 0: return "a text";
    case 1: return "a PlayerPreferences record";
    case 2: return "a list";
    case 3: return "an array";
    default: return "a WeaponInf record";
  }
}

const char* ClassName(ClassKind k) {
  switch (k) {
    case ClassKind::Preferences: return "PlayerPreferences";
    case ClassKind::List: return "the list";
    default: return "WeaponInf";
  }
}

// Makes names from the stream printable in messages: control bytes below 0x20, quotes and
// backslashes become hex escapes, so a line feed shows as \x0a. Bytes from 0x80 up pass unchanged,
// which keeps UTF-8 letters whole.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One member's type as the class record declares it.
struct MemberType {
  // Which of the fields below are set depends on this: a String leaves them all at their defaults
  // apart from the offsets.
  BinaryType type = BinaryType::Primitive;
  uint8_t primitive = 0;    // Primitive, PrimitiveArray
  std::string className;    // SystemClass, Class
  int32_t libraryId = 0;    // Class
  std::size_t offset = 0;   // where its type byte is
  std::size_t infoOffset = 0;  // where its additional information is
};

// Reads one stream once: Read takes the header, then the records up to the end record, then builds
// the result. pos_ only moves forward and does not pass the end, and a fault at any point leaves
// by exception, so no half-built record gets out.
class StreamReader {
 public:
  explicit StreamReader(std::string_view bytes) : in_(bytes) {}

  PlayerPreferences Read() {
    if (in_.size() > kMaxSaveBytes)
      Fail(0, "the stream is " + std::to_string(in_.size()) + " bytes long; a save file has at most " +
                  std::to_string(kMaxSaveBytes));
    ReadHeader();
    ReadRecords();
    return Build();
  }

 private:
  [[noreturn]] void Fail(std::size_t offset, const std::string& what) const { throw SaveFormatError(offset, what); }

  std::size_t Remaining() const { return in_.size() - pos_; }

  void Need(std::size_t n, const char* what) const {
    // Compares against what is left instead of adding n to pos_, so no sum can wrap. U8 and I32
    // run this before they touch in_, which keeps Remaining from going below zero.
    if (Remaining() < n)
      Fail(pos_, std::string("the stream ends inside ") + what + " (" + std::to_string(n) + " bytes needed, " +
                     std::to_string(Remaining()) + " remain)");
  }

  uint8_t U8(const char* what) {
    Need(1, what);
    return static_cast<uint8_t>(in_[pos_++]);
  }

  int32_t I32(const char* what) {
    Need(4, what);
    uint32_t u = 0;
    // Lowest byte first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300. The inner cast to uint8_t
    // matters where char is signed; without it a byte such as 0x80 would widen to a negative value
    // and set all the higher bits.
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(static_cast<uint8_t>(in_[pos_ + k])) << (8 * k);
    pos_ += 4;
    return static_cast<int32_t>(u);
  }

  float F32(const char* what) {
    const uint32_t bits = static_cast<uint32_t>(I32(what));
    float f;
    // Copies the bit pattern instead of converting the number: bytes 00 00 80 3F become
    // 0x3F800000, which is 1.0f.
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  bool Bool(const char* what) {
    const std::size_t at = pos_;
    const uint8_t b = U8(what);
    if (b > 1) Fail(at, std::string(what) + " is " + std::to_string(b) + "; a bool is 0 or 1");
    return b == 1;
  }

  // A number that must be positive: object, library and metadata numbers.
  int32_t Id(const char* what) {
    const std::size_t at = pos_;
    const int32_t id = I32(what);
    if (id <= 0) Fail(at, std::string(what) + " is " + std::to_string(id) + "; it must be positive");
    return id;
  }

  // LengthPrefixedString: a 7-bit variable-length byte count (at most 5 bytes, at most 2^31-1),
  // then that many UTF-8 bytes.
  std::string Text(const char* what) {
    const std::size_t at = pos_;
    uint32_t length = 0;
    for (int k = 0;; ++k) {
      const uint8_t b = U8(what);
      // Each byte gives seven bits, lowest first, and its top bit says that another follows: AC 02
      // is 44 + 2 * 128 = 300. The fifth byte has room for bits 28 to 30 only, so anything above 7
      // is refused. That also refuses a fifth byte with the top bit set, which is what bounds the
      // loop.
      if (k == 4 && b > 0x07) Fail(at, std::string("the length of ") + what + " is not a valid 7-bit count");
      length |= static_cast<uint32_t>(b & 0x7F) << (7 * k);
      if ((b & 0x80) == 0) break;
    }
    // Must come before substr, which would quietly cut a text that runs past the end down to the
    // bytes that exist.
    if (length > Remaining())
      Fail(at, std::string(what) + " is " + std::to_string(length) + " bytes long, but only " +
                   std::to_string(Remaining()) + " bytes remain");
    if (length > kMaxSaveTextBytes)
      Fail(at, std::string(what) + " is " + std::to_string(length) + " bytes long; the limit is " +
                   std::to_string(kMaxSaveTextBytes));
    std::string s(in_.substr(pos_, length));
    if (!engine::IsValidUtf8(s)) Fail(at, std::string(what) + " is not valid UTF-8");
    pos_ += length;
    return s;
  }

  void ReadHeader() {
    const uint8_t type = U8("the header");
    if (type != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
      Fail(0, "the stream starts with record type " + std::to_string(type) + ", not the header (0)");
    // Stored for ExpectRoot, which compares it with the first object's number. The header number
    // after it is read just to step over its four bytes and may hold any value.
    rootId_ = I32("the header's root number");
    I32("the header's header number");
    const std::size_t versionAt = pos_;
    const int32_t major = I32("the header's major version");
    const int32_t minor = I32("the header's minor version");
    if (major != kMajorVersion || minor != kMinorVersion)
      Fail(versionAt, "stream version " + std::to_string(major) + "." + std::to_string(minor) + " is not 1.0");
  }

  void ReadRecords() {
    for (;;) {
      const std::size_t at = pos_;
      if (Remaining() == 0) Fail(at, "the stream ends without its end record");
      const uint8_t type = U8("a record type");
      // Any byte can be cast here because the enum has a fixed underlying type; unknown ones reach
      // the default case. So do texts, nulls and references, which are read only as part of member
      // values or array slots.
      switch (static_cast<RecordType>(type)) {
        case RecordType::BinaryLibrary: ReadLibrary(at); break;
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::SystemClassWithMembersAndTypes: ReadClassWithMembers(at, static_cast<RecordType>(type)); break;
        case RecordType::ClassWithId: ReadClassWithId(at); break;
        case RecordType::BinaryArray: ReadArray(at); break;
        case RecordType::MessageEnd:
          // The end record must be the last byte, so two streams joined together or trailing data
          // make the load fail.
          if (Remaining() != 0)
            Fail(pos_, std::to_string(Remaining()) + " bytes follow the end record");
          if (!rootSeen_) Fail(at, "the stream holds no PlayerPreferences record");
          return;
        default: Fail(at, "record type " + std::to_string(type) + " is not expected here");
      }
    }
  }

  void ReadLibrary(std::size_t at) {
    const int32_t id = Id("the library number");
    Text("the library name");  // any text: other writers store the full library description
    // Library numbers have a set of their own, so library 2 and object 2 do not clash. Since the
    // walk goes forward only, a library has to be declared ahead of the first class, list member
    // or array that names it.
    if (!libraries_.insert(id).second) Fail(at, "library number " + std::to_string(id) + " is declared twice");
  }

  void CheckLibrary(int32_t id, std::size_t at) const {
    if (!libraries_.contains(id)) Fail(at, "library number " + std::to_string(id) + " is not declared before its use");
  }

  // Records an object under its number; the first object of the stream is the root.
  void AddObject(int32_t id, std::size_t at, Object object) {
    if (objects_.size() >= kMaxSaveObjects)
      Fail(at, "more than " + std::to_string(kMaxSaveObjects) + " objects in one stream");
    if (!objects_.emplace(id, std::move(object)).second)
      Fail(at, "object number " + std::to_string(id) + " is used twice");
  }

  void ExpectRoot(int32_t id, std::size_t at, bool isPreferences) {
    // Only the first object is tested; a later record of any allowed class passes straight
    // through.
    if (rootSeen_) return;
    if (!isPreferences) Fail(at, "the first object of the stream is not a PlayerPreferences record");
    if (id != rootId_)
      Fail(at, "the root record is object " + std::to_string(id) + ", but the header names " + std::to_string(rootId_));
    rootSeen_ = true;
  }

  // Accepts the name with or without library details, so both "...[[Korvath.WeaponInf]]" and
  // "...[[Korvath.WeaponInf, SomeLibrary]]" pass. The test for a comma or brackets right after the
  // class name keeps out longer names such as Korvath.WeaponInfo.
  bool IsListClassName(std::string_view name) const {
    if (!name.starts_with(kListClassPrefix)) return false;
    name.remove_prefix(kListClassPrefix.size());
    if (!name.starts_with(kWeaponClass)) return false;
    name.remove_prefix(kWeaponClass.size());
    return (name.starts_with(",") || name.starts_with("]]")) && name.ends_with("]]");
  }

  void ReadClassWithMembers(std::size_t at, RecordType type) {
    const int32_t id = Id("the object number");
    const std::size_t nameAt = pos_;
    const std::string name = Text("the class name");
    ClassKind kind;
    // The record type decides which names are allowed: the list may come only as a system class,
    // the other two only with a library.
    if (type == RecordType::SystemClassWithMembersAndTypes) {
      if (!IsListClassName(name)) Fail(nameAt, "system class " + Quote(name) + " is not a list of WeaponInf");
      kind = ClassKind::List;
    } else if (name == kPreferencesClass) {
      kind = ClassKind::Preferences;
    } else if (name == kWeaponClass) {
      kind = ClassKind::Weapon;
    } else {
      Fail(nameAt, "class " + Quote(name) + " is not a class of the save file");
    }
    ExpectRoot(id, at, kind == ClassKind::Preferences);

    const std::size_t countAt = pos_;
    const int32_t count = I32("the member count");
    // Each member name takes at least its one length byte, so a count above the bytes that remain
    // cannot be met. Checking first also keeps a negative or huge count away from the vector sized
    // by it.
    if (count < 0 || count > kMaxSaveMembers || static_cast<std::size_t>(count) > Remaining())
      Fail(countAt, "member count " + std::to_string(count) + " is impossible here");
    std::vector<std::string> names;
    std::vector<std::size_t> nameOffsets;
    for (int32_t i = 0; i < count; ++i) {
      nameOffsets.push_back(pos_);
      names.push_back(Text("a member name"));
    }
    std::vector<MemberType> types(static_cast<std::size_t>(count));
    // The stream lists the type bytes of all members first and their additional information
    // afterwards, hence two loops. A weapon has types 01 00 00 and then 08 08: the String adds
    // nothing and each of the two primitives adds the Int32 code.
    for (auto& t : types) {
      t.offset = pos_;
      const uint8_t b = U8("a member type");
      if (b > static_cast<uint8_t>(BinaryType::PrimitiveArray)) Fail(t.offset, "member type " + std::to_string(b) + " is unknown");
      t.type = static_cast<BinaryType>(b);
    }
    for (auto& t : types) {
      t.infoOffset = pos_;
      switch (t.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: t.primitive = U8("a primitive type"); break;
        case BinaryType::SystemClass: t.className = Text("a member's class name"); break;
        case BinaryType::Class:
          t.className = Text("a member's class name");
          t.libraryId = I32("a member's library number");
          break;
        default: break;
      }
    }
    // A system class record carries no library number, so reading one here for a list would
    // swallow the first four bytes of its values.
    if (type == RecordType::ClassWithMembersAndTypes) {
      const std::size_t libAt = pos_;
      CheckLibrary(I32("the class's library number"), libAt);
    }
    // Has to pass before ReadValues, which reads a fixed sequence for the kind and does not look
    // at the declared types again.
    CheckMembers(kind, names, nameOffsets, types, countAt);
    if (!metadata_.emplace(id, kind).second) Fail(at, "object number " + std::to_string(id) + " is used twice");
    ReadValues(id, at, kind);
  }

  void ExpectPrimitive(ClassKind kind, const std::string& member, const MemberType& t, PrimitiveType p) const {
    if (t.type != BinaryType::Primitive)
      Fail(t.offset, std::string(ClassName(kind)) + "." + member + " has member type " +
                         std::to_string(static_cast<int>(t.type)) + ", not a primitive");
    if (t.primitive != static_cast<uint8_t>(p))
      Fail(t.infoOffset, std::string(ClassName(kind)) + "." + member + " has primitive type " +
                             std::to_string(t.primitive) + ", expected " + std::to_string(static_cast<int>(p)));
  }

  void ExpectType(ClassKind kind, const std::string& member, const MemberType& t, BinaryType expected) const {
    if (t.type != expected)
      Fail(t.offset, std::string(ClassName(kind)) + "." + member + " has member type " +
                         std::to_string(static_cast<int>(t.type)) + ", expected " +
                         std::to_string(static_cast<int>(expected)));
  }

  // The member names, their order and their types must be those of the class.
  void CheckMembers(ClassKind kind, const std::vector<std::string>& names, const std::vector<std::size_t>& nameOffsets,
                    const std::vector<MemberType>& types, std::size_t countAt) const {
    std::vector<std::string_view> expected;
    if (kind == ClassKind::Preferences) expected.assign(kPreferencesMembers.begin(), kPreferencesMembers.end());
    if (kind == ClassKind::List) expected.assign(kListMembers.begin(), kListMembers.end());
    if (kind == ClassKind::Weapon) expected.assign(kWeaponMembers.begin(), kWeaponMembers.end());
    // Comes first because the indexes below, up to types[8], rely on this count.
    if (names.size() != expected.size())
      Fail(countAt, std::string(ClassName(kind)) + " has " + std::to_string(names.size()) + " members, expected " +
                        std::to_string(expected.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] != expected[i])
        Fail(nameOffsets[i], std::string(ClassName(kind)) + " member " + std::to_string(i + 1) + " is " +
                                 Quote(names[i]) + ", expected " + Quote(expected[i]));
    switch (kind) {
      case ClassKind::Preferences:
        ExpectPrimitive(kind, names[0], types[0], PrimitiveType::Int32);
        ExpectType(kind, names[1], types[1], BinaryType::String);
        for (std::size_t i : {2u, 3u}) {
          ExpectType(kind, names[i], types[i], BinaryType::SystemClass);
          if (!IsListClassName(types[i].className))
            Fail(types[i].infoOffset, "PlayerPreferences." + names[i] + " has class " + Quote(types[i].className) +
                                          ", not a list of WeaponInf");
        }
        ExpectPrimitive(kind, names[4], types[4], PrimitiveType::Boolean);
        ExpectPrimitive(kind, names[5], types[5], PrimitiveType::Int32);
        ExpectPrimitive(kind, names[6], types[6], PrimitiveType::Boolean);
        ExpectPrimitive(kind, names[7], types[7], PrimitiveType::Single);
        ExpectPrimitive(kind, names[8], types[8], PrimitiveType::Single);
        break;
      case ClassKind::List:
        ExpectType(kind, names[0], types[0], BinaryType::Class);
        // Unlike the list's own name, this one is compared whole, so no library text may follow
        // it.
        if (types[0].className != kWeaponArrayClass)
          Fail(types[0].infoOffset, "the list's _items has class " + Quote(types[0].className) + ", expected " +
                                        Quote(kWeaponArrayClass));
        // ReadClassWithMembers stored this number unchecked, so an undeclared library for _items
        // is caught here.
        CheckLibrary(types[0].libraryId, types[0].infoOffset);
        ExpectPrimitive(kind, names[1], types[1], PrimitiveType::Int32);
        ExpectPrimitive(kind, names[2], types[2], PrimitiveType::Int32);
        break;
      case ClassKind::Weapon:
        ExpectType(kind, names[0], types[0], BinaryType::String);
        ExpectPrimitive(kind, names[1], types[1], PrimitiveType::Int32);
        ExpectPrimitive(kind, names[2], types[2], PrimitiveType::Int32);
        break;
    }
  }

  void ReadClassWithId(std::size_t at) {
    const int32_t id = Id("the object number");
    const std::size_t metaAt = pos_;
    const int32_t metadataId = Id("the metadata number");
    const auto it = metadata_.find(metadataId);
    // Only records that spelled out their members are in metadata_. If the second weapon was
    // written without a description, a third one must name the first again, not the second.
    if (it == metadata_.end())
      Fail(metaAt, "metadata number " + std::to_string(metadataId) + " names no earlier class record with members");
    ExpectRoot(id, at, false);
    ReadValues(id, at, it->second);
  }

  // A text member: an inline text (which becomes an object of its own), a reference or null.
  Ref TextValue(const char* what) {
    Ref ref;
    ref.offset = pos_;
    const uint8_t type = U8(what);
    switch (static_cast<RecordType>(type)) {
      case RecordType::ObjectNull: return ref;
      case RecordType::MemberReference:
        ref.null = false;
        ref.id = Id("a reference");
        return ref;
      case RecordType::BinaryObjectString: {
        // The text is stored under its number and the member keeps a reference to it. The second
        // pass then treats an inline text and a reference to the same number from elsewhere alike.
        ref.null = false;
        ref.id = Id("the text's object number");
        TextObject text{Text(what)};
        AddObject(ref.id, ref.offset, Object{ref.offset, std::move(text)});
        return ref;
      }
      default:
        Fail(ref.offset, std::string(what) + " has record type " + std::to_string(type) +
                             "; expected a text, a reference or null");
    }
  }

  // A list, array or weapon member: a reference or null.
  Ref ObjectValue(const char* what) {
    Ref ref;
    ref.offset = pos_;
    const uint8_t type = U8(what);
    if (type == static_cast<uint8_t>(RecordType::ObjectNull)) return ref;
    // Lists, arrays and weapons are separate records of the stream, so only a reference may stand
    // here. Its target may still lie ahead and is not looked up yet.
    if (type != static_cast<uint8_t>(RecordType::MemberReference))
      Fail(ref.offset, std::string(what) + " has record type " + std::to_string(type) + "; expected a reference or null");
    ref.null = false;
    ref.id = Id("a reference");
    return ref;
  }

  void ReadValues(int32_t id, std::size_t at, ClassKind kind) {
    // The empty text is a placeholder; each case replaces the body. The reads inside a case must
    // stay in stream order, as each one moves pos_. A weapon with a null tag, 30 and 7 is 0A, 1E
    // 00 00 00, 07 00 00 00: nine bytes.
    Object object{at, TextObject{}};
    switch (kind) {
      case ClassKind::Preferences: {
        PreferencesObject p;
        p.cash = I32("PlayerPreferences.cash");
        p.currentWeapon = TextValue("PlayerPreferences.currentWeapon");
        p.boughtWeapons = ObjectValue("PlayerPreferences.boughtWeapons");
        p.boughtWeaponssssssssssss = ObjectValue("PlayerPreferences.boughtWeaponssssssssssss");
        p.isSoundOn = Bool("PlayerPreferences.isSoundOn");
        p.currentScene = I32("PlayerPreferences.currentScene");
        p.isAutoShoot = Bool("PlayerPreferences.isAutoShoot");
        p.touchpadSensitivity = F32("PlayerPreferences.touchpadSensitivity");
        p.touchpadAimingSensitivity = F32("PlayerPreferences.touchpadAimingSensitivity");
        object.body = p;
        break;
      }
      case ClassKind::List: {
        ListObject l;
        l.items = ObjectValue("the list's _items");
        l.sizeOffset = pos_;
        l.size = I32("the list's _size");
        l.version = I32("the list's _version");
        object.body = l;
        break;
      }
      case ClassKind::Weapon: {
        WeaponObject w;
        w.tag = TextValue("WeaponInf.Tag");
        w.bulletsCount = I32("WeaponInf.BulletsCount");
        w.bulletsInMagazine = I32("WeaponInf.BulletsInMagazine");
        object.body = std::move(w);
        break;
      }
    }
    AddObject(id, at, std::move(object));
  }

  void ReadArray(std::size_t at) {
    const int32_t id = Id("the array's object number");
    ExpectRoot(id, at, false);
    const std::size_t shapeAt = pos_;
    const uint8_t shape = U8("the array's shape");
    if (shape != kSingleDimensionArray)
      Fail(shapeAt, "array shape " + std::to_string(shape) + " is not a single-dimension array");
    const std::size_t rankAt = pos_;
    const int32_t rank = I32("the array's rank");
    if (rank != 1) Fail(rankAt, "array rank " + std::to_string(rank) + " is not 1");
    const std::size_t lengthAt = pos_;
    ArrayObject array;
    array.length = I32("the array's length");
    // Checked before use because ResolveList allocates this many slots, however few the stream
    // filled.
    if (array.length < 0 || array.length > kMaxSaveArrayLength)
      Fail(lengthAt, "array length " + std::to_string(array.length) + " is outside 0.." +
                         std::to_string(kMaxSaveArrayLength));
    const std::size_t typeAt = pos_;
    const uint8_t elementType = U8("the array's element type");
    if (elementType != static_cast<uint8_t>(BinaryType::Class))
      Fail(typeAt, "array element type " + std::to_string(elementType) + " is not a class");
    const std::size_t classAt = pos_;
    const std::string elementClass = Text("the array's element class");
    if (elementClass != kWeaponClass) Fail(classAt, "array element class " + Quote(elementClass) + " is not WeaponInf");
    const std::size_t libAt = pos_;
    CheckLibrary(I32("the array's library number"), libAt);

    int32_t filled = 0;
    // Each turn settles one slot or a run of empty ones. For length 4 and one weapon, a reference
    // makes filled 1, then a run of 3 matches the 3 left and ends the loop at 4.
    while (filled < array.length) {
      const std::size_t slotAt = pos_;
      const uint8_t type = U8("an array slot");
      const int32_t left = array.length - filled;
      switch (static_cast<RecordType>(type)) {
        case RecordType::MemberReference: {
          Ref ref{false, Id("a reference"), slotAt};
          array.slots.emplace_back(filled, ref);
          ++filled;
          break;
        }
        case RecordType::ObjectNull: ++filled; break;
        case RecordType::ObjectNullMultiple256:
        case RecordType::ObjectNullMultiple: {
          const int32_t n = type == static_cast<uint8_t>(RecordType::ObjectNullMultiple256)
                                ? static_cast<int32_t>(U8("an empty-slot count"))
                                : I32("an empty-slot count");
          // A run of zero would use up bytes without filling a slot, a negative one would move
          // filled backwards, and one past left would claim slots the array lacks.
          if (n < 1 || n > left)
            Fail(slotAt, "a run of " + std::to_string(n) + " empty slots where " + std::to_string(left) +
                             " slots are left in the array");
          filled += n;
          break;
        }
        default:
          Fail(slotAt, "array slot " + std::to_string(filled) + " has record type " + std::to_string(type) +
                           "; expected a reference or empty slots");
      }
    }
    AddObject(id, at, Object{at, std::move(array)});
  }

  // ---- second pass: from the root through the references ----

  const Object& Lookup(const Ref& ref, const std::string& place) const {
    // objects_ no longer changes in this pass, so the references handed out from it stay valid. A
    // missing target is reported where the reference was read, since it has no place of its own.
    const auto it = objects_.find(ref.id);
    if (it == objects_.end())
      Fail(ref.offset, place + " refers to object " + std::to_string(ref.id) + ", which the stream does not hold");
    return it->second;
  }

  template <class T>
  const T& LookupAs(const Ref& ref, const std::string& place, const char* expected) const {
    const Object& o = Lookup(ref, place);
    const T* body = std::get_if<T>(&o.body);
    if (!body)
      Fail(ref.offset, place + " refers to object " + std::to_string(ref.id) + ", which is " + KindName(o) +
                           ", not " + expected);
    return *body;
  }

  std::optional<std::string> ResolveText(const Ref& ref, const std::string& place) const {
    // Null stays distinct from an empty text: a reference to a text of length 0 gives a value that
    // is present but empty.
    if (ref.null) return std::nullopt;
    return LookupAs<TextObject>(ref, place, "a text").value;
  }

  WeaponList::Item ResolveWeapon(const Ref& ref, const std::string& place) {
    // Looked up by number first, so two slots that refer to the same weapon get the same object,
    // and a change made through one is seen through the other.
    if (auto it = weapons_.find(ref.id); it != weapons_.end()) return it->second;
    const WeaponObject& w = LookupAs<WeaponObject>(ref, place, "a WeaponInf record");
    auto weapon = std::make_shared<WeaponInf>(ResolveText(w.tag, "the Tag of WeaponInf " + std::to_string(ref.id)),
                                              w.bulletsCount, w.bulletsInMagazine);
    weapons_.emplace(ref.id, weapon);
    return weapon;
  }

  WeaponList ResolveList(const Ref& ref, const std::string& place) {
    if (ref.null) Fail(ref.offset, place + " is null; it must be a list");
    const ListObject& list = LookupAs<ListObject>(ref, place, "a list");
    const std::string itemsPlace = place + "._items";
    if (list.items.null) Fail(list.items.offset, itemsPlace + " is null; it must be an array");
    const ArrayObject& array = LookupAs<ArrayObject>(list.items, itemsPlace, "an array");
    // The array may be longer than the list: size 1 over 4 slots is a list with spare capacity,
    // while size 5 over 4 would count slots that do not exist.
    if (list.size < 0 || list.size > array.length)
      Fail(list.sizeOffset, place + "._size is " + std::to_string(list.size) + ", but its array holds " +
                                std::to_string(array.length) + " slots");

    std::shared_ptr<WeaponList::Array> items;
    // arrays_ keeps the place that first used an array along with the array, so the message can
    // name the other list.
    if (auto it = arrays_.find(list.items.id); it != arrays_.end()) {
      // Two lists may share an array only while it is empty (the one empty array of new lists);
      // sharing a filled one would let each list overwrite the other's slots.
      if (array.length > 0)
        Fail(list.items.offset, itemsPlace + " is the array of " + it->second.first + " as well");
      items = it->second.second;
    } else {
      items = std::make_shared<WeaponList::Array>(static_cast<std::size_t>(array.length));
      // Slots without an entry stay null, which is how the runs of empty ones come back. Weapons
      // past _size are resolved too and stay in the array.
      for (const auto& [index, slot] : array.slots)
        (*items)[static_cast<std::size_t>(index)] = ResolveWeapon(slot, itemsPlace + "[" + std::to_string(index) + "]");
      arrays_.emplace(list.items.id, std::make_pair(place, items));
    }
    // Slots below _size must be filled; those from _size on may be either. With _size 2 and only
    // slot 0 filled, index 1 fails, reported at the start of the array's record.
    for (int32_t i = 0; i < list.size; ++i)
      if (!(*items)[static_cast<std::size_t>(i)])
        Fail(Lookup(list.items, itemsPlace).offset,
             itemsPlace + "[" + std::to_string(i) + "] is empty, but the list counts " + std::to_string(list.size) +
                 " elements");
    return WeaponList(items, list.size, list.version);
  }

  PlayerPreferences Build() {
    // Neither at nor get can throw here: ReadRecords returns only after rootSeen_ is set, and
    // ExpectRoot sets it only for a PlayerPreferences record with this number.
    const Object& rootObject = objects_.at(rootId_);
    const auto& p = std::get<PreferencesObject>(rootObject.body);
    PlayerPreferences r;
    r.cash = p.cash;
    r.currentWeapon = ResolveText(p.currentWeapon, "PlayerPreferences.currentWeapon");
    r.boughtWeapons = ResolveList(p.boughtWeapons, "PlayerPreferences.boughtWeapons");
    // Two members naming one list would come back as two separate lists. The shared-array check in
    // ResolveList stops that for a filled array but lets an empty one pass, so the list numbers
    // are compared as well.
    if (!p.boughtWeaponssssssssssss.null && !p.boughtWeapons.null &&
        p.boughtWeaponssssssssssss.id == p.boughtWeapons.id)
      Fail(p.boughtWeaponssssssssssss.offset, "PlayerPreferences.boughtWeaponssssssssssss is the same list as boughtWeapons");
    r.boughtWeaponssssssssssss = ResolveList(p.boughtWeaponssssssssssss, "PlayerPreferences.boughtWeaponssssssssssss");
    r.isSoundOn = p.isSoundOn;
    r.currentScene = p.currentScene;
    r.isAutoShoot = p.isAutoShoot;
    r.touchpadSensitivity = p.touchpadSensitivity;
    r.touchpadAimingSensitivity = p.touchpadAimingSensitivity;
    return r;
  }

  // Does not own the bytes: they must stay alive until Read returns. No text in the result points
  // into them, as Text copies what it reads.
  std::string_view in_;
  std::size_t pos_ = 0;
  int32_t rootId_ = 0;
  bool rootSeen_ = false;
  std::unordered_set<int32_t> libraries_;
  std::unordered_map<int32_t, ClassKind> metadata_;
  std::unordered_map<int32_t, Object> objects_;
  // Second pass: one object per number, so a record referred to twice comes back shared.
  std::unordered_map<int32_t, WeaponList::Item> weapons_;
  std::unordered_map<int32_t, std::pair<std::string, std::shared_ptr<WeaponList::Array>>> arrays_;
};

}  // namespace

PlayerPreferences DecodePlayerPreferences(std::string_view bytes) { return StreamReader(bytes).Read(); }

}  // namespace Korvath
