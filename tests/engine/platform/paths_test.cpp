/*
 * Exercises the choice of the data and content directories, then whole-file writing and reading,
 * on the real file system. The chosen directories outlive a single test, so the fixture clears
 * them again when it goes away. The file tests put real obstacles in the way, such as a missing
 * parent, a directory, a pipe or a link to a device. They then check the text of the exception as
 * well as what is left on disk, because a failed write must neither harm the old contents nor
 * leave a temporary file behind.
 */
#include "engine/platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

#include "engine/platform/log.h"
#include "tests/engine/platform/platform_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using platform_test::ReadText;
using platform_test::ScopedEnv;
using platform_test::TempDir;
using platform_test::WriteText;

// Collects the bare names of one directory level. The set sorts them, so a comparison does not
// depend on the unspecified order of directory_iterator, and one comparison shows missing entries
// as well as leftovers.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Must build the same name as WriteFileAtomically, or the tests that plant something there would
// miss it. For "prefs.json" in process 412 it gives "prefs.json.tmp-412" in the same directory.
fs::path TempNameOf(const fs::path& file) {
  fs::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());
  return temp;
}

// Runs `f`, expects a std::runtime_error and returns its text.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Reached when `f` returned normally. The failure is not fatal, so the caller goes on with an
  // empty text. An exception of another type passes through and fails the test in GoogleTest.
  ADD_FAILURE() << "no std::runtime_error was thrown";
  return "";
}

// ---- Data and content directories ----

class DirectoryTest : public ::testing::Test {
 protected:
  // An empty path drops the choice, so the next test does not inherit a directory below this
  // test's `tmp`.
  ~DirectoryTest() override {
    SetDataDirectory({});
    SetContentDirectory({});
  }
  TempDir tmp;
};

TEST_F(DirectoryTest, ChosenDataDirectoryIsCreatedOnFirstUse) {
  // Two missing levels, so the parent has to be created too.
  const fs::path dir = tmp / "nested" / "data";
  SetDataDirectory(dir);
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(DataDirectory(), dir);
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(DirectoryTest, DataDirectoryFallsBackToXdgThenHome) {
  struct EnvCase {
    std::optional<std::string> xdg;
    fs::path expected;
  };
  const EnvCase cases[] = {
      {(tmp / "xdg").string(), tmp / "xdg" / "korvath"},
      {std::nullopt, tmp / "home" / ".local" / "share" / "korvath"},
      {"", tmp / "home" / ".local" / "share" / "korvath"},
      {"relative/xdg", tmp / "home" / ".local" / "share" / "korvath"},  // XDG paths must be absolute
  };
  // HOME points into the temporary directory, so the fallback cases create nothing in the real
  // home directory.
  ScopedEnv home("HOME", (tmp / "home").string());
  for (const EnvCase& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    SetDataDirectory({});  // forget the last choice and read the environment again
    EXPECT_EQ(DataDirectory(), c.expected) << "XDG_DATA_HOME=" << c.xdg.value_or("<unset>");
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
}

TEST_F(DirectoryTest, DataDirectoryThatCannotBeCreatedIsLogged) {
  // A regular file as parent makes creation fail even for root, which missing permissions would
  // not do.
  WriteText(tmp / "file", "in the way");
  log::ScopedCapture capture;
  SetDataDirectory(tmp / "file" / "data");
  // The path is returned although it could not be created; the failure shows in the log.
  EXPECT_EQ(DataDirectory(), tmp / "file" / "data");
  EXPECT_EQ(capture->ErrorCount(), 1u);
  EXPECT_TRUE(capture->Contains("DataDirectory: cannot create \"" + (tmp / "file" / "data").string() + "\"",
                                log::Level::Error));
  // Logged once, not on every use.
  DataDirectory();
  EXPECT_EQ(capture->ErrorCount(), 1u);

  // A new choice ends the silence after the first error, so the count goes from 1 to 2.
  SetDataDirectory(tmp / "file");  // a regular file is no directory either
  DataDirectory();
  EXPECT_EQ(capture->ErrorCount(), 2u);
}

TEST_F(DirectoryTest, ContentDirectoryFromEnvironmentElseTheSourceTree) {
  {
    ScopedEnv content("KORVATH_CONTENT", (tmp / "content").string());
    SetContentDirectory({});
    EXPECT_EQ(ContentDirectory(), tmp / "content");
    EXPECT_EQ(ContentPath("scenes/list.json"), tmp / "content" / "scenes" / "list.json");
  }
  // Unset explicitly, because the environment the tests run in may define the variable.
  ScopedEnv content("KORVATH_CONTENT", std::nullopt);
  SetContentDirectory({});
#ifdef KORVATH_SOURCE_DIR
  EXPECT_EQ(ContentDirectory(), fs::path(KORVATH_SOURCE_DIR) / "data");
#else
  EXPECT_EQ(ContentDirectory(), fs::path("./data"));
#endif
  SetContentDirectory(tmp / "chosen");
  EXPECT_EQ(ContentPath("anim/soldier.json"), tmp / "chosen" / "anim" / "soldier.json");
}

// ---- Writing and reading files ----

TEST(FileTest, WritesAndReplacesWholeFilesLeavingNoTemporaryFile) {
  TempDir tmp;
  const fs::path file = tmp / "save.bin";
  // The length is given because the text holds a zero byte, at which a plain C string would end: 4
  // + 3 + 4 + 1 = 12 bytes.
  const std::string binary("head\0\xff\x01tail\n", 12);
  WriteFileAtomically(file, binary);
  EXPECT_EQ(ReadFile(file), binary);

  // Going from 12 bytes to 5 and then to 0 would reveal a tail of the earlier contents.
  WriteFileAtomically(file, "short");
  EXPECT_EQ(ReadFile(file), "short");
  WriteFileAtomically(file, "");
  EXPECT_EQ(ReadFile(file), "");

  const std::string big(300000, 'x');
  WriteFileAtomically(file, big);
  EXPECT_EQ(ReadFile(file), big);
  EXPECT_EQ(Names(tmp.path()), std::set<std::string>{"save.bin"});
}

TEST(FileTest, FailedWritesNameTheFileAndTheReason) {
  TempDir tmp;
  WriteText(tmp / "regular", "x");
  struct FailCase {
    fs::path file;
    // The errno value whose strerror() text the message must contain.
    int error;
  };
  const FailCase cases[] = {
      {tmp / "missing" / "prefs.json", ENOENT},
      {tmp / "regular" / "prefs.json", ENOTDIR},
  };
  for (const FailCase& c : cases) {
    const std::string what = ErrorOf([&] { WriteFileAtomically(c.file, "data"); });
    EXPECT_NE(what.find(c.file.string()), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(c.error)), std::string::npos) << what;
  }
  EXPECT_EQ(Names(tmp.path()), std::set<std::string>{"regular"});
}

TEST(FileTest, ObstructedTemporaryNameLeavesTheOldFileWhole) {
  TempDir tmp;
  const fs::path file = tmp / "prefs.json";
  WriteText(file, "old contents");
  // A directory cannot be opened for writing, so the write stops before the target is touched. The
  // file put inside it also keeps a plain remove from clearing the way.
  fs::create_directory(TempNameOf(file));
  WriteText(TempNameOf(file) / "inside", "keep me");

  const std::string what = ErrorOf([&] { WriteFileAtomically(file, "new contents"); });
  EXPECT_NE(what.find(file.string()), std::string::npos) << what;
  EXPECT_EQ(ReadText(file), "old contents");
  EXPECT_EQ(ReadText(TempNameOf(file) / "inside"), "keep me") << "what was in the way must not be removed";
}

TEST(FileTest, FailedRenameRemovesTheTemporaryFile) {
  TempDir tmp;
  // A non-empty directory cannot be replaced by a file: the temporary file is written, the
  // rename fails, and the temporary file must go again.
  const fs::path file = tmp / "target";
  fs::create_directory(file);
  WriteText(file / "inside", "keep me");

  const std::string what = ErrorOf([&] { WriteFileAtomically(file, "new contents"); });
  EXPECT_NE(what.find(file.string()), std::string::npos) << what;
  EXPECT_EQ(Names(tmp.path()), std::set<std::string>{"target"});
  EXPECT_EQ(ReadText(file / "inside"), "keep me");
}

TEST(FileTest, StaleTemporaryFileOfAnEarlierRunIsReplaced) {
  TempDir tmp;
  const fs::path file = tmp / "prefs.json";
  // The name carries this process's id, as if an earlier run had had the same one. Opened without
  // truncation, the file would keep a tail after the three bytes of "new".
  WriteText(TempNameOf(file), "left over from a crash, and longer than the new contents");
  WriteFileAtomically(file, "new");
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(Names(tmp.path()), std::set<std::string>{"prefs.json"});
}

TEST(FileTest, ReadFileNamesTheFileItCannotRead) {
  TempDir tmp;
  // A directory exists but cannot be read as a file, which is a different failure from a missing
  // name.
  fs::create_directory(tmp / "dir");
  for (const fs::path& file : {tmp / "absent.json", tmp / "dir"}) {
    const std::string what = ErrorOf([&] { ReadFile(file); });
    EXPECT_NE(what.find(file.string()), std::string::npos) << what;
  }
}

TEST(FileTest, ReadFileRefusesPipesDevicesAndFilesOverTheLimitWithoutReadingThem) {
  TempDir tmp;
  // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so reading
  // either would hang the test.
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tmp / "endless");
  // The limit is inclusive: with 100 allowed, 101 bytes are refused and 100 are read.
  WriteText(tmp / "long", std::string(101, 'x'));
  WriteText(tmp / "fits", std::string(100, 'x'));
  for (const char* name : {"pipe", "endless", "long"}) {
    const std::string what = ErrorOf([&] { ReadFile(tmp / name, 100); });
    EXPECT_NE(what.find((tmp / name).string()), std::string::npos) << what;
  }
  EXPECT_EQ(ReadFile(tmp / "fits", 100).size(), 100u);
}

TEST(FileTest, AtomicWriteNeverReplacesWhatIsNotARegularFile) {
  TempDir tmp;
  ASSERT_EQ(::mkfifo((tmp / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", tmp / "device");
  for (const char* name : {"pipe", "device"}) {
    const std::string what = ErrorOf([&] { WriteFileAtomically(tmp / name, "data"); });
    EXPECT_NE(what.find("not a regular file"), std::string::npos) << what;
  }
  EXPECT_TRUE(fs::is_fifo(tmp / "pipe"));
  // A rename onto a link replaces the link itself, not its target, so the link is checked and not
  // the device.
  EXPECT_EQ(fs::read_symlink(tmp / "device"), "/dev/null");
  EXPECT_EQ(Names(tmp.path()), (std::set<std::string>{"device", "pipe"}));
}

}  // namespace
}  // namespace engine
