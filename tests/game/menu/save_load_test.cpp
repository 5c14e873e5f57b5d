// SaveLoad: the record in memory, the list operations, and the save file on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "game/menu/save_load.h"
#include "game/menu/save_stream.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

namespace fs = std::filesystem;

// Exercises SaveLoad's record in memory and the one file it is kept in. Tests change the record
// through setters and list operations, save it, drop it with ResetForTests and load it again, so
// that what they then see can only come from disk. The later tests make a save or load fail and
// check three things together: the error thrown, the record in memory and the exact files in the
// data folder. File names are compared as whole sorted lists, which also catches leftovers.
std::vector<std::string> Tags(const WeaponList& list) {
  std::vector<std::string> tags;
  for (const auto& w : list) tags.push_back(w->Tag.value_or("<none>"));
  return tags;
}

// Sorted because a directory iterator gives the entries in no fixed order.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveLoadTest : public korvath_test::GameSceneTest {
 protected:
  // Built here without SaveLoad, so that the first test can hold FilePath against it.
  fs::path file() const { return dataDir() / "playerPreferences.pf"; }
};

TEST_F(SaveLoadTest, FirstStartWithoutAFilePlaysWithTheDefaults) {
  // A missing file is not an error: the load returns normally and leaves the default values.
  SaveLoad::LoadPlayerPreferences();
  EXPECT_EQ(SaveLoad::PlayerCash(), 0);
  EXPECT_TRUE(SaveLoad::IsSoundOn());
  EXPECT_FALSE(SaveLoad::IsAutoShoot());
  EXPECT_EQ(SaveLoad::TouchpadSensitivity(), 30.0f);
  EXPECT_EQ(SaveLoad::TouchpadAimingSensitivity(), 14.0f);
  EXPECT_EQ(SaveLoad::GetCurrentWeapon(), std::nullopt);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("AK47"), nullptr);
  EXPECT_EQ(SaveLoad::Record().boughtWeapons.Count(), 0);
  EXPECT_EQ(SaveLoad::CurrentScene(), 0);
  EXPECT_EQ(SaveLoad::FilePath().string(), dataDir().string() + "/playerPreferences.pf");
  EXPECT_TRUE(Files(dataDir()).empty());  // loading never creates the file
}

TEST_F(SaveLoadTest, SaveWritesTheRecordAndLoadBringsItBack) {
  SaveLoad::SetPlayerCash(1234);
  SaveLoad::SetCurrentScene(2);
  SaveLoad::SetIsSoundOn(false);
  SaveLoad::SetIsAutoShoot(true);
  SaveLoad::SetTouchpadSensitivity(12.5f);
  SaveLoad::SetTouchpadAimingSensitivity(0.1f);
  SaveLoad::SetCurrentWeapon("M4");
  SaveLoad::AddNewBoughtWeapon(WeaponInf("M4", 120, 30));
  EXPECT_FALSE(fs::exists(file()));  // the properties and operations only touch memory
  SaveLoad::SavePlayerPreferences();
  // The file is the encoder's output byte for byte, with nothing added by the save.
  EXPECT_EQ(engine::ReadFile(file()), EncodePlayerPreferences(SaveLoad::Record()));
  EXPECT_EQ(Files(dataDir()), std::vector<std::string>{"playerPreferences.pf"});  // no temporary left behind

  // Drops the record in memory; without this the checks below would pass even if the load did
  // nothing.
  SaveLoad::ResetForTests();
  SaveLoad::LoadPlayerPreferences();
  EXPECT_EQ(SaveLoad::PlayerCash(), 1234);
  EXPECT_EQ(SaveLoad::CurrentScene(), 2);
  EXPECT_FALSE(SaveLoad::IsSoundOn());
  EXPECT_TRUE(SaveLoad::IsAutoShoot());
  EXPECT_EQ(SaveLoad::TouchpadSensitivity(), 12.5f);
  // Compared exactly: the float comes back with the same value, not a rounded decimal.
  EXPECT_EQ(SaveLoad::TouchpadAimingSensitivity(), 0.1f);
  EXPECT_EQ(SaveLoad::GetCurrentWeapon(), "M4");
  ASSERT_NE(SaveLoad::GetBoughtWeapon("M4"), nullptr);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("M4")->BulletsCount, 120);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("M4")->BulletsInMagazine, 30);
}

// A setting changed without a save is discarded by the next scene's load.
TEST_F(SaveLoadTest, LoadDiscardsUnsavedChanges) {
  SaveLoad::SetIsSoundOn(false);
  SaveLoad::SavePlayerPreferences();
  SaveLoad::SetIsSoundOn(true);
  SaveLoad::SetTouchpadSensitivity(99);
  SaveLoad::LoadPlayerPreferences();
  EXPECT_FALSE(SaveLoad::IsSoundOn());
  // The file was saved with the default of 30, which replaces the unsaved 99.
  EXPECT_EQ(SaveLoad::TouchpadSensitivity(), 30.0f);
}

TEST_F(SaveLoadTest, GetBoughtWeaponReturnsTheRecordInTheList) {
  SaveLoad::AddNewBoughtWeapon(WeaponInf("AK47"));
  // The returned pointer shares the record in the list, so the change needs no UpdateWeapon. A
  // weapon made from a tag alone starts with 60 bullets, and 60 + 40 gives 100.
  SaveLoad::GetBoughtWeapon("AK47")->BulletsCount += 40;
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("AK47")->BulletsCount, 100);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("ak47"), nullptr);  // case-sensitive
  SaveLoad::SavePlayerPreferences();
  SaveLoad::ResetForTests();
  SaveLoad::LoadPlayerPreferences();
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("AK47")->BulletsCount, 100);
}

TEST_F(SaveLoadTest, UpdateWeaponMovesTheRecordToTheEnd) {
  for (const char* t : {"A", "B", "C"}) SaveLoad::AddNewBoughtWeapon(WeaponInf(t));
  // A reference to the live list, so the checks below see each later operation.
  const WeaponList& list = SaveLoad::Record().boughtWeapons;
  // Version counts changes to the list, not its elements: three appends give 3.
  EXPECT_EQ(list.Version(), 3);
  SaveLoad::UpdateWeapon(WeaponInf("A", 7, 8));
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(list.Version(), 5);  // one removal, one append
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("A")->BulletsCount, 7);
  SaveLoad::UpdateWeapon(WeaponInf("D"));  // no record yet: appended
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"B", "C", "A", "D"}));
  EXPECT_EQ(list.Version(), 6);
  // The record found by GetBoughtWeapon, changed and updated, is the same object at the end.
  auto b = SaveLoad::GetBoughtWeapon("B");
  b->BulletsCount = 1;
  // The same object is taken out of the list and appended again, so it must stay alive in between;
  // `b` also holds it here.
  SaveLoad::UpdateWeapon(b);
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"C", "A", "D", "B"}));
  EXPECT_EQ(list.At(3), b);
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(SaveLoadTest, DuplicateTagsFindAndUpdateTheEarlierRecord) {
  // Made as shared pointers so that the checks can compare identity: the three records have the
  // same tag and differ only as objects and in their counts.
  auto first = std::make_shared<WeaponInf>("AK", 1, 1);
  auto second = std::make_shared<WeaponInf>("AK", 2, 2);
  SaveLoad::AddNewBoughtWeapon(first);
  SaveLoad::AddNewBoughtWeapon(second);  // no duplicate test
  EXPECT_EQ(SaveLoad::Record().boughtWeapons.Count(), 2);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("AK"), first);
  auto third = std::make_shared<WeaponInf>("AK", 3, 3);
  // Removes only the first record with the tag and appends the new one: [first, second] becomes
  // [second, third], and a search now finds `second`.
  SaveLoad::UpdateWeapon(third);
  const WeaponList& list = SaveLoad::Record().boughtWeapons;
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0), second);
  EXPECT_EQ(list.At(1), third);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("AK"), second);
}

TEST_F(SaveLoadTest, TheSecondListIsSearchedOnlyByItsOwnOperation) {
  SaveLoad::AddNewBoughtWeapon(WeaponInf("A"));
  // Put into the second list directly, so each search can be tried with a tag that only the other
  // list holds.
  SaveLoad::Record().boughtWeaponssssssssssss.Add(std::make_shared<WeaponInf>("B"));
  EXPECT_EQ(SaveLoad::GetBoughtWeaponssssssssss("A"), nullptr);
  EXPECT_NE(SaveLoad::GetBoughtWeaponssssssssss("B"), nullptr);
  EXPECT_EQ(SaveLoad::GetBoughtWeapon("B"), nullptr);
}

TEST_F(SaveLoadTest, MissingRecordsAreLoggedAndIgnored) {
  engine::log::ScopedCapture log;
  SaveLoad::AddNewBoughtWeapon(std::shared_ptr<WeaponInf>());
  SaveLoad::UpdateWeapon(std::shared_ptr<WeaponInf>());
  EXPECT_EQ(SaveLoad::Record().boughtWeapons.Count(), 0);
  // Version still 0 shows that the list was not touched at all; a null record added and removed
  // again would leave the count at 0 but not the version.
  EXPECT_EQ(SaveLoad::Record().boughtWeapons.Version(), 0);
  EXPECT_TRUE(log->Contains("SaveLoad: AddNewBoughtWeapon", engine::log::Level::Error));
  EXPECT_TRUE(log->Contains("SaveLoad: UpdateWeapon", engine::log::Level::Error));
}

// The process may write at most `bytes` into any file while this lives; writes beyond fail with
// EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit comes down, so no write can meet the limit while
  // SIGXFSZ would still end the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered. The hard one keeps its value, so the destructor may raise
    // the soft limit again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the constructor in reverse: the limit is lifted before the old signal handler comes
  // back.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST_F(SaveLoadTest, ASaveThatFailsHalfWayReportsAndLeavesTheOldFileWhole) {
  SaveLoad::SetPlayerCash(500);
  SaveLoad::AddNewBoughtWeapon(WeaponInf("Old"));
  SaveLoad::SavePlayerPreferences();
  const std::string old = engine::ReadFile(file());

  SaveLoad::SetPlayerCash(900);
  for (int i = 0; i < 40; ++i) SaveLoad::AddNewBoughtWeapon(WeaponInf("New" + std::to_string(i)));
  const std::string wanted = EncodePlayerPreferences(SaveLoad::Record());
  // Makes sure that the limit below, the old size plus 100 bytes, falls inside the new file and
  // not after its end.
  ASSERT_GT(wanted.size(), old.size() + 200);
  {
    // The inner block ends the limit before the checks and the second save, which needs the full
    // size.
    FileSizeLimit limit(old.size() + 100);  // the new file stops part of the way in
    try {
      SaveLoad::SavePlayerPreferences();
      ADD_FAILURE() << "the save reported success";
    } catch (const SaveLoadError& e) {
      EXPECT_NE(std::string(e.what()).find("playerPreferences.pf"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(engine::ReadFile(file()), old);
  // The partly written temporary file is gone as well.
  EXPECT_EQ(Files(dataDir()), std::vector<std::string>{"playerPreferences.pf"});
  EXPECT_EQ(SaveLoad::PlayerCash(), 900);  // memory keeps its values
  // The one old weapon and the 40 new ones.
  EXPECT_EQ(SaveLoad::Record().boughtWeapons.Count(), 41);

  SaveLoad::SavePlayerPreferences();  // and the next save goes through
  // `wanted` was encoded before the failed save, so equality also shows that the failure changed
  // nothing in the record.
  EXPECT_EQ(engine::ReadFile(file()), wanted);
}

TEST_F(SaveLoadTest, ARecordTheReaderWouldRefuseIsNotWritten) {
  SaveLoad::SavePlayerPreferences();
  const std::string old = engine::ReadFile(file());
  // Makes the record too large for the decoder. The save must notice this before it replaces the
  // file, which is why the old bytes are compared at the end.
  for (int i = 0; i < 40000; ++i) SaveLoad::AddNewBoughtWeapon(std::make_shared<WeaponInf>("W"));
  try {
    SaveLoad::SavePlayerPreferences();
    ADD_FAILURE() << "saved a file the reader refuses";
  } catch (const SaveLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("would not read back"), std::string::npos) << e.what();
  }
  EXPECT_EQ(engine::ReadFile(file()), old);
}

TEST_F(SaveLoadTest, AFileThatDoesNotDecodeIsReportedAndKept) {
  SaveLoad::AddNewBoughtWeapon(WeaponInf("Kept"));
  SaveLoad::SavePlayerPreferences();
  std::string bytes = engine::ReadFile(file());
  // Cutting off the last 10 bytes leaves a file that begins correctly and ends too early.
  bytes.resize(bytes.size() - 10);
  engine::WriteFileAtomically(file(), bytes);

  SaveLoad::ResetForTests();
  // 77 is neither the default nor the saved value, so a load that changed the record before
  // failing would show.
  SaveLoad::SetPlayerCash(77);
  try {
    SaveLoad::LoadPlayerPreferences();
    ADD_FAILURE() << "a damaged file loaded";
  } catch (const SaveLoadError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("at byte "), std::string::npos) << what;
    // The message gives the byte where decoding stopped and the name under which the damaged file
    // is kept.
    EXPECT_NE(what.find("playerPreferences.pf.corrupt-1"), std::string::npos) << what;
  }
  EXPECT_EQ(SaveLoad::PlayerCash(), 77);  // the record in memory is unchanged
  EXPECT_EQ(engine::ReadFile(dataDir() / "playerPreferences.pf.corrupt-1"), bytes);
  // The damaged file was renamed, not copied, so the save path is free for the next save.
  EXPECT_FALSE(fs::exists(file()));

  // The next save starts a new file and leaves the damaged one where it is.
  SaveLoad::SavePlayerPreferences();
  SaveLoad::LoadPlayerPreferences();
  EXPECT_EQ(SaveLoad::PlayerCash(), 77);
  // A second damaged file takes the next free number, so corrupt-1 keeps its bytes.
  engine::WriteFileAtomically(file(), "garbage");
  EXPECT_THROW(SaveLoad::LoadPlayerPreferences(), SaveLoadError);
  EXPECT_EQ(Files(dataDir()), (std::vector<std::string>{"playerPreferences.pf.corrupt-1", "playerPreferences.pf.corrupt-2"}));
  EXPECT_EQ(engine::ReadFile(dataDir() / "playerPreferences.pf.corrupt-1"), bytes);
}

// Each makes the save path something that exists but cannot be read; `same` says whether it is
// still there unchanged.
struct UnreadableSave {
  const char* what;
  // Called with nothing at the path, as the loop removes what the case before has left.
  std::function<void(const fs::path&)> make;
  std::function<bool(const fs::path&)> same;
};

TEST_F(SaveLoadTest, AFileThatExistsButCannotBeReadIsNeverReplaced) {
  // Builds a check for one link target. It keeps the pointer only, so the target must outlive it,
  // as a string literal does.
  const auto isLinkTo = [](const char* target) {
    return [target](const fs::path& f) { return fs::is_symlink(f) && fs::read_symlink(f) == target; };
  };
  std::vector<UnreadableSave> cases = {
      {"a directory", [](const fs::path& f) { fs::create_directory(f); }, [](const fs::path& f) { return fs::is_directory(f); }},
      {"a pipe without a writer", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       [](const fs::path& f) { return fs::is_fifo(f); }},
      {"a link to an endless device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, isLinkTo("/dev/zero")},
      {"a link that loops", [](const fs::path& f) { fs::create_symlink(f.filename(), f); },
       [](const fs::path& f) { return fs::is_symlink(fs::symlink_status(f)); }},
  };
  if (::geteuid() != 0) {  // root reads a file whatever its permission bits
    cases.push_back({"a file without read permission",
                     [](const fs::path& f) {
                       // This case needs a real save, so it goes through SaveLoad and leaves 1234
                       // in memory; the reset after `make` clears that again.
                       SaveLoad::SetPlayerCash(1234);
                       SaveLoad::SavePlayerPreferences();
                       fs::permissions(f, fs::perms::none);
                     },
                     [](const fs::path& f) {
                       // Reading is allowed again first, since the check has to open the file to
                       // see that it still holds 1234.
                       fs::permissions(f, fs::perms::owner_read);
                       return DecodePlayerPreferences(engine::ReadFile(f)).cash == 1234;
                     }});
  }
  for (const UnreadableSave& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Removes a link itself and not what it points to, so /dev/zero is left alone. With `ec`,
    // errors do not throw.
    fs::remove_all(file(), ec);
    SaveLoad::ResetForTests();
    c.make(file());
    // Comes after `make`, so that the cash of 5 set next is known to be this case's own value.
    SaveLoad::ResetForTests();
    SaveLoad::SetPlayerCash(5);
    try {
      SaveLoad::LoadPlayerPreferences();
      ADD_FAILURE() << "the load reported success";
    } catch (const SaveLoadError& e) {
      // The error has to carry the full path, not just the file's name.
      EXPECT_NE(std::string(e.what()).find(file().string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(SaveLoad::PlayerCash(), 5);  // play goes on with the values in memory
    // Saving is refused too: a new file put in place by a rename would otherwise replace the link,
    // the pipe or the unreadable save.
    EXPECT_THROW(SaveLoad::SavePlayerPreferences(), SaveLoadError);
    EXPECT_TRUE(c.same(file()));
    // Unlike a file that does not decode, this one is not moved aside under a corrupt name, and no
    // temporary file stays.
    EXPECT_EQ(Files(dataDir()), std::vector<std::string>{"playerPreferences.pf"});
  }
  // Once it is gone, saves go through again.
  fs::remove_all(file());
  SaveLoad::SavePlayerPreferences();
  SaveLoad::LoadPlayerPreferences();
  EXPECT_EQ(SaveLoad::PlayerCash(), 5);
}

TEST_F(SaveLoadTest, AFileLongerThanAnySaveIsMovedAsideUnread) {
  // One byte over the limit, the shortest file that counts as too long.
  engine::WriteFileAtomically(file(), std::string(kMaxSaveBytes + 1, 'x'));
  EXPECT_THROW(SaveLoad::LoadPlayerPreferences(), SaveLoadError);
  EXPECT_EQ(Files(dataDir()), std::vector<std::string>{"playerPreferences.pf.corrupt-1"});
}

TEST_F(SaveLoadTest, TemporaryFilesOfKilledSavesAreRemovedAtTheLoad) {
  // Gets a process number that belongs to nobody: the child ends at once and waitpid collects it.
  // Until it is collected, an ended child still counts as an existing process.
  const pid_t child = ::fork();
  // _exit leaves without running the exit handlers or flushing the buffers that the child has
  // copied from the test process.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string name = "playerPreferences.pf.tmp-";
  // The suffixes are a dead process, the parent of this test, which is still running, and a text
  // that is no number.
  for (const std::string& suffix : {std::to_string(child), std::to_string(::getppid()), std::string("notapid")}) {
    engine::WriteFileAtomically(dataDir() / (name + suffix), "partial");
  }
  SaveLoad::LoadPlayerPreferences();
  // The dead process's file goes; a running process's file and other names stay.
  EXPECT_EQ(Files(dataDir()), (std::vector<std::string>{name + std::to_string(::getppid()), name + "notapid"}));
}

}  // namespace
}  // namespace Korvath
