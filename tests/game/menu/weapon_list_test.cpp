// The list of weapon records and the record's equality: the rules the save file stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/menu/weapon_list.h"

namespace Korvath {
namespace {

std::shared_ptr<WeaponInf> Weapon(const std::string& tag) { return std::make_shared<WeaponInf>(tag); }

std::vector<std::string> Tags(const WeaponList& list) {
  std::vector<std::string> tags;
  for (const auto& w : list) tags.push_back(w->Tag.value_or("<none>"));
  return tags;
}

// Equality rests on the tag alone: it is case-sensitive, and an absent tag differs from an empty
// one. Equal records must hash alike, or the unordered set below would keep both.
TEST(WeaponInf, NewRecordDefaultsEqualityAndHash) {
  const WeaponInf fresh;
  EXPECT_FALSE(fresh.Tag.has_value());
  EXPECT_EQ(fresh.BulletsCount, 60);
  EXPECT_EQ(fresh.BulletsInMagazine, 15);

  struct Case {
    std::optional<std::string> a, b;
    bool equal;
  };
  const Case cases[] = {
      {"AK47", "AK47", true}, {"AK47", "ak47", false}, {"AK47", "AK4", false},
      {"", "", true},         {std::nullopt, std::nullopt, true}, {std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    const WeaponInf a(c.a, 1, 2), b(c.b, 3, 4);  // ammunition never takes part
    EXPECT_EQ(a == b, c.equal) << c.a.value_or("<none>") << " vs " << c.b.value_or("<none>");
    if (c.equal) {
      EXPECT_EQ(std::hash<WeaponInf>()(a), std::hash<WeaponInf>()(b));
    }
  }
  // The hash is the tag's length in UTF-16 units, so "M4A1" gives 4 and different tags of one
  // length collide.
  EXPECT_EQ(std::hash<WeaponInf>()(WeaponInf("M4A1")), 4u);
  EXPECT_EQ(std::hash<WeaponInf>()(WeaponInf("枪")), 1u);      // one character, three UTF-8 bytes
  EXPECT_EQ(std::hash<WeaponInf>()(WeaponInf("A\U0001F52B")), 3u);  // a character outside the basic plane counts 2
  EXPECT_EQ(std::hash<WeaponInf>()(WeaponInf()), 0u);
  std::unordered_set<WeaponInf> set{WeaponInf("A", 1, 1), WeaponInf("A", 2, 2), WeaponInf("B")};
  EXPECT_EQ(set.size(), 2u);
}

TEST(WeaponList, NewListsShareOneEmptyArray) {
  WeaponList a, b;
  EXPECT_EQ(a.Capacity(), 0);
  EXPECT_EQ(a.Items(), b.Items());
  EXPECT_EQ(a.Items(), WeaponList::SharedEmptyArray());
  // The first append must give the list an array of its own; writing into the shared one would
  // show the record to every empty list.
  a.Add(Weapon("X"));
  EXPECT_NE(a.Items(), b.Items());
  EXPECT_EQ(b.Items(), WeaponList::SharedEmptyArray());
  EXPECT_TRUE(WeaponList::SharedEmptyArray()->empty());
}

TEST(WeaponList, CapacityGrowsByTheRule) {
  // Capacity after each append, for counts 1..17.
  const int expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
  WeaponList list;
  // Capacity goes from 0 to 4 and then doubles when full: the appends at i = 4, 8 and 16 raise it
  // to 8, 16 and 32.
  for (int i = 0; i < 17; ++i) {
    const auto before = list.Items();
    list.Add(Weapon("W" + std::to_string(i)));
    EXPECT_EQ(list.Capacity(), expected[i]) << "count " << i + 1;
    EXPECT_EQ(list.Count(), i + 1);
    EXPECT_EQ(list.Version(), i + 1);
    // A new array only when the old one was full; the records move over in order.
    EXPECT_EQ(list.Items() != before, i == 0 || i == 4 || i == 8 || i == 16) << "count " << i + 1;
  }
  EXPECT_EQ(Tags(list).front(), "W0");
  EXPECT_EQ(Tags(list).back(), "W16");
}

TEST(WeaponList, RemovalShiftsClearsAndNeverShrinks) {
  WeaponList list;
  for (const char* t : {"A", "B", "C", "D", "E"}) list.Add(Weapon(t));
  // Kept from before the removals, so that the slots beyond the count can still be inspected and
  // the array's identity compared.
  const auto array = list.Items();
  list.RemoveAt(1);
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"A", "C", "D", "E"}));
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_EQ(list.Items(), array);
  EXPECT_EQ((*array)[4], nullptr);  // the freed slot at the end is cleared
  // Five appends and one removal make 6; the four removals below bring it to 10.
  EXPECT_EQ(list.Version(), 6);
  while (list.Count() > 0) list.RemoveAt(list.Count() - 1);
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_EQ(list.Version(), 10);
  for (const auto& slot : *array) EXPECT_EQ(slot, nullptr);
  // The bound is the count, not the capacity: slot 0 exists, but the list is empty. Neither
  // rejected call may raise the version.
  EXPECT_THROW(list.RemoveAt(0), std::out_of_range);
  EXPECT_THROW(list.Add(nullptr), std::invalid_argument);
  EXPECT_EQ(list.Version(), 10);
}

TEST(WeaponList, FindAndIndexOfTakeTheFirstMatch) {
  WeaponList list;
  auto first = std::make_shared<WeaponInf>("AK", 1, 1);
  auto second = std::make_shared<WeaponInf>("AK", 2, 2);
  list.Add(Weapon("M4"));
  list.Add(first);
  list.Add(second);
  EXPECT_EQ(list.Find("AK"), first);
  EXPECT_EQ(list.Find("ak"), nullptr);
  EXPECT_EQ(list.Find(std::nullopt), nullptr);
  // IndexOf compares by record equality, so the second "AK" finds the first one at index 1, not
  // itself at 2.
  EXPECT_EQ(list.IndexOf(*second), 1);
}

TEST(WeaponList, CopiesDoNotWriteIntoEachOthersArray) {
  WeaponList a;
  a.Add(Weapon("A"));
  WeaponList b = a;
  // The capacity is 4, so a shared array would have room for "B" and the append would write into
  // it. The removal from the other list would then clear or shift records that this one still
  // counts.
  b.Add(Weapon("B"));
  a.RemoveAt(0);
  EXPECT_EQ(Tags(a), std::vector<std::string>{});
  EXPECT_EQ(Tags(b), (std::vector<std::string>{"A", "B"}));
  // The copy takes over version 1 and its own append makes 2; the removal from the source does not
  // count here.
  EXPECT_EQ(b.Version(), 2);
  WeaponList moved = std::move(b);
  EXPECT_EQ(moved.Count(), 2);
  EXPECT_EQ(b.Count(), 0);  // NOLINT(bugprone-use-after-move): the moved-from list is defined
  EXPECT_EQ(b.Items(), WeaponList::SharedEmptyArray());
}

}  // namespace
}  // namespace Korvath
