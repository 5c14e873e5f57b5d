// `korvath sim --record FILE` and `--input FILE`: a recorded autoplay run replays to the same end
// state, as the real binary.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/paths.h"
#include "tests/support/korvath_binary_test.h"

namespace {

class ReplayTest : public korvath_test::KorvathBinaryTest {
 protected:
  /// Runs `korvath sim ARGS` with its own fresh data directory NAME; returns its report.
  nlohmann::json Run(const std::string& name, const std::string& args) const {
    const korvath_test::KorvathRun run = Sim(args, name);
    EXPECT_EQ(run.exit, 0) << run.output();
    return Report(name);
  }
};

TEST_F(ReplayTest, ARecordedAutoplayRunReplaysToTheSameStateHash) {
  const std::string recording = (dir() / "run.txt").string();
  const nlohmann::json played = Run("played", "--scene Play --autoplay --seconds 12 --record '" + recording + "'");
  const std::string text = engine::ReadFile(recording);
  EXPECT_NE(text.find(" mouse delta "), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find(" axis Vertical 1"), std::string::npos) << text.substr(0, 400);

  const nlohmann::json replayed = Run("replayed", "--scene Play --input '" + recording + "' --seconds 12");
  ASSERT_TRUE(played["stateHash"].is_string()) << played.dump();
  EXPECT_EQ(replayed["stateHash"], played["stateHash"]);
  EXPECT_EQ(replayed["errors"], 0);
  EXPECT_EQ(replayed["player"]["position"], played["player"]["position"]);
  EXPECT_EQ(replayed["kills"], played["kills"]);

  // The hash follows the state: the same scene left alone ends elsewhere.
  const nlohmann::json idle = Run("idle", "--scene Play --seconds 12");
  EXPECT_NE(idle["stateHash"], played["stateHash"]);
}

}  // namespace
