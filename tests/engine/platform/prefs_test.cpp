/*
 * Checks the preference store along its whole path: values are set, saved to a JSON file and read
 * back by a second store opened on the same path. Loading happens in the constructor, so damaged
 * files are planted and log captures started before the store is built. A file that cannot be
 * loaded is logged and moved to a ".corrupt-N" name, and the store starts empty. A failed save
 * throws instead and keeps the change pending. The last test covers the store shared by the whole
 * app.
 */
#include "engine/platform/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "tests/engine/platform/platform_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using platform_test::ReadText;
using platform_test::TempDir;
using platform_test::WriteText;

// Extends the last path component: "prefs.json" with ".corrupt-1" becomes "prefs.json.corrupt-1",
// where the / operator would name a child of the file.
fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

// Equality of keys, types and values, with floats compared by their bits. Equal sizes are required
// first, so one pass over `a` is enough: an extra key in `b` cannot go unnoticed.
bool SameValues(const std::map<std::string, PreferenceStore::Value>& a,
                const std::map<std::string, PreferenceStore::Value>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    const auto it = b.find(key);
    // The type check comes before std::get below, which would throw if the other value held a
    // different type.
    if (it == b.end() || it->second.index() != value.index()) return false;
    // Floats need their own branch: with the != operator a NaN would differ from itself, and -0
    // would pass for 0.
    if (const auto* f = std::get_if<float>(&value)) {
      const float g = std::get<float>(it->second);
      if (std::memcmp(f, &g, sizeof g) != 0) return false;  // bit for bit: NaN, -0
    } else if (it->second != value) {
      return false;
    }
  }
  return true;
}

class PrefsTest : public ::testing::Test {
 protected:
  TempDir tmp;
  // Declared after `tmp` because its initializer uses it and members are initialized in
  // declaration order. Nothing exists at this path until a test or a save puts it there.
  fs::path file = tmp / "prefs.json";
};

// ---- Round trip ----

TEST_F(PrefsTest, AllThreeTypesSurviveSaveAndReopen) {
  PreferenceStore store(file);
  store.SetInt("Grenade", 3);
  store.SetInt("zero", 0);
  store.SetInt("min", std::numeric_limits<int32_t>::min());
  store.SetInt("max", std::numeric_limits<int32_t>::max());
  // 0.1 has no exact binary form, so the number written to the file must carry enough digits to
  // lead back to the same float.
  store.SetFloat("Volume", 0.1f);
  store.SetFloat("whole", 3.0f);  // must stay a float although it is whole
  store.SetFloat("negative", -2.25f);
  store.SetFloat("negativeZero", -0.0f);
  store.SetFloat("largest", FLT_MAX);
  store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
  store.SetFloat("pi", 3.14159265f);
  // JSON has no number for NaN or the infinities, so these three depend on a form of the store's
  // own that it can read back.
  store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  store.SetFloat("inf", std::numeric_limits<float>::infinity());
  store.SetFloat("-inf", -std::numeric_limits<float>::infinity());
  store.SetString("AllDay", "/Tuesday, December 22, 2026/Dienstag, 22. Dezember 2026");
  store.SetString("cjk", "\u6254\u51fa\u53bb");
  store.SetString("empty", "");
  store.SetString("tricky", "quote \" backslash \\ newline \n tab \t nul-free");
  store.SetString("3", "a text under a key that looks like a number");
  store.Save();

  // A separate object knows just what reached the disk, so nothing can pass because it was still
  // in memory.
  const PreferenceStore reopened(file);
  EXPECT_TRUE(SameValues(reopened.values(), store.values()));
  EXPECT_EQ(reopened.GetInt("Grenade"), 3);
  EXPECT_EQ(reopened.GetFloat("whole"), 3.0f);
  EXPECT_EQ(reopened.GetInt("whole", -1), -1) << "a whole float must not turn into an int";
  EXPECT_EQ(reopened.GetFloat("Volume"), 0.1f);
  EXPECT_TRUE(std::isnan(reopened.GetFloat("nan")));
  EXPECT_EQ(reopened.GetString("cjk"), "\u6254\u51fa\u53bb");
}

TEST_F(PrefsTest, FileHoldsOneSectionPerType) {
  PreferenceStore store(file);
  store.SetInt("Grenade", 3);
  store.SetFloat("Volume", 0.5f);
  store.SetString("AllDay", "/x");
  store.Save();
  // Parsed with the JSON library and not through the store, so a change of the file layout fails
  // here even if the store can still read its own output.
  const auto root = nlohmann::json::parse(ReadText(file));
  EXPECT_EQ(root.at("ints").at("Grenade"), 3);
  // 0.5 is exact in both float and double, so it can be compared directly; 0.1f would not equal
  // the double 0.1.
  EXPECT_EQ(root.at("floats").at("Volume"), 0.5);
  EXPECT_EQ(root.at("strings").at("AllDay"), "/x");
  EXPECT_EQ(root.size(), 3u);
}

TEST_F(PrefsTest, GetterOfAnotherTypeGivesTheFallback) {
  PreferenceStore store;
  store.SetInt("i", 7);
  store.SetFloat("f", 1.5f);
  store.SetString("s", "text");
  // No conversion takes place: the float 1.5 does not come back as the integer 1, the caller gets
  // the fallback.
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetInt("absent", -1), -1);
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "fb"), "fb");
  EXPECT_EQ(store.GetString("f", "fb"), "fb");
  EXPECT_EQ(store.GetInt("i", -1), 7);
  EXPECT_EQ(store.GetFloat("f", -1.0f), 1.5f);
  EXPECT_EQ(store.GetString("s", "fb"), "text");
  EXPECT_TRUE(store.HasKey("f"));
  EXPECT_FALSE(store.HasKey("absent"));
}

TEST_F(PrefsTest, SetOfAnotherTypeReplacesTheValueAndDeletesPersist) {
  {
    PreferenceStore store(file);
    store.SetInt("k", 1);
    // A key belongs to one type at a time. If the integer stayed, the file would hold "k" in two
    // sections, which loading rejects as corrupt.
    store.SetString("k", "now a text");
    store.SetInt("gone", 5);
    store.SetInt("kept", 6);
    store.DeleteKey("gone");
    store.Save();
  }
  PreferenceStore store(file);
  EXPECT_EQ(store.GetInt("k", -1), -1);
  EXPECT_EQ(store.GetString("k"), "now a text");
  EXPECT_FALSE(store.HasKey("gone"));
  EXPECT_EQ(store.GetInt("kept"), 6);

  // Clearing counts as a change, so the save after it overwrites the old file.
  store.DeleteAll();
  store.Save();
  EXPECT_TRUE(PreferenceStore(file).values().empty());
}

TEST_F(PrefsTest, SaveWritesOnlyWhenSomethingChanged) {
  PreferenceStore store(file);
  store.Save();
  EXPECT_FALSE(fs::exists(file)) << "nothing changed, nothing to write";

  store.SetInt("Try", 2);
  store.Save();
  ASSERT_TRUE(fs::exists(file));

  // Deleting the file behind the store's back makes a write visible: the file comes back if Save()
  // wrote. The store goes by its own record of changes and does not look at the disk.
  fs::remove(file);
  store.Save();
  EXPECT_FALSE(fs::exists(file)) << "saved already: nothing to write";
  store.SetInt("Try", 2);  // the same value again
  store.SetFloat("absent-then-deleted", 1.0f);
  // Set and delete cancel each other out, yet the store counts as changed, so the next save writes
  // although the contents are as before.
  store.DeleteKey("absent-then-deleted");
  store.DeleteKey("never-there");
  store.Save();
  EXPECT_TRUE(fs::exists(file)) << "the set and delete of a new key are changes";

  fs::remove(file);
  // Repeats just the two calls that change nothing. No file appears, so the write above came from
  // the set and delete of the new key.
  store.SetInt("Try", 2);
  store.DeleteKey("never-there");
  store.Save();
  EXPECT_FALSE(fs::exists(file));

  store.SetInt("Try", 1);
  store.Save();
  EXPECT_EQ(PreferenceStore(file).GetInt("Try"), 1);
}

TEST_F(PrefsTest, MissingFileIsAnEmptyStoreAndNoError) {
  log::ScopedCapture capture;
  PreferenceStore store(file);
  EXPECT_TRUE(store.values().empty());
  EXPECT_EQ(store.file(), file);
  EXPECT_EQ(capture->ErrorCount(), 0u);
  // Opening a store does not create its file; the first save with a change does.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PrefsTest, StoreWithoutFileSavesNothing) {
  PreferenceStore store;
  store.SetInt("a", 1);
  // There is a pending change here, but without a path Save() has nowhere to write it and returns
  // without an error.
  EXPECT_NO_THROW(store.Save());
  EXPECT_TRUE(store.file().empty());
  EXPECT_EQ(store.GetInt("a"), 1);
}

TEST_F(PrefsTest, OpenReplacesTheContents) {
  {
    PreferenceStore other(file);
    other.SetInt("fromFile", 4);
    other.Save();
  }
  PreferenceStore store;
  store.SetInt("inMemory", 1);
  // Opening does not merge: the value set in memory is dropped, and the contents come from the
  // file.
  store.Open(file);
  EXPECT_FALSE(store.HasKey("inMemory"));
  EXPECT_EQ(store.GetInt("fromFile"), 4);
}

TEST_F(PrefsTest, InvalidUtf8IsLoggedAndStoredAsReplacementCharacters) {
  log::ScopedCapture capture;
  PreferenceStore store(file);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  store.SetString("name", std::string("a\xff" "b"));
  EXPECT_EQ(capture->ErrorCount(), 1u);
  EXPECT_TRUE(capture->Contains("PreferenceStore: ", log::Level::Error));
  // The text is repaired when it is set, not when it is saved, so memory and file agree. The one
  // bad byte becomes U+FFFD, three bytes in UTF-8, so the text grows from 3 to 5 bytes.
  EXPECT_EQ(store.GetString("name"), "a\uFFFDb");
  ASSERT_NO_THROW(store.Save());
  EXPECT_EQ(PreferenceStore(file).GetString("name"), "a\uFFFDb");
}

// ---- Corrupt and unreadable files ----

struct CorruptCase {
  // Also becomes the test's name, so it must be unique and made of letters and digits.
  const char* name;
  const char* contents;
  const char* reason;  // part of the log line
};

// GoogleTest finds this function by the argument's namespace and uses it to print the parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

// PrefsTest brings the fixture, and WithParamInterface adds GetParam() without a second
// ::testing::Test base.
class CorruptPrefsTest : public PrefsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptPrefsTest, IsLoggedMovedAsideWholeAndTheStoreStartsEmpty) {
  const CorruptCase& c = GetParam();
  WriteText(file, c.contents);
  log::ScopedCapture capture;
  PreferenceStore store(file);

  EXPECT_TRUE(store.values().empty());
  // Counts entries of every level, so an extra warning would fail too. It is an ASSERT because the
  // next line takes the first entry.
  ASSERT_EQ(capture->Entries().size(), 1u);
  const log::Entry& line = capture->Entries()[0];
  EXPECT_EQ(line.level, log::Level::Error);
  // Searching backwards from position 0 can match at the very start alone, so this tests for a
  // prefix.
  EXPECT_EQ(line.text.rfind("PreferenceStore: ", 0), 0u) << line.text;
  EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
  EXPECT_NE(line.text.find(c.reason), std::string::npos) << line.text;

  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadText(WithSuffix(file, ".corrupt-1")), c.contents);

  // The store goes on working and writes a sound file.
  store.SetInt("Grenade", 2);
  store.Save();
  EXPECT_EQ(PreferenceStore(file).GetInt("Grenade"), 2);
}

// The first three cases and the last fail in the parser; the others are valid JSON of the wrong
// shape. The integer limits are missed by one: 2147483648 is one above the largest 32-bit value
// and -2147483649 one below the smallest. 1e39 fits a double but exceeds the largest float, about
// 3.4e38, so it has to be refused when it is narrowed.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptPrefsTest,
    ::testing::Values(CorruptCase{"Garbage", "this is not json", "not JSON"},
                      CorruptCase{"Empty", "", "not JSON"},
                      CorruptCase{"Truncated", "{\"ints\": {\"Grenade\": 3", "not JSON"},
                      CorruptCase{"Array", "[1, 2]", "not an object"},
                      CorruptCase{"SectionNotObject", "{\"ints\": [1]}", "\"ints\" is not an object"},
                      CorruptCase{"UnknownMember", "{\"bools\": {}}", "unknown member \"bools\""},
                      CorruptCase{"TextAsInt", "{\"ints\": {\"a\": \"1\"}}", "\"a\""},
                      CorruptCase{"FractionAsInt", "{\"ints\": {\"a\": 1.5}}", "\"a\" is not an integer"},
                      CorruptCase{"IntTooBig", "{\"ints\": {\"a\": 2147483648}}", "outside 32 bits"},
                      CorruptCase{"IntTooSmall", "{\"ints\": {\"a\": -2147483649}}", "outside 32 bits"},
                      CorruptCase{"FloatTooBig", "{\"floats\": {\"f\": 1e39}}", "outside the float range"},
                      CorruptCase{"FloatText", "{\"floats\": {\"f\": \"fast\"}}", "\"f\" is not a number"},
                      CorruptCase{"NumberAsText", "{\"strings\": {\"s\": 5}}", "\"s\" is not a string"},
                      CorruptCase{"KeyInTwoSections", "{\"ints\": {\"k\": 1}, \"floats\": {\"k\": 1.0}}",
                                  "two sections"},
                      CorruptCase{"InvalidUtf8", "{\"strings\": {\"s\": \"\xff\"}}", "not JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, CorruptFileNeverOverwritesAnEarlierOne) {
  WriteText(WithSuffix(file, ".corrupt-1"), "first");
  // Number 1 is taken by a file and number 2 by a directory, so the first free name is
  // ".corrupt-3". Either kind of entry must count as taken.
  fs::create_directory(WithSuffix(file, ".corrupt-2"));
  WriteText(file, "{broken");
  log::ScopedCapture capture;
  PreferenceStore store(file);
  EXPECT_TRUE(store.values().empty());
  EXPECT_EQ(ReadText(WithSuffix(file, ".corrupt-1")), "first");
  EXPECT_TRUE(fs::is_directory(WithSuffix(file, ".corrupt-2")));
  EXPECT_EQ(ReadText(WithSuffix(file, ".corrupt-3")), "{broken");
  EXPECT_TRUE(capture->Contains(WithSuffix(file, ".corrupt-3").string(), log::Level::Error));
}

TEST_F(PrefsTest, UnreadablePathIsLoggedMovedAsideAndTheStoreStartsEmpty) {
  // A directory where the file should be cannot be read (this holds also when running as root,
  // unlike a file without read permission).
  fs::create_directory(file);
  // Shows below that the directory is moved with its contents and not emptied or recreated.
  WriteText(file / "inside", "keep me");
  log::ScopedCapture capture;
  PreferenceStore store(file);

  EXPECT_TRUE(store.values().empty());
  ASSERT_EQ(capture->ErrorCount(), 1u);
  const std::string& text = capture->Entries()[0].text;
  EXPECT_EQ(text.rfind("PreferenceStore: ", 0), 0u) << text;
  EXPECT_NE(text.find(file.string()), std::string::npos) << text;
  // The system's reason must be in the message, here the one for reading a directory.
  EXPECT_NE(text.find(std::strerror(EISDIR)), std::string::npos) << text;
  EXPECT_EQ(ReadText(WithSuffix(file, ".corrupt-1") / "inside"), "keep me");

  store.SetString("AllDay", "/today");
  store.Save();
  EXPECT_EQ(PreferenceStore(file).GetString("AllDay"), "/today");
}

TEST_F(PrefsTest, APipeOrAnEndlessDeviceIsMovedAsideUnreadAndTheStoreStartsEmpty) {
  // No writer ever opens this pipe, so a plain blocking open would hang in the constructor.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  {
    log::ScopedCapture capture;
    PreferenceStore store(file);
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(capture->ErrorCount(), 1u);
  }
  EXPECT_TRUE(fs::is_fifo(WithSuffix(file, ".corrupt-1")));
  // The first move has freed the original name, so the link can take it. As ".corrupt-1" now holds
  // the pipe, the link goes to ".corrupt-2".
  fs::create_symlink("/dev/zero", file);
  {
    log::ScopedCapture capture;
    PreferenceStore store(file);
    EXPECT_TRUE(store.values().empty());
  }
  // The link itself was moved and still points to the device.
  EXPECT_EQ(fs::read_symlink(WithSuffix(file, ".corrupt-2")), "/dev/zero");
}

// ---- Failed writes ----

TEST_F(PrefsTest, FailedSaveThrowsLogsNothingAndLeavesTheOldFileWhole) {
  {
    PreferenceStore store(file);
    store.SetInt("Grenade", 3);
    store.SetString("AllDay", "/Monday, May 5, 2025");
    store.Save();
  }
  const std::string before = ReadText(file);

  PreferenceStore store(file);
  store.SetInt("Grenade", 2);
  // Something in the way of the temporary file makes the write fail before the old file is touched.
  const fs::path temp = WithSuffix(file, ".tmp-" + std::to_string(::getpid()));
  fs::create_directory(temp);
  log::ScopedCapture capture;
  try {
    store.Save();
    // Reached if nothing was thrown; without it a silent Save() would pass the try block
    // unnoticed.
    ADD_FAILURE() << "Save() did not throw";
  } catch (const PrefsError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(capture->Entries().size(), 0u);
  EXPECT_EQ(ReadText(file), before);
  // A fresh store reads the disk, where the old 3 remains, while the store that failed to save
  // still holds 2.
  EXPECT_EQ(PreferenceStore(file).GetInt("Grenade"), 3);
  EXPECT_EQ(store.GetInt("Grenade"), 2) << "the change stays in memory";

  // The change is still pending: once the way is clear, the next save writes it.
  fs::remove(temp);
  store.Save();
  EXPECT_EQ(PreferenceStore(file).GetInt("Grenade"), 2);
  // A save writes the whole store and not just the changed key: this text was loaded from the old
  // file and never set again.
  EXPECT_EQ(PreferenceStore(file).GetString("AllDay"), "/Monday, May 5, 2025");
}

TEST_F(PrefsTest, SaveIntoAPathUnderARegularFileThrows) {
  WriteText(tmp / "not-a-dir", "x");
  const fs::path bad = tmp / "not-a-dir" / "prefs.json";
  log::ScopedCapture capture;
  PreferenceStore store(bad);
  // While loading, a path below a regular file counts as a missing file and not as a corrupt one,
  // so the trouble first shows in Save().
  EXPECT_EQ(capture->ErrorCount(), 0u);
  store.SetInt("a", 1);
  EXPECT_THROW(store.Save(), PrefsError);
  EXPECT_EQ(capture->ErrorCount(), 0u);
  EXPECT_EQ(ReadText(tmp / "not-a-dir"), "x");
}

// ---- The app's store ----

TEST_F(PrefsTest, SetPrefsReplacesTheAppStore) {
  SetPrefs(PreferenceStore(file));
  EXPECT_EQ(Prefs().file(), file);
  Prefs().SetInt("UnlockLeve", 2);
  Prefs().Save();
  EXPECT_EQ(PreferenceStore(file).GetInt("UnlockLeve"), 2);

  // The app's store outlives the test, so it is replaced by one without a file; later saves then
  // cannot reach this test's directory.
  SetPrefs(PreferenceStore());
  EXPECT_TRUE(Prefs().file().empty());
  EXPECT_FALSE(Prefs().HasKey("UnlockLeve"));
}

}  // namespace
}  // namespace engine
