// Array preferences: the stored texts in both cultures and what reading them back gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/culture.h"
#include "engine/platform/prefs.h"
#include "game/menu/mirel_playerprefs.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

using Strings = std::vector<std::string>;

// Checks arrays kept as one text in a single preference entry, with the elements joined by "|" or,
// for texts, by a line break or a chosen separator. Setters format numbers in the culture current
// at the write and getters parse them in the culture current at the read, so the tests switch
// culture between the two. Texts that a setter would not produce are put straight into the store
// through Prefs.
class MirelPlayerprefsTest : public korvath_test::GameSceneTest {
 protected:
  // The fallback "<absent>" tells a missing entry from one that holds an empty text.
  static std::string Stored(const std::string& key) { return engine::Prefs().GetString(key, "<absent>"); }
};

TEST_F(MirelPlayerprefsTest, StoredTextsInBothCultures) {
  struct Case {
    const char* culture;
    std::vector<float> floats;
    const char* text;
  };
  // Floats are written with up to seven significant digits, so 3.14159265 becomes 3.141593, and
  // very large or small ones take the exponent form. Only the decimal sign differs between the two
  // cultures.
  const Case cases[] = {
      {"en-US", {1.2f, 100, 53.5f, 0.01f, 22}, "1.2|100|53.5|0.01|22"},
      {"de-DE", {1.2f, 100, 53.5f, 0.01f, 22}, "1,2|100|53,5|0,01|22"},
      {"en-US", {3.14159265f}, "3.141593"},
      {"de-DE", {3.14159265f}, "3,141593"},
      {"en-US", {-2.25f, 0, 1e8f, 1.5e-5f}, "-2.25|0|1E+08|1.5E-05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.culture) + " " + c.text);
    ASSERT_TRUE(engine::SetCurrentCulture(c.culture));
    ASSERT_TRUE(MirelPlayerprefs::SetFloatArray("f", c.floats));
    EXPECT_EQ(Stored("f"), c.text);
    const std::vector<float> back = MirelPlayerprefs::GetFloatArray("f");
    ASSERT_EQ(back.size(), c.floats.size());
    // The tolerance is relative because the text keeps seven digits: 3.141593 is about 0.00000035
    // off, within the 0.0000031 allowed. For the element 0 the tolerance is 0, so it must come
    // back exactly.
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], c.floats[i], std::abs(c.floats[i]) * 1e-6f);
  }
  // German stays set for the rest of the test: flags and whole numbers look the same in it, and
  // only 0.5 is written with a comma.
  engine::SetCurrentCulture("de-DE");
  ASSERT_TRUE(MirelPlayerprefs::SetBoolArray("b", {true, false}));
  EXPECT_EQ(Stored("b"), "True|False");
  ASSERT_TRUE(MirelPlayerprefs::SetIntArray("i", {5, -12, 0, 2147483647}));
  EXPECT_EQ(Stored("i"), "5|-12|0|2147483647");
  ASSERT_TRUE(MirelPlayerprefs::SetVector3("v", {3, 3, 3}));
  EXPECT_EQ(Stored("v"), "3|3|3");
  ASSERT_TRUE(MirelPlayerprefs::SetVector3("v", {0.5f, -1, 2}));
  EXPECT_EQ(Stored("v"), "0,5|-1|2");
  EXPECT_EQ(MirelPlayerprefs::GetVector3("v"), engine::Vec3(0.5f, -1, 2));
}

TEST_F(MirelPlayerprefsTest, ATextWrittenInTheOtherCultureIsAFormatError) {
  ASSERT_TRUE(MirelPlayerprefs::SetFloatArray("f", {1.5f, 2}));
  // The stored text has a point, which German does not take as the decimal sign. The read has to
  // fail rather than drop the point and give 15.
  engine::SetCurrentCulture("de-DE");
  EXPECT_THROW(MirelPlayerprefs::GetFloatArray("f"), ArrayFormatError);
  ASSERT_TRUE(MirelPlayerprefs::SetFloatArray("f", {1.5f, 2}));
  engine::SetCurrentCulture("en-US");
  EXPECT_THROW(MirelPlayerprefs::GetFloatArray("f"), ArrayFormatError);
}

TEST_F(MirelPlayerprefsTest, PiecesThatDoNotParseFailTheWholeRead) {
  // `read` is passed as a callable so that the exception is thrown inside the macro that watches
  // for it.
  auto Expect = [](bool parses, auto read) {
    if (parses) {
      EXPECT_NO_THROW(read());
    } else {
      EXPECT_THROW(read(), ArrayFormatError);
    }
  };
  struct Case {
    const char* text;
    bool floatsOk, intsOk, boolsOk;
  };
  // The flags stand for the float, integer and boolean reads, in that order. 2147483648 is one
  // more than an int32_t holds, so only the float read takes it, while -2147483648 is the smallest
  // one and still fits. The boolean read accepts blanks around a piece and other letter case.
  const Case cases[] = {
      {"", false, false, false},             // one empty piece
      {"1||2", false, false, false},         // the middle piece is empty
      {" 7 |+3|-0", true, true, false},      // blanks and signs
      {"true| FALSE |True", false, false, true},
      {"1.5", true, false, false},
      {"2147483648", true, false, false},    // above the 32-bit range
      {"-2147483648", true, true, false},
      {"12abc", false, false, false},
      {"1,000", false, false, false},        // no group separators
      {"hello", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    engine::Prefs().SetString("k", c.text);
    Expect(c.floatsOk, [] { MirelPlayerprefs::GetFloatArray("k"); });
    Expect(c.intsOk, [] { MirelPlayerprefs::GetIntArray("k"); });
    Expect(c.boolsOk, [] { MirelPlayerprefs::GetBoolArray("k"); });
  }
  engine::Prefs().SetString("k", " 7 |+3|-0");
  // Blanks and the plus sign are dropped, and -0 is plain 0 as an integer.
  EXPECT_EQ(MirelPlayerprefs::GetIntArray("k"), (std::vector<int32_t>{7, 3, 0}));
  engine::Prefs().SetString("k", "true| FALSE |True");
  EXPECT_EQ(MirelPlayerprefs::GetBoolArray("k"), (std::vector<bool>{true, false, true}));
  engine::Prefs().SetString("k", "1|x|3");
  // Caught by hand because the message is checked too: it must name the class, the key and the
  // element.
  try {
    MirelPlayerprefs::GetIntArray("k");
    ADD_FAILURE() << "parsed";
  } catch (const ArrayFormatError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("MirelPlayerprefs"), std::string::npos) << what;
    EXPECT_NE(what.find("\"k\""), std::string::npos) << what;
    // Elements are counted from 0, so the "x" in "1|x|3" is element 1.
    EXPECT_NE(what.find("element 1"), std::string::npos) << what;
  }
}

TEST_F(MirelPlayerprefsTest, EmptyArraysAreNeverStored) {
  // An empty array has no text of its own: joined it would be "", which reads as one empty piece.
  // The setter therefore returns false and writes nothing.
  EXPECT_FALSE(MirelPlayerprefs::SetIntArray("k", {}));
  EXPECT_FALSE(engine::Prefs().HasKey("k"));
  EXPECT_TRUE(MirelPlayerprefs::GetIntArray("k").empty());
  ASSERT_TRUE(MirelPlayerprefs::SetIntArray("k", {4, 5}));
  // A refused write does not clear the key either; the 4 and 5 stored before are still there at
  // the end.
  EXPECT_FALSE(MirelPlayerprefs::SetIntArray("k", {}));
  EXPECT_FALSE(MirelPlayerprefs::SetFloatArray("k", {}));
  EXPECT_FALSE(MirelPlayerprefs::SetBoolArray("k", {}));
  EXPECT_FALSE(MirelPlayerprefs::SetStringArray("k", Strings{}));
  EXPECT_EQ(MirelPlayerprefs::GetIntArray("k"), (std::vector<int32_t>{4, 5}));
}

TEST_F(MirelPlayerprefsTest, AbsentKeysGiveEmptyArraysOrUnstoredDefaults) {
  EXPECT_TRUE(MirelPlayerprefs::GetFloatArray("none").empty());
  EXPECT_TRUE(MirelPlayerprefs::GetBoolArray("none").empty());
  EXPECT_TRUE(MirelPlayerprefs::GetStringArray("none").empty());
  // With a default and a size, an absent key gives that many copies of the default; size 0 gives
  // an empty array.
  EXPECT_EQ(MirelPlayerprefs::GetBoolArray("none", true, 3), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(MirelPlayerprefs::GetFloatArray("none", 2.5f, 2), (std::vector<float>{2.5f, 2.5f}));
  EXPECT_EQ(MirelPlayerprefs::GetIntArray("none", -1, 0), std::vector<int32_t>{});
  EXPECT_EQ(MirelPlayerprefs::GetStringArray("none", "x", 2), (Strings{"x", "x"}));
  // In this overload the separator comes before the default value and the size.
  EXPECT_EQ(MirelPlayerprefs::GetStringArray("none", ',', "y", 1), (Strings{"y"}));
  EXPECT_FALSE(engine::Prefs().HasKey("none"));  // defaults are not stored
  // A negative size is refused only when the default array is really needed, that is, when the key
  // is absent.
  EXPECT_THROW(MirelPlayerprefs::GetIntArray("none", 0, -1), std::invalid_argument);
  EXPECT_THROW(MirelPlayerprefs::GetStringArray("none", "x", -1), std::invalid_argument);

  // A present key ignores the defaults, even a negative size.
  ASSERT_TRUE(MirelPlayerprefs::SetBoolArray("b", {false}));
  EXPECT_EQ(MirelPlayerprefs::GetBoolArray("b", true, -1), std::vector<bool>{false});
}

TEST_F(MirelPlayerprefsTest, VectorsNeedThreeElements) {
  struct Case {
    const char* text;
    engine::Vec3 expected;
  };
  // Fewer than three elements give the zero vector, without an error; elements after the third are
  // ignored.
  const Case cases[] = {
      {"1|2", {0, 0, 0}},
      {"1|2|3|4", {1, 2, 3}},
      {"1.5|-2|3", {1.5f, -2, 3}},
  };
  for (const Case& c : cases) {
    engine::Prefs().SetString("v", c.text);
    EXPECT_EQ(MirelPlayerprefs::GetVector3("v"), c.expected) << c.text;
  }
  EXPECT_EQ(MirelPlayerprefs::GetVector3("absent"), engine::Vec3(0, 0, 0));
  // Three elements, but the last does not parse: this is an error and not the zero vector.
  engine::Prefs().SetString("v", "1|2|x");
  EXPECT_THROW(MirelPlayerprefs::GetVector3("v"), ArrayFormatError);
}

TEST_F(MirelPlayerprefsTest, TextArraysSplitAtEverySeparator) {
  ASSERT_TRUE(MirelPlayerprefs::SetStringArray("s", Strings{"a", "b c", ""}));
  // The text ends in a separator because the last element is empty; splitting there gives the
  // third element back.
  EXPECT_EQ(Stored("s"), "a\nb c\n");
  EXPECT_EQ(MirelPlayerprefs::GetStringArray("s"), (Strings{"a", "b c", ""}));
  // Elements are not escaped: one that holds the separator comes back as two.
  ASSERT_TRUE(MirelPlayerprefs::SetStringArray("s", ';', Strings{"x;y", "z"}));
  EXPECT_EQ(MirelPlayerprefs::GetStringArray("s", ';'), (Strings{"x", "y", "z"}));
  // The separator is not stored with the text. Read with the default line break, the same entry is
  // one element, so writer and reader must agree on it.
  EXPECT_EQ(MirelPlayerprefs::GetStringArray("s"), (Strings{"x;y;z"}));
  engine::Prefs().SetString("e", "");
  // A present but empty text is one empty element, unlike an absent key, which gives none. The
  // default and size in the next check are not used for the same reason.
  EXPECT_EQ(MirelPlayerprefs::GetStringArray("e"), (Strings{""}));
  EXPECT_EQ(MirelPlayerprefs::GetStringArray("e", ',', "d", 3), (Strings{""}));
  EXPECT_THROW(MirelPlayerprefs::GetFloatArray("e"), ArrayFormatError);
}

}  // namespace
}  // namespace Korvath
