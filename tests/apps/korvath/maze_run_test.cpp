// `korvath sim --scene maze --seed N --report FILE`: the seed picks the maze, the report names it.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/korvath_binary_test.h"

namespace {

class MazeRunTest : public korvath_test::KorvathBinaryTest {};

TEST_F(MazeRunTest, TheSeedPicksTheMazeAndTheReportNamesIt) {
  // Joins the hash and the room count, as in HASH/17, so one string comparison covers both. The
  // checks inside are EXPECTs because gtest's ASSERTs cannot be used in a function that returns a
  // value.
  auto maze = [&](int seed) {
    const korvath_test::KorvathRun run = Sim("--scene maze --seconds 0.5 --seed " + std::to_string(seed));
    EXPECT_EQ(run.exit, 0) << run.output();
    const nlohmann::json r = Report();
    EXPECT_EQ(r["errors"], 0) << run.output();
    EXPECT_GE(r["mazeRooms"].get<int>(), 17) << "the start room and at least roomsCountToGenerate more";
    EXPECT_EQ(r["mazeHash"].get<std::string>().size(), 16u);
    return r["mazeHash"].get<std::string>() + "/" + std::to_string(r["mazeRooms"].get<int>());
  };
  const std::string first = maze(4);
  // Running seed 4 twice shows that a maze can be repeated; seed 5 rules out a generator that
  // ignores its seed.
  EXPECT_EQ(maze(4), first);
  EXPECT_NE(maze(5), first);
}

TEST_F(MazeRunTest, ASeedAboveTheMazeRangeIsRefusedAndOtherScenesHaveNoMaze) {
  // One above the largest signed 32-bit value. The same number is accepted for core_demo below, so
  // the limit belongs to the maze scene and not to --seed itself.
  const korvath_test::KorvathRun refused = Sim("--scene maze --seconds 0.1 --seed 2147483648");
  EXPECT_EQ(refused.exit, 2);
  EXPECT_NE(refused.output().find("a maze seed is at most 2147483647"), std::string::npos) << refused.output();
  const korvath_test::KorvathRun other = Sim("--scene core_demo --seconds 0.1 --seed 2147483648");
  ASSERT_EQ(other.exit, 0) << other.output();
  EXPECT_TRUE(Report()["mazeRooms"].is_null());
  EXPECT_TRUE(Report()["mazeHash"].is_null());
}

}  // namespace
