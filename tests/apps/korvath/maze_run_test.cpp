// `korvath sim --scene maze --seed N --report FILE`: the seed picks the maze, the report names it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/paths.h"

namespace {

namespace fs = std::filesystem;

class MazeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvath-maze-run-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  /// Runs `korvath sim ARGS --report FILE`; returns the exit code.
  int Sim(const std::string& args) {
    const std::string cmd = std::string("'") + KORVATH_BINARY + "' sim " + args + " --data-dir '" + dir_.string() +
                            "' --report '" + (dir_ / "report.json").string() + "' >'" + (dir_ / "out").string() +
                            "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  nlohmann::json Report() const { return nlohmann::json::parse(engine::ReadFile(dir_ / "report.json")); }
  std::string Output() const { return engine::ReadFile(dir_ / "out"); }
  fs::path dir_;
};

TEST_F(MazeRunTest, TheSeedPicksTheMazeAndTheReportNamesIt) {
  auto maze = [&](int seed) {
    EXPECT_EQ(Sim("--scene maze --seconds 0.5 --seed " + std::to_string(seed)), 0) << Output();
    const nlohmann::json r = Report();
    EXPECT_EQ(r["errors"], 0) << Output();
    EXPECT_GE(r["mazeRooms"].get<int>(), 17) << "the start room and at least roomsCountToGenerate more";
    EXPECT_EQ(r["mazeHash"].get<std::string>().size(), 16u);
    return r["mazeHash"].get<std::string>() + "/" + std::to_string(r["mazeRooms"].get<int>());
  };
  const std::string first = maze(4);
  EXPECT_EQ(maze(4), first);
  EXPECT_NE(maze(5), first);
}

TEST_F(MazeRunTest, ASeedAboveTheMazeRangeIsRefusedAndOtherScenesHaveNoMaze) {
  EXPECT_EQ(Sim("--scene maze --seconds 0.1 --seed 2147483648"), 2);
  EXPECT_NE(Output().find("a maze seed is at most 2147483647"), std::string::npos) << Output();
  ASSERT_EQ(Sim("--scene core_demo --seconds 0.1 --seed 2147483648"), 0) << Output();
  EXPECT_TRUE(Report()["mazeRooms"].is_null());
  EXPECT_TRUE(Report()["mazeHash"].is_null());
}

}  // namespace
