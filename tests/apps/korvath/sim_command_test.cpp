// `korvath sim`: the exits of runs that cannot start, run as the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/paths.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int exit = -1;
  std::string out, err;
};

// A content directory of its own: the real layers and the scene list with scenes of the test's.
class SimCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvath-simcmd-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "content" / "scenes");
    fs::copy_file(fs::path(KORVATH_SOURCE_DIR) / "data" / "layers.json", dir_ / "content" / "layers.json");
    engine::WriteFileAtomically(dir_ / "content" / "scenes" / "list.json",
                                R"({"scenes": ["Menu", "Fine", "List", "ObjectsNotAList", "Truncated"]})");
    Scene("Fine", R"({"name": "Fine", "objects": [{"name": "Lamp"}]})");
    Scene("List", "[1, 2, 3]");
    Scene("ObjectsNotAList", R"({"objects": {}})");
    Scene("Truncated", R"({"objects": [{"name": )");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Scene(const std::string& name, const std::string& text) const {
    engine::WriteFileAtomically(dir_ / "content" / "scenes" / (name + ".json"), text);
  }
  std::string ScenePath(const std::string& name) const { return (dir_ / "content" / "scenes" / (name + ".json")).string(); }

  Result Sim(const std::string& args) const {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string cmd = "KORVATH_CONTENT='" + (dir_ / "content").string() + "' '" + KORVATH_BINARY + "' sim " +
                            args + " --data-dir '" + (dir_ / "user").string() + "' >'" + out.string() + "' 2>'" +
                            err.string() + "'";
    const int status = std::system(cmd.c_str());
    Result r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = engine::ReadFile(out);
    r.err = engine::ReadFile(err);
    return r;
  }

  fs::path dir_;
};

TEST_F(SimCommandTest, RunsThatCannotStartExitNonZeroAndSayWhy) {
  struct Case {
    std::string args;
    int exit;
    std::string message;
  };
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
    const Result r = Sim(c.args);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("summary:"), std::string::npos) << "no run is reported: " << r.out;
  }
  const Result fine = Sim("--scene Fine --seconds 0.5 --seed 7");
  EXPECT_EQ(fine.exit, 0) << fine.err;
  EXPECT_NE(fine.out.find("frames 30"), std::string::npos) << fine.out;
}

}  // namespace
