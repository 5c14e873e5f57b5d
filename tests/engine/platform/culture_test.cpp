/*
 * Checks how a culture writes and reads numbers, writes long dates, and is chosen by name or from
 * the environment, with en-US and de-DE side by side. One table of floats feeds two parameterized
 * tests, the first for the exact text and the second for the way back; the other tests mostly loop
 * over small tables of their own. The current culture and the frozen date outlive a single call,
 * so the tests that change them finish by setting en-US or clearing the date.
 */
#include "engine/platform/culture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/platform/log.h"
#include "tests/engine/platform/platform_test_support.h"

namespace engine {
namespace {

using namespace std::chrono;
using platform_test::ScopedEnv;

// Dereferences the result of the lookup directly, so both names have to be known;
// FindsKnownCulturesOnly checks the pointers themselves.
const Culture& En() { return *FindCulture("en-US"); }
const Culture& De() { return *FindCulture("de-DE"); }

// Compares bits because == takes 0 and -0 as equal, and the sign of zero is one of the things a
// text can lose.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Float text ----

struct FloatCase {
  float value;
  const char* en;
  const char* de;
  bool exact;  // the text reads back as the very same float
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FloatCase. Without it a failing row would be shown as raw bytes instead of its English text.
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.en; }

class FloatTextTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatTextTest, WritesGeneralFormatWithSevenDigits) {
  const FloatCase& c = GetParam();
  EXPECT_EQ(En().FloatText(c.value), c.en);
  EXPECT_EQ(De().FloatText(c.value), c.de);
}

TEST_P(FloatTextTest, ParseReadsBackWhatWasWritten) {
  const FloatCase& c = GetParam();
  for (const Culture* culture : {&En(), &De()}) {
    SCOPED_TRACE(culture->Name());
    const std::string text = culture->FloatText(c.value);
    // A start value whose text is not in the table, so a parse that reports success without
    // writing its output fails the comparison below.
    float parsed = 12345.0f;
    ASSERT_TRUE(culture->ParseFloat(text, parsed)) << text;
    // NaN gets its own check, as its sign and payload bits need not survive the text.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(parsed));
      continue;
    }
    // Writing the parsed value again gives the same text; where the text holds every digit of the
    // value, the float itself comes back.
    EXPECT_EQ(culture->FloatText(parsed), text);
    // Seven digits do not identify every float: 12345678 is written as 1.234568E+07 and reads back
    // as 12345680. Negative zero is written as 0 and comes back without its sign. Such rows have
    // exact set to false and need to match in text alone.
    if (c.exact) {
      EXPECT_TRUE(SameBits(parsed, c.value)) << text << " read back as " << parsed;
    }
  }
}

// Each row runs through both tests above. The literals are rounded to float before they are
// written, which can decide the digits: near 1E+08 floats lie 8 apart, so 99999995.0f is stored as
// 99999992 and gives 9.999999E+07, not 1E+08.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatTextTest,
    ::testing::Values(
        FloatCase{1.5f, "1.5", "1,5", true}, FloatCase{0.1f, "0.1", "0,1", true},
        FloatCase{-2.25f, "-2.25", "-2,25", true}, FloatCase{0.0f, "0", "0", true},
        FloatCase{-0.0f, "0", "0", false}, FloatCase{100.0f, "100", "100", true},
        FloatCase{123.456f, "123.456", "123,456", true},
        // Seven digits stay in fixed notation; an eighth digit switches to scientific.
        FloatCase{1234567.0f, "1234567", "1234567", true}, FloatCase{9999999.0f, "9999999", "9999999", true},
        FloatCase{10000000.0f, "1E+07", "1E+07", true}, FloatCase{100000000.0f, "1E+08", "1E+08", true},
        FloatCase{12345678.0f, "1.234568E+07", "1,234568E+07", false},
        FloatCase{99999995.0f, "9.999999E+07", "9,999999E+07", false},
        FloatCase{-12345678.0f, "-1.234568E+07", "-1,234568E+07", false},
        // Small numbers: fixed down to an exponent of -5 exclusive.
        FloatCase{0.0001f, "0.0001", "0,0001", true}, FloatCase{0.000123456f, "0.000123456", "0,000123456", true},
        FloatCase{0.00001f, "1E-05", "1E-05", true}, FloatCase{-0.0000123f, "-1.23E-05", "-1,23E-05", true},
        // Rounding to seven digits can carry into a new leading digit, which decides the notation.
        FloatCase{9.9999997e-5f, "0.0001", "0,0001", false},
        FloatCase{3.14159265f, "3.141593", "3,141593", false},
        // An exact tie at the eighth digit rounds away from zero, whatever the parity of the seventh.
        FloatCase{779929.25f, "779929.3", "779929,3", false}, FloatCase{-779929.25f, "-779929.3", "-779929,3", false},
        FloatCase{12345.125f, "12345.13", "12345,13", false}, FloatCase{8388606.5f, "8388607", "8388607", false},
        FloatCase{779929.1875f, "779929.2", "779929,2", false},  // the float just below the tie
        FloatCase{FLT_MAX, "3.402823E+38", "3,402823E+38", false},
        FloatCase{std::numeric_limits<float>::denorm_min(), "1.401298E-45", "1,401298E-45", false},
        FloatCase{std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN", false},
        FloatCase{std::numeric_limits<float>::infinity(), "Infinity", "Infinity", true},
        FloatCase{-std::numeric_limits<float>::infinity(), "-Infinity", "-Infinity", true}));

// A separator of the other culture is refused rather than skipped or reinterpreted, and so are
// group separators, so "1.5" in German does not turn into 15. Trailing characters, an exponent
// without digits and a value beyond the float range such as 1E+39 fail as well.
TEST(CultureTest, ParseRefusesTextsOfOtherFormsAndCultures) {
  struct Refused {
    const Culture* culture;
    const char* text;
  };
  const Refused cases[] = {
      {&En(), ""},        {&En(), " "},        {&En(), "-"},       {&En(), "."},         {&En(), "1,5"},
      {&En(), "1,000.5"}, {&En(), "1.5.0"},    {&En(), "1..5"},    {&En(), "abc"},       {&En(), "1.5f"},
      {&En(), "0x10"},    {&En(), "1E"},       {&En(), "1E+"},     {&En(), "E5"},        {&En(), "--1"},
      {&En(), "1 2"},     {&En(), "1E+39"},    {&En(), "Inf"},     {&De(), "1.5"},       {&De(), "1.000,5"},
      {&De(), "1,5,0"},   {&De(), "-2.25"},    {&De(), ","},       {&De(), "1,5E"},
  };
  for (const Refused& c : cases) {
    // No prefix of a refused text reads as 42, so a partial parse that wrote its result would show
    // up here.
    float out = 42.0f;
    EXPECT_FALSE(c.culture->ParseFloat(c.text, out)) << c.culture->Name() << " \"" << c.text << "\"";
    EXPECT_EQ(out, 42.0f) << "a refused text must leave the output alone";
  }
}

// Blanks are allowed around a number, though not inside it, and the digits may be missing on one
// side of the separator, though not on both: ".5" and "5." pass here while "." is refused above.
TEST(CultureTest, ParseAcceptsSignsBlanksAndLowerCaseExponent) {
  struct Accepted {
    const Culture* culture;
    const char* text;
    float value;
  };
  const Accepted cases[] = {
      {&En(), "+1.5", 1.5f},  {&En(), " 2.5 ", 2.5f},   {&En(), "1e3", 1000.0f}, {&En(), ".5", 0.5f},
      {&En(), "5.", 5.0f},    {&En(), "-1E-05", -1e-5f}, {&De(), "1,5e+2", 150.0f}, {&De(), "-0,25", -0.25f},
      {&En(), "-infinity", -std::numeric_limits<float>::infinity()},
  };
  for (const Accepted& c : cases) {
    float out = 0.0f;
    ASSERT_TRUE(c.culture->ParseFloat(c.text, out)) << c.culture->Name() << " \"" << c.text << "\"";
    // Compared exactly, without a tolerance: the text has to land on the same float as the literal
    // in the row.
    EXPECT_EQ(out, c.value) << c.text;
  }
}

TEST(CultureTest, IntTextHasNoGroupSeparators) {
  for (const Culture* c : {&En(), &De()}) {
    EXPECT_EQ(c->IntText(0), "0");
    EXPECT_EQ(c->IntText(-42), "-42");
    EXPECT_EQ(c->IntText(1234567), "1234567");
    // The smallest long long has no positive counterpart, so writing it by negating first would
    // overflow.
    EXPECT_EQ(c->IntText(std::numeric_limits<long long>::min()), "-9223372036854775808");
  }
}

// ---- Long date ----

TEST(CultureTest, LongDateTable) {
  struct DateCase {
    year_month_day day;
    const char* en;
    const char* de;
  };
  const DateCase cases[] = {
      {2026y / December / 22, "Tuesday, December 22, 2026", "Dienstag, 22. Dezember 2026"},
      {2026y / March / 1, "Sunday, March 1, 2026", "Sonntag, 1. M\u00e4rz 2026"},
      {2024y / February / 29, "Thursday, February 29, 2024", "Donnerstag, 29. Februar 2024"},
      {2000y / January / 1, "Saturday, January 1, 2000", "Samstag, 1. Januar 2000"},
      {2027y / January / 1, "Friday, January 1, 2027", "Freitag, 1. Januar 2027"},
      {2025y / May / 5, "Monday, May 5, 2025", "Montag, 5. Mai 2025"},
      {2025y / October / 15, "Wednesday, October 15, 2025", "Mittwoch, 15. Oktober 2025"},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(En().LongDate(c.day), c.en);
    EXPECT_EQ(De().LongDate(c.day), c.de);
  }
}

// A year_month_day can hold a day that does not exist, such as February 30 or month 13, so
// LongDate has to check it. Each of the two calls adds one error and returns an empty text.
TEST(CultureTest, LongDateOfADayThatDoesNotExistIsLoggedAndEmpty) {
  log::ScopedCapture capture;
  EXPECT_EQ(En().LongDate(2025y / February / 30), "");
  EXPECT_EQ(De().LongDate(2025y / 13 / 1), "");
  EXPECT_EQ(capture->ErrorCount(), 2u);
  EXPECT_TRUE(capture->Contains("Culture: ", log::Level::Error));
}

// ---- Choosing the culture ----

TEST(CultureTest, FindsKnownCulturesOnly) {
  // Asserted rather than expected, because the lines below dereference the results.
  ASSERT_NE(FindCulture("en-US"), nullptr);
  ASSERT_NE(FindCulture("de-DE"), nullptr);
  EXPECT_EQ(FindCulture("en-US")->Name(), "en-US");
  EXPECT_EQ(FindCulture("de-DE")->Name(), "de-DE");
  EXPECT_EQ(FindCulture("en-US")->DecimalSeparator(), ".");
  EXPECT_EQ(FindCulture("de-DE")->DecimalSeparator(), ",");
  // Compares pointers: the underscore form with an encoding suffix leads to the same Culture
  // object, not to a copy.
  EXPECT_EQ(FindCulture("de_DE.UTF-8"), FindCulture("de-DE"));
  EXPECT_EQ(FindCulture("fr-FR"), nullptr);
  EXPECT_EQ(FindCulture(""), nullptr);
  EXPECT_EQ(FindCulture("C"), nullptr);
}

TEST(CultureTest, SetCurrentCultureKeepsTheOldOneForAnUnknownName) {
  ASSERT_TRUE(SetCurrentCulture("de-DE"));
  EXPECT_EQ(CurrentCulture().Name(), "de-DE");
  // The refusal is reported by the return value, and the German culture set before has to stay in
  // force, including its decimal comma.
  EXPECT_FALSE(SetCurrentCulture("xx-YY"));
  EXPECT_EQ(CurrentCulture().Name(), "de-DE");
  EXPECT_EQ(CurrentCulture().FloatText(-2.25f), "-2,25");
  ASSERT_TRUE(SetCurrentCulture("en-US"));
  EXPECT_EQ(CurrentCulture().Name(), "en-US");
}

// The order is LC_ALL, LC_NUMERIC, LANG, and the first one that is set and not empty decides
// alone. If it names no known culture the result is en-US, without a look at the next variable:
// "C" in LC_ALL beats a German LANG.
TEST(CultureTest, ChooseFromEnvironmentTakesTheFirstSetVariable) {
  struct EnvCase {
    std::optional<std::string> lcAll, lcNumeric, lang;
    const char* expected;
  };
  const std::nullopt_t unset = std::nullopt;
  const EnvCase cases[] = {
      {unset, unset, "de_DE.UTF-8", "de-DE"},
      {unset, unset, "en_US.UTF-8", "en-US"},
      {"C", unset, "de_DE.UTF-8", "en-US"},       // LC_ALL overrides everything
      {"de_DE", "en_US.UTF-8", "en_US", "de-DE"},
      {"", "de_DE.UTF-8", "en_US.UTF-8", "de-DE"},  // an empty variable counts as unset
      {unset, "en_US.UTF-8", "de_DE.UTF-8", "en-US"},
      {unset, unset, "de_DE.ISO-8859-15@euro", "de-DE"},
      {unset, unset, "fr_FR.UTF-8", "en-US"},  // no culture of ours
      {unset, unset, unset, "en-US"},
  };
  for (const EnvCase& c : cases) {
    // All three variables are controlled in each round, so the settings of the machine running the
    // test cannot decide a case.
    ScopedEnv all("LC_ALL", c.lcAll), numeric("LC_NUMERIC", c.lcNumeric), lang("LANG", c.lang);
    // Start from the other culture so that the choice is seen to happen.
    SetCurrentCulture(std::string(c.expected) == "en-US" ? "de-DE" : "en-US");
    ChooseCultureFromEnvironment();
    EXPECT_EQ(CurrentCulture().Name(), c.expected)
        << "LC_ALL=" << c.lcAll.value_or("<unset>") << " LC_NUMERIC=" << c.lcNumeric.value_or("<unset>")
        << " LANG=" << c.lang.value_or("<unset>");
  }
  // Leaves en-US for the tests that run afterwards.
  SetCurrentCulture("en-US");
}

// ---- Today ----

TEST(CultureTest, TodayCanBeFrozenForTests) {
  SetTodayForTests(1999y / July / 4);
  EXPECT_EQ(Today(), 1999y / July / 4);
  EXPECT_EQ(En().LongDate(Today()), "Sunday, July 4, 1999");
  ClearTodayForTests();
  // Read once, so both checks see the same day even if midnight passes between them.
  const year_month_day today = Today();
  EXPECT_TRUE(today.ok());
  // A loose lower bound is enough to show that the frozen 1999 date is gone.
  EXPECT_GE(today.year(), 2024y);
}

}  // namespace
}  // namespace engine
