// `korvath save`: dump and write, run as the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/paths.h"
#include "tests/support/korvath_binary_test.h"

namespace {

namespace fs = std::filesystem;

using korvath_test::KorvathRun;

class SaveCommandTest : public korvath_test::KorvathBinaryTest {
 protected:
  /// Runs `korvath save ARGS`.
  KorvathRun Save(const std::string& args) const { return Korvath("save " + args); }
  // Quoted for the shell, so use it only inside command arguments; Put and Get take the bare name.
  std::string Path(const std::string& name) const { return Quote((dir() / name).string()); }
  void Put(const std::string& name, const std::string& bytes) const { engine::WriteFileAtomically(dir() / name, bytes); }
  std::string Get(const std::string& name) const { return engine::ReadFile(dir() / name); }
};

fs::path Seeds() { return fs::path(KORVATH_SOURCE_DIR) / "fuzz/corpus/save_reader_fuzz"; }

// Takes each seed file through dump and write and compares the result with the start. A file added
// to the seed directory is picked up by itself, but its name decides which comparison it gets.
TEST_F(SaveCommandTest, DumpThenWriteReproducesTheFile) {
  int files = 0;
  for (const auto& seed : fs::directory_iterator(Seeds())) {
    SCOPED_TRACE(seed.path().filename().string());
    const std::string original = engine::ReadFile(seed.path());
    const KorvathRun dump = Save("dump '" + seed.path().string() + "'");
    ASSERT_EQ(dump.exit, 0) << dump.err;
    // Only standard output is kept as the record, so anything dump printed there besides the JSON
    // would reach write as well.
    Put("record.json", dump.out);
    const KorvathRun write = Save("write " + Path("record.json") + " " + Path("again.pf"));
    ASSERT_EQ(write.exit, 0) << write.err;
    // Files of this game come back byte for byte; another writer's file comes back in this
    // writer's form with the same content.
    if (seed.path().filename().string().starts_with("other_writer")) {
      // The bytes must differ here, so sameness is judged by dumping the rewritten file and
      // comparing the two dumps.
      EXPECT_NE(Get("again.pf"), original);
      EXPECT_EQ(Save("dump " + Path("again.pf")).out, dump.out);
    } else {
      EXPECT_EQ(Get("again.pf"), original);
    }
    ++files;
  }
  // Without this, an empty seed directory would pass with nothing compared.
  EXPECT_GE(files, 3);
}

TEST_F(SaveCommandTest, DumpShowsEveryFieldAndTheListBookkeeping) {
  const KorvathRun dump = Save("dump '" + (Seeds() / "shared_record_and_texts.pf").string() + "'");
  ASSERT_EQ(dump.exit, 0) << dump.err;
  const auto j = nlohmann::json::parse(dump.out);
  for (const char* key : {"cash", "currentWeapon", "boughtWeapons", "boughtWeaponssssssssssss", "isSoundOn",
                          "currentScene", "isAutoShoot", "touchpadSensitivity", "touchpadAimingSensitivity"})
    EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(j["cash"], 100);
  EXPECT_EQ(j["currentWeapon"], "AK47");
  // Capacity, count and version are separate values of the list: 8 slots, 5 in use. The capacity
  // and the version could not be worked out from the items alone.
  EXPECT_EQ(j["boughtWeapons"]["capacity"], 8);
  EXPECT_EQ(j["boughtWeapons"]["count"], 5);
  EXPECT_EQ(j["boughtWeapons"]["version"], 7);
  // The third item is the first record again, shown as a reference; a second copy would hide that
  // the two are shared.
  EXPECT_EQ(j["boughtWeapons"]["items"][2]["sameAs"], "boughtWeapons[0]");
  EXPECT_TRUE(j["boughtWeapons"]["items"][3]["Tag"].is_null());
  EXPECT_EQ(j["boughtWeapons"]["items"][4]["Tag"], "枪");
  // Exact on purpose: the float 0.1 widened to a double is about 0.100000001490116 and would not
  // equal 0.1.
  EXPECT_EQ(j["touchpadSensitivity"].get<double>(), 0.1);  // the float's shortest text
  EXPECT_EQ(j["boughtWeaponssssssssssss"]["capacity"], 0);
}

TEST_F(SaveCommandTest, ErrorsGoToStandardErrorWithANonZeroExit) {
  std::string damaged = engine::ReadFile(Seeds() / "five_weapons.pf");
  // Changes a byte without changing the length, so the reader has to notice bad content and not a
  // short file.
  damaged[20] = 'x';
  Put("damaged.pf", damaged);
  const std::string good =
      R"({"cash":1,"currentWeapon":null,"boughtWeapons":{"capacity":0,"count":0,"version":0,"items":[]},)"
      R"("boughtWeaponssssssssssss":{"capacity":0,"count":0,"version":0,"items":[]},"isSoundOn":true,)"
      R"("currentScene":0,"isAutoShoot":false,"touchpadSensitivity":30,"touchpadAimingSensitivity":14})";
  Put("good.json", good);
  // Drops the closing brace to append one more field, which leaves valid JSON with a single thing
  // wrong.
  Put("unknown.json", good.substr(0, good.size() - 1) + R"(,"extra":1})");
  // find stops at the first match, the count of boughtWeapons, which is why the message expected
  // below names that list. The 9 is the length of the replaced text; the items stay empty, so a
  // count of 1 contradicts them.
  Put("count.json", std::string(good).replace(good.find(R"("count":0)"), 9, R"("count":1)"));
  // One more than a signed 32-bit integer can hold.
  Put("range.json", std::string(good).replace(good.find(R"("cash":1)"), 8, R"("cash":2147483648)"));
  Put("broken.json", "{\"cash\":");
  // Valid for a JSON parser that lets the last value win, which would quietly turn cash 1 into 5.
  Put("twice.json", good.substr(0, good.size() - 1) + R"(,"cash":5})");
  Put("long.json", std::string(good).replace(good.find(R"("currentWeapon":null)"), 20,
                                             "\"currentWeapon\":\"" + std::string(70000, 'W') + "\""));
  Put("huge.pf", std::string(3 << 20, 'x'));
  // The target of most refused writes below; its text is checked after the loop to show that none
  // of them touched it.
  Put("keep.pf", "old contents");
  // Nothing opens the other end, so a plain blocking open of the pipe would hang the test; the
  // command has to look at the file type first.
  ASSERT_EQ(::mkfifo((dir() / "pipe").c_str(), 0600), 0);

  struct Case {
    std::string args;
    int exit;
    std::string message;
  };
  const Case cases[] = {
      {"", 2, "usage"},
      {"dump", 2, "usage"},
      {"dump " + Path("missing.pf"), 1, "missing.pf"},
      {"dump " + Path("damaged.pf"), 1, "at byte"},
      {"write " + Path("unknown.json") + " " + Path("keep.pf"), 1, "unknown field \"extra\""},
      {"write " + Path("count.json") + " " + Path("keep.pf"), 1, "boughtWeapons.count"},
      {"write " + Path("range.json") + " " + Path("keep.pf"), 1, "cash is outside"},
      {"write " + Path("broken.json") + " " + Path("keep.pf"), 1, "broken.json"},
      {"write " + Path("good.json") + " '" + (dir() / "no-such-dir" / "x.pf").string() + "'", 1, "x.pf"},
      {"write " + Path("twice.json") + " " + Path("keep.pf"), 1, "\"cash\" appears twice"},
      {"write " + Path("long.json") + " " + Path("keep.pf"), 1, "would not read back"},
      {"write " + Path("good.json") + " " + Path("pipe"), 1, "not a regular file"},
      {"dump " + Path("huge.pf"), 1, "longer than"},
      {"dump " + Path("pipe"), 1, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const KorvathRun r = Save(c.args);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A failed dump must leave standard output empty, or a script could take part of a record for
    // a whole one.
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  EXPECT_EQ(Get("keep.pf"), "old contents");
  // Writing by renaming a new file over the target would have replaced the pipe with a regular
  // file.
  EXPECT_TRUE(fs::is_fifo(dir() / "pipe"));
  // The same target now takes a good record, so the refusals above came from their inputs and not
  // from keep.pf.
  const KorvathRun ok = Save("write " + Path("good.json") + " " + Path("keep.pf"));
  EXPECT_EQ(ok.exit, 0) << ok.err;
  EXPECT_EQ(nlohmann::json::parse(Save("dump " + Path("keep.pf")).out)["cash"], 1);
}

}  // namespace
