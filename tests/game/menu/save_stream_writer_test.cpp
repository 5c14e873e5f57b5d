// The writer against the stream layout: record order, object numbering, fillers, sharing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/menu/save_stream.h"
#include "tests/game/menu/stream_builder.h"

namespace Korvath {
namespace {

using save_test::StreamBuilder;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

std::shared_ptr<WeaponInf> Weapon(const std::string& tag, int32_t count, int32_t inMagazine) {
  return std::make_shared<WeaponInf>(tag, count, inMagazine);
}

TEST(SaveStreamWriter, NewRecordIsTheDocumentedSequence) {
  StreamBuilder b;
  b.Header().Library().PreferencesClass(1);
  b.I32(0).Null().Ref(3).Ref(4).U8(1).I32(0).U8(0).F32(30).F32(14);
  b.ListClass(3).Ref(5).I32(0).I32(0);
  b.WithId(4, 3).Ref(5).I32(0).I32(0);  // the shared empty array: no second array record
  b.Array(5, 0);
  b.End();
  EXPECT_EQ(Hex(EncodePlayerPreferences(PlayerPreferences())), Hex(b.bytes));
}

// Five weapons: an array of 8 with five references and one run of three empty slots. A current
// weapon is a text met before the lists, so it takes number 3 and moves everything after it by one.
TEST(SaveStreamWriter, FiveWeaponsAndTheNumberingWithAndWithoutACurrentWeapon) {
  for (bool withCurrent : {false, true}) {
    SCOPED_TRACE(withCurrent ? "current weapon set" : "no current weapon");
    PlayerPreferences r;
    r.cash = -250;
    if (withCurrent) r.currentWeapon = "W2";
    r.isSoundOn = false;
    r.currentScene = 3;
    r.isAutoShoot = true;
    r.touchpadSensitivity = 0.1f;
    r.touchpadAimingSensitivity = -0.0f;
    for (int i = 0; i < 5; ++i) r.boughtWeapons.Add(Weapon("W" + std::to_string(i), 100 + i, i));

    const int s = withCurrent ? 1 : 0;
    StreamBuilder b;
    b.Header().Library().PreferencesClass(1).I32(-250);
    if (withCurrent) b.String(3, "W2"); else b.Null();
    b.Ref(3 + s).Ref(4 + s).U8(0).I32(3).U8(1).F32(0.1f).F32(-0.0f);
    b.ListClass(3 + s).Ref(5 + s).I32(5).I32(5);
    b.WithId(4 + s, 3 + s).Ref(6 + s).I32(0).I32(0);
    b.Array(5 + s, 8);
    for (int i = 0; i < 5; ++i) b.Ref(7 + s + i);
    b.Nulls256(3);
    b.Array(6 + s, 0);
    b.WeaponClass(7 + s).String(12 + s, "W0").I32(100).I32(0);
    for (int i = 1; i < 5; ++i) b.WithId(7 + s + i, 7 + s).String(12 + s + i, "W" + std::to_string(i)).I32(100 + i).I32(i);
    b.End();
    EXPECT_EQ(Hex(EncodePlayerPreferences(r)), Hex(b.bytes));
  }
}

// The spare capacity at the end of the array is one filler whose form depends on its length.
TEST(SaveStreamWriter, EmptySlotRunsUseTheirFiller) {
  struct Case {
    int added;
    int removed;
    int capacity;
    std::vector<int> filler;  // bytes after the last reference
  };
  const Case cases[] = {
      {4, 0, 4, {}},
      {3, 0, 4, {10}},
      {2, 0, 4, {10, 10}},
      {5, 0, 8, {13, 3}},
      {17, 0, 32, {13, 15}},
      {256, 255, 256, {13, 255}},
      {256, 256, 256, {14, 0, 1, 0, 0}},
      {257, 0, 512, {13, 255}},
      {300, 299, 512, {14, 255, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("added " + std::to_string(c.added) + ", removed " + std::to_string(c.removed));
    PlayerPreferences r;
    for (int i = 0; i < c.added; ++i) r.boughtWeapons.Add(Weapon("T" + std::to_string(i), i, 1));
    for (int i = 0; i < c.removed; ++i) r.boughtWeapons.RemoveAt(0);
    const int live = c.added - c.removed;

    StreamBuilder b;
    b.Header().Library().PreferencesClass(1).I32(0).Null().Ref(3).Ref(4).U8(1).I32(0).U8(0).F32(30).F32(14);
    b.ListClass(3).Ref(5).I32(live).I32(c.added + c.removed);
    b.WithId(4, 3).Ref(6).I32(0).I32(0);
    b.Array(5, c.capacity);
    for (int i = 0; i < live; ++i) b.Ref(7 + i);
    for (int v : c.filler) b.U8(v);
    b.Array(6, 0);
    for (int i = 0; i < live; ++i) {
      const int id = 7 + i;
      const int tagId = 7 + live + i;
      const int n = c.removed + i;  // the records that are left are the later ones
      if (i == 0) b.WeaponClass(id); else b.WithId(id, 7);
      b.String(tagId, "T" + std::to_string(n)).I32(n).I32(1);
    }
    b.End();
    EXPECT_EQ(Hex(EncodePlayerPreferences(r)), Hex(b.bytes));
  }
}

// One record object in two slots is written once; the second slot refers to it. Each list with
// its own array gets its own array record, and records are numbered in the order the arrays
// are written.
TEST(SaveStreamWriter, SharedRecordsAndASecondFilledList) {
  PlayerPreferences r;
  auto same = Weapon("Same", 1, 2);
  r.boughtWeapons.Add(same);
  r.boughtWeapons.Add(same);
  r.boughtWeaponssssssssssss.Add(Weapon("Other", 3, 4));

  StreamBuilder b;
  b.Header().Library().PreferencesClass(1).I32(0).Null().Ref(3).Ref(4).U8(1).I32(0).U8(0).F32(30).F32(14);
  b.ListClass(3).Ref(5).I32(2).I32(2);
  b.WithId(4, 3).Ref(6).I32(1).I32(1);
  b.Array(5, 4).Ref(7).Ref(7).Null().Null();
  b.Array(6, 4).Ref(8).Nulls256(3);
  b.WeaponClass(7).String(9, "Same").I32(1).I32(2);
  b.WithId(8, 7).String(10, "Other").I32(3).I32(4);
  b.End();
  EXPECT_EQ(Hex(EncodePlayerPreferences(r)), Hex(b.bytes));
}

TEST(SaveStreamWriter, TextsAreLengthPrefixedUtf8WithMultiByteLengths) {
  PlayerPreferences r;
  r.currentWeapon = std::string(200, 'x') + "枪";  // 203 bytes: the count takes two bytes
  r.boughtWeapons.Add(std::make_shared<WeaponInf>());  // a record without a tag
  StreamBuilder b;
  b.Header().Library().PreferencesClass(1).I32(0).Mark("text").String(3, *r.currentWeapon);
  b.Ref(4).Ref(5).U8(1).I32(0).U8(0).F32(30).F32(14);
  b.ListClass(4).Ref(6).I32(1).I32(1);
  b.WithId(5, 4).Ref(7).I32(0).I32(0);
  b.Array(6, 4).Ref(8).Nulls256(3);
  b.Array(7, 0);
  b.WeaponClass(8).Null().I32(60).I32(15);
  b.End();
  EXPECT_EQ(static_cast<unsigned char>(b.bytes[b.At("text") + 5]), 0xCB);  // 203 = 0x4B | 0x80, then 1
  EXPECT_EQ(static_cast<unsigned char>(b.bytes[b.At("text") + 6]), 0x01);
  EXPECT_EQ(Hex(EncodePlayerPreferences(r)), Hex(b.bytes));
}

}  // namespace
}  // namespace Korvath
