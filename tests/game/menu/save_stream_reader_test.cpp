// The reader: what it accepts (this writer's files, other writers' variants, forward references)
// and what it refuses, with the byte offset it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/paths.h"
#include "game/menu/save_stream.h"
#include "tests/game/menu/stream_builder.h"

namespace Korvath {
namespace {

using save_test::StreamBuilder;

// A file as this writer makes it: current weapon "AK47", one weapon in the first list (capacity
// 4), the second list empty. Marks name the places the corruption cases below change.
StreamBuilder Base() {
  // The numbers run in the order this writer hands them out: root 1, library 2, the text 3, the
  // lists 4 and 5, their arrays 6 and 7, the weapon 8 and its tag 9. The round-trip test compares
  // whole files, so a number out of that order would break it even though the references still
  // resolved.
  StreamBuilder b;
  b.Header().Mark("library").Library().Mark("root").PreferencesClass(1);
  b.Mark("cash").I32(7).Mark("current").String(3, "AK47").Mark("list1ref").Ref(4).Mark("list2ref").Ref(5);
  b.Mark("sound").U8(1).I32(2).U8(0).F32(30).F32(14);
  b.Mark("list1").ListClass(4).Mark("items1").Ref(6).Mark("size1").I32(1).I32(1);
  b.Mark("list2").WithId(5, 4).Mark("items2").Ref(7).I32(0).I32(0);
  // Capacity 4 is one reference plus a run of three empty slots. The corruption cases lean on
  // these figures: a count of 2 reaches an empty slot, a count of 5 passes the capacity, and a run
  // of 4 overruns the array.
  b.Mark("array6").Array(6, 4).Mark("slot0").Ref(8).Mark("filler").Nulls256(3);
  b.Mark("array7").Array(7, 0);
  b.Mark("weapon8").WeaponClass(8).Mark("tag").String(9, "AK47").I32(90).I32(30);
  b.Mark("end").End();
  return b;
}

// Overwrites one byte in place, so the length and every mark stay as they were. It takes an int so
// that values such as 0xFF can be passed without a cast.
void Put8(std::string& s, std::size_t at, int v) { s[at] = static_cast<char>(static_cast<uint8_t>(v)); }
// Stores the value low byte first, as the stream does: 99 becomes 63 00 00 00 and -3 becomes FD FF
// FF FF. The shift is made on the unsigned value, so negative numbers keep their two's complement
// bytes.
void Put32(std::string& s, std::size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
}

TEST(SaveStreamReader, ReadsThisWritersFileAndWritesItBackUnchanged) {
  const StreamBuilder b = Base();
  const PlayerPreferences r = DecodePlayerPreferences(b.bytes);
  EXPECT_EQ(r.cash, 7);
  EXPECT_EQ(r.currentWeapon, "AK47");
  EXPECT_TRUE(r.isSoundOn);
  EXPECT_EQ(r.currentScene, 2);
  EXPECT_FALSE(r.isAutoShoot);
  EXPECT_EQ(r.touchpadSensitivity, 30.0f);
  EXPECT_EQ(r.touchpadAimingSensitivity, 14.0f);
  // Asserted rather than expected, because the At(0) calls below need a first element.
  ASSERT_EQ(r.boughtWeapons.Count(), 1);
  EXPECT_EQ(r.boughtWeapons.Capacity(), 4);
  EXPECT_EQ(r.boughtWeapons.Version(), 1);
  EXPECT_EQ(r.boughtWeapons.At(0)->Tag, "AK47");
  EXPECT_EQ(r.boughtWeapons.At(0)->BulletsCount, 90);
  EXPECT_EQ(r.boughtWeapons.At(0)->BulletsInMagazine, 30);
  EXPECT_EQ(r.boughtWeaponssssssssssss.Count(), 0);
  EXPECT_EQ(EncodePlayerPreferences(r), b.bytes);
}

TEST(SaveStreamReader, KeepsStoredCapacitiesAndSharedObjects) {
  // Capacity 7 (a length the growth rule never makes), one record in two slots, an empty slot
  // between filled ones, a record in a slot after the count, and a second list with an empty
  // array of its own.
  StreamBuilder b;
  // With a null current weapon no text takes number 3, so the first list gets it and everything
  // after it moves down by one compared with Base().
  b.Header().Library().PreferencesClass(1).I32(0).Null().Ref(3).Ref(4).U8(1).I32(0).U8(0).F32(30).F32(14);
  b.ListClass(3).Ref(5).I32(2).I32(9);
  b.WithId(4, 3).Ref(6).I32(0).I32(0);
  // The slots add up to the declared seven: two references to 7, one null, one reference to 8 and
  // a run of three. Only the first two are counted by the list, so record 8 lies beyond the count
  // and must still survive the round trip.
  b.Array(5, 7).Ref(7).Ref(7).Null().Ref(8).Nulls256(3);
  b.Array(6, 0);
  b.WeaponClass(7).String(9, "A").I32(1).I32(2);
  b.WithId(8, 7).String(10, "Spare").I32(3).I32(4);
  b.End();
  PlayerPreferences r = DecodePlayerPreferences(b.bytes);
  EXPECT_EQ(r.boughtWeapons.Capacity(), 7);
  EXPECT_EQ(r.boughtWeapons.Count(), 2);
  EXPECT_EQ(r.boughtWeapons.Version(), 9);
  // Compares the pointers. A reader that built a new record for each reference would pass a
  // comparison of the fields, yet the writer would then store two records instead of one.
  EXPECT_EQ(r.boughtWeapons.At(0), r.boughtWeapons.At(1));  // one object, not two equal ones
  EXPECT_NE(r.boughtWeapons.Items(), r.boughtWeaponssssssssssss.Items());
  // Written back byte for byte: the interior empty slot, the record after the count, the run.
  EXPECT_EQ(EncodePlayerPreferences(r), b.bytes);

  // The stored array grows by the list's rule from its stored length.
  for (int i = 0; i < 5; ++i) r.boughtWeapons.Add(std::make_shared<WeaponInf>("N"));
  // Two stored elements and five added ones exactly fill the seven slots, so no growth happens
  // yet; the next Add doubles the array to 14.
  EXPECT_EQ(r.boughtWeapons.Count(), 7);
  EXPECT_EQ(r.boughtWeapons.Capacity(), 7);
  r.boughtWeapons.Add(std::make_shared<WeaponInf>("N"));
  EXPECT_EQ(r.boughtWeapons.Capacity(), 14);

  // A new record's two lists share a single empty array. Decoding has to keep that sharing, since
  // a separate array for each list would be written as an extra array record and change the bytes.
  const PlayerPreferences fresh = DecodePlayerPreferences(EncodePlayerPreferences(PlayerPreferences()));
  EXPECT_EQ(fresh.boughtWeapons.Items(), fresh.boughtWeaponssssssssssss.Items());
  EXPECT_EQ(EncodePlayerPreferences(fresh), EncodePlayerPreferences(PlayerPreferences()));
}

// Another writer of the format: the full library text in the library record and in the list
// class name, the current weapon's text shared with a record's Tag, and a Tag that refers
// forward to a text written later in the stream.
TEST(SaveStreamReader, AcceptsOtherWritersLibraryTextAndSharedTexts) {
  // The library text is part of the list's class name, so both strings are built from the same
  // value and have to agree.
  const std::string library = "Korvath.Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null";
  const std::string listClass = "System.Collections.Generic.List`1[[Korvath.WeaponInf, " + library + "]]";
  StreamBuilder b;
  b.Header().Library(2, library).PreferencesClass(1, listClass);
  b.I32(1500).String(3, "M4").Ref(4).Ref(5).U8(0).I32(1).U8(1).F32(12.5f).F32(7.25f);
  b.ListClass(4, listClass).Ref(6).I32(3).I32(4);
  b.WithId(5, 4).Ref(6 + 1).I32(0).I32(0);
  // Three references and a single null fill the four slots. The records they name come later in
  // the stream, so these references can only be resolved once those have been read.
  b.Array(6, 4).Ref(8).Ref(9).Ref(10).Null();
  b.Array(7, 0);
  b.WeaponClass(8).Ref(3).I32(60).I32(15);
  // Tag refers to text 11, which first appears inside the next record. Both records therefore end
  // up with "AK" while keeping their own bullet counts.
  b.WithId(9, 8).Ref(11).I32(5).I32(6);
  b.WithId(10, 8).String(11, "AK").I32(7).I32(8);
  b.End();
  const PlayerPreferences r = DecodePlayerPreferences(b.bytes);
  EXPECT_EQ(r.cash, 1500);
  EXPECT_EQ(r.currentWeapon, "M4");
  ASSERT_EQ(r.boughtWeapons.Count(), 3);
  EXPECT_EQ(r.boughtWeapons.At(0)->Tag, "M4");
  EXPECT_EQ(r.boughtWeapons.At(1)->Tag, "AK");
  EXPECT_EQ(r.boughtWeapons.At(1)->BulletsCount, 5);
  EXPECT_EQ(r.boughtWeapons.At(2)->Tag, "AK");
  EXPECT_EQ(r.touchpadAimingSensitivity, 7.25f);
  EXPECT_TRUE(r.isAutoShoot);
  // Written again by this writer, every text in place and the fixed library word.
  const PlayerPreferences again = DecodePlayerPreferences(EncodePlayerPreferences(r));
  // Only the values are compared after rewriting. The bytes differ from the input, because shared
  // texts and the full library name are not written back in that form.
  EXPECT_EQ(again.boughtWeapons.At(0)->Tag, "M4");
  EXPECT_EQ(again.boughtWeapons.At(2)->Tag, "AK");
}

// One kind of damage and the refusal it must cause. spoil edits a copy of the file, while offset
// works from the undamaged builder, so marks and searches still find their places after the edit.
// The functions are held as std::function because some of the lambdas capture values.
struct BadCase {
  const char* name;
  std::function<void(std::string&, const StreamBuilder&)> spoil;
  std::function<std::size_t(const StreamBuilder&)> offset;
  const char* message;
};

TEST(SaveStreamReader, RefusesDamagedFilesNamingTheOffset) {
  using S = std::string&;
  using B = const StreamBuilder&;
  // Offset of a mark moved by plus bytes. The sum is signed because plus may be negative: the
  // library number is the last four bytes before "cash", hence at("cash", -4).
  auto at = [](const char* mark, std::ptrdiff_t plus = 0) {
    return [=](B b) { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(b.At(mark)) + plus); };
  };
  // Offset relative to the first occurrence of a text in the clean file. With plus -1 it lands on
  // the length byte in front of a member name, which is where the reader reports a wrong name.
  auto find = [](std::string what, std::ptrdiff_t plus) {
    return [=](B b) { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(b.bytes.find(what)) + plus); };
  };
  // The last member name is 25 bytes long and is followed by one type byte for each of the nine
  // members. Adding 4 reaches the fifth member's type, isSoundOn, and adding 9 reaches the first
  // primitive type code, that of cash.
  const std::size_t typesAfterNames = std::string("touchpadAimingSensitivity").size();
  // The expected offset is where the reader notices the problem, not always the byte that was
  // changed: a count of 2 is written at "size1" but refused at "array6", whose slot 1 is empty. In
  // a reference the object number starts one byte in; in a text record the length starts five
  // bytes in. Setting that length byte to 0xFF makes the following 'A' (0x41) part of the length:
  // 127 + 65 x 128 = 8447 bytes. The null cases replace a five-byte reference with one byte, which
  // shifts only what comes after the reported offset.
  const BadCase cases[] = {
      {"not a stream", [](S s, B) { Put8(s, 0, 1); }, [](B) { return std::size_t{0}; }, "not the header"},
      {"version", [](S s, B) { Put32(s, 9, 2); }, [](B) { return std::size_t{9}; }, "version 2.0"},
      {"unknown record", [](S s, B b) { Put8(s, b.At("library"), 3); }, at("library"), "record type 3"},
      {"unknown end record", [](S s, B b) { Put8(s, b.At("end"), 99); }, at("end"), "record type 99"},
      {"root class", [](S s, B b) { Put8(s, b.At("root") + 6, 'k'); }, at("root", 5), "not a class"},
      {"root number", [](S s, B b) { Put32(s, b.At("root") + 1, 7); }, at("root"), "header names 1"},
      {"member name", [](S s, B b) { s[b.bytes.find("isSoundOn") + 8] = 'X'; }, find("isSoundOn", -1),
       "expected \"isSoundOn\""},
      {"primitive type", [=](S s, B b) { Put8(s, b.bytes.find("touchpadAimingSensitivity") + typesAfterNames + 9, 9); },
       find("touchpadAimingSensitivity", static_cast<std::ptrdiff_t>(typesAfterNames) + 9), "primitive type 9"},
      {"member type", [=](S s, B b) { Put8(s, b.bytes.find("touchpadAimingSensitivity") + typesAfterNames + 4, 7); },
       find("touchpadAimingSensitivity", static_cast<std::ptrdiff_t>(typesAfterNames) + 4), "member type 7"},
      {"undeclared library", [](S s, B b) { Put32(s, b.At("cash") - 4, 3); }, at("cash", -4), "library number 3"},
      {"text longer than the file", [](S s, B b) { Put8(s, b.At("current") + 5, 0xFF); }, at("current", 5),
       "bytes remain"},
      {"text not UTF-8", [](S s, B b) { Put8(s, b.At("tag") + 7, 0xC0); }, at("tag", 5), "not valid UTF-8"},
      {"bool", [](S s, B b) { Put8(s, b.At("sound"), 2); }, at("sound"), "a bool is 0 or 1"},
      {"missing object", [](S s, B b) { Put32(s, b.At("list1ref") + 1, 99); }, at("list1ref"), "does not hold"},
      {"text where a list belongs", [](S s, B b) { Put32(s, b.At("list1ref") + 1, 3); }, at("list1ref"),
       "which is a text, not a list"},
      {"same list twice", [](S s, B b) { Put32(s, b.At("list2ref") + 1, 4); }, at("list2ref"), "same list"},
      {"null list", [](S s, B b) { s.replace(b.At("list2ref"), 5, "\x0a"); }, at("list2ref"), "is null"},
      {"list holding itself", [](S s, B b) { Put32(s, b.At("items1") + 1, 4); }, at("items1"),
       "which is a list, not an array"},
      {"null items", [](S s, B b) { s.replace(b.At("items1"), 5, "\x0a"); }, at("items1"), "_items is null"},
      {"filled array in both lists", [](S s, B b) { Put32(s, b.At("items2") + 1, 6); }, at("items2"), "as well"},
      {"root in an array slot", [](S s, B b) { Put32(s, b.At("slot0") + 1, 1); }, at("slot0"),
       "which is a PlayerPreferences record, not a WeaponInf record"},
      {"unknown metadata", [](S s, B b) { Put32(s, b.At("list2") + 5, 99); }, at("list2", 5), "metadata number 99"},
      {"number used twice", [](S s, B b) { Put32(s, b.At("array7") + 1, 6); }, at("array7"), "used twice"},
      {"negative number", [](S s, B b) { Put32(s, b.At("array7") + 1, -3); }, at("array7", 1), "must be positive"},
      {"count beyond capacity", [](S s, B b) { Put32(s, b.At("size1"), 5); }, at("size1"), "_size is 5"},
      {"negative count", [](S s, B b) { Put32(s, b.At("size1"), -1); }, at("size1"), "_size is -1"},
      {"empty slot counted", [](S s, B b) { Put32(s, b.At("size1"), 2); }, at("array6"), "[1] is empty"},
      {"array shape", [](S s, B b) { Put8(s, b.At("array6") + 5, 2); }, at("array6", 5), "single-dimension"},
      {"huge array", [](S s, B b) { Put32(s, b.At("array6") + 10, 0x7FFFFFFF); }, at("array6", 10), "outside 0.."},
      {"run past the end", [](S s, B b) { Put8(s, b.At("filler") + 1, 4); }, at("filler"), "run of 4"},
      {"empty run of 0", [](S s, B b) { Put8(s, b.At("filler") + 1, 0); }, at("filler"), "run of 0"},
      {"bytes after the end", [](S s, B) { s.push_back('\0'); }, at("end", 1), "follow the end record"},
      {"oversized", [](S s, B) { s.resize(kMaxSaveBytes + 1); }, [](B) { return std::size_t{0}; }, "at most"},
  };
  // A case that decodes by mistake is recorded with ADD_FAILURE, which doesn't stop the loop, so
  // the remaining cases still run. An exception of another type isn't caught here and fails the
  // test.
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const StreamBuilder b = Base();
    std::string bytes = b.bytes;
    c.spoil(bytes, b);
    try {
      DecodePlayerPreferences(bytes);
      ADD_FAILURE() << "decoded";
    } catch (const SaveFormatError& e) {
      EXPECT_EQ(e.offset(), c.offset(b)) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // rfind with position 0 can only match at the start, so this checks that the message begins
      // with the same offset that offset() returns.
      EXPECT_EQ(std::string(e.what()).rfind("at byte " + std::to_string(e.offset()) + ": ", 0), 0u) << e.what();
    }
  }
}

TEST(SaveStreamReader, RefusesEveryTruncation) {
  const std::string full = Base().bytes;
  // Runs from the empty input up to one byte short of the whole file, so even losing the end
  // record alone must be refused.
  for (std::size_t n = 0; n < full.size(); ++n) {
    try {
      DecodePlayerPreferences(std::string_view(full).substr(0, n));
      ADD_FAILURE() << "a prefix of " << n << " bytes decoded";
    } catch (const SaveFormatError& e) {
      // The offset may equal n, the position just past the last byte, when the data stops where
      // the next field should begin.
      EXPECT_LE(e.offset(), n) << e.what();
    }
  }
}

// Any single damaged byte either still decodes into a record that writes and reads back, or is
// refused with a SaveFormatError; nothing else escapes.
TEST(SaveStreamReader, SingleByteDamageIsDecodedOrRefusedCleanly) {
  const std::string full = Base().bytes;
  int refused = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    // The values cover zero, one, the largest byte without the high bit, the high bit alone, all
    // bits, and the original with its lowest bit flipped. Some may equal the original byte and
    // leave the file intact, which then simply decodes.
    for (int v : {0x00, 0x01, 0x7F, 0x80, 0xFF, static_cast<uint8_t>(full[i]) ^ 0x01}) {
      std::string bytes = full;
      Put8(bytes, i, v);
      try {
        const std::string again = EncodePlayerPreferences(DecodePlayerPreferences(bytes));
        // Compared with the rewritten file, not the damaged one: an accepted change may be
        // something this writer stores differently, but its own output has to come back unchanged.
        EXPECT_EQ(EncodePlayerPreferences(DecodePlayerPreferences(again)), again);
      } catch (const SaveFormatError&) {
        ++refused;
      }
    }
  }
  // Guards against the loop passing because the reader accepts everything.
  EXPECT_GT(refused, 0);
}

TEST(SaveStreamReader, CommittedFuzzSeedsDecode) {
  const std::filesystem::path dir = std::filesystem::path(KORVATH_SOURCE_DIR) / "fuzz/corpus/save_reader_fuzz";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = engine::ReadFile(entry.path());
    EXPECT_NO_THROW(DecodePlayerPreferences(bytes));
    ++seeds;
  }
  // Without a minimum, an empty corpus directory would let the test pass without decoding
  // anything.
  EXPECT_GE(seeds, 3);
}

}  // namespace
}  // namespace Korvath
