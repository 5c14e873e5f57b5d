// `korvath sim`: the exits of runs that cannot start, run as the real binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/paths.h"
#include "tests/support/korvath_binary_test.h"

namespace {

namespace fs = std::filesystem;
using korvath_test::KorvathRun;

// A content directory of its own: the real layers and the scene list with scenes of the test's.
class SimCommandTest : public korvath_test::KorvathBinaryTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir() / "content" / "scenes");
    fs::copy_file(fs::path(KORVATH_SOURCE_DIR) / "data" / "layers.json", dir() / "content" / "layers.json");
    engine::WriteFileAtomically(dir() / "content" / "scenes" / "list.json",
                                R"({"scenes": ["Menu", "Fine", "List", "ObjectsNotAList", "Truncated"]})");
    Scene("Fine", R"({"name": "Fine", "objects": [{"name": "Lamp"}]})");
    // List and ObjectsNotAList are valid JSON of the wrong shape, while Truncated stops inside a
    // value, so both the parser's errors and the loader's own checks are reached.
    Scene("List", "[1, 2, 3]");
    Scene("ObjectsNotAList", R"({"objects": {}})");
    Scene("Truncated", R"({"objects": [{"name": )");
  }
  void Scene(const std::string& name, const std::string& text) const {
    engine::WriteFileAtomically(dir() / "content" / "scenes" / (name + ".json"), text);
  }
  std::string ScenePath(const std::string& name) const { return (dir() / "content" / "scenes" / (name + ".json")).string(); }
  /// `korvath sim ARGS` with the content directory above.
  KorvathRun Sim(const std::string& args) const {
    // The class name is needed because this Sim hides the inherited one. The variable points the
    // binary at the test's content directory for this run.
    return KorvathBinaryTest::Sim(args, "run", "KORVATH_CONTENT=" + Quote((dir() / "content").string()));
  }
};

TEST_F(SimCommandTest, RunsThatCannotStartExitNonZeroAndSayWhy) {
  struct Case {
    std::string args;
    int exit;
    std::string message;
  };
  // Exit 2 is for an option value that is refused, exit 1 for a scene that fails to load. 1e300 is
  // a well-formed number, so only a range check can refuse it; the inner quotes in ' 7' keep the
  // leading space through the shell.
  const Case cases[] = {
      {"--scene Fine --seconds 1x", 2, "--seconds"},
      {"--scene Fine --seconds 1e300", 2, "--seconds"},
      {"--scene Fine --seconds -1", 2, "--seconds"},
      {"--scene Fine --seed -1", 2, "--seed"},
      {"--scene Fine --seed ' 7'", 2, "--seed"},
      {"--scene List --seconds 1", 1, ScenePath("List")},
      {"--scene ObjectsNotAList --seconds 1", 1, ScenePath("ObjectsNotAList")},
      {"--scene Truncated --seconds 1", 1, "Truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const KorvathRun r = Sim(c.args);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The summary line belongs to a run that took place, so its absence shows that the command
    // stopped before that.
    EXPECT_EQ(r.out.find("summary:"), std::string::npos) << "no run is reported: " << r.out;
  }
  // The control case: it uses the same content directory, so the failures above come from their
  // own arguments and scenes. Half a second gives 30 frames, at 60 a second.
  const KorvathRun fine = Sim("--scene Fine --seconds 0.5 --seed 7");
  EXPECT_EQ(fine.exit, 0) << fine.err;
  EXPECT_NE(fine.out.find("frames 30"), std::string::npos) << fine.out;
}

}  // namespace
