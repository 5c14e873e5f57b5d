// `korvath sim --record FILE` and `--input FILE`: a recorded autoplay run replays to the same end
// state, as the real binary.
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

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvath-replay-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  /// Runs `korvath sim ARGS` with its own fresh data directory NAME; returns its report.
  nlohmann::json Sim(const std::string& name, const std::string& args) {
    const fs::path report = dir_ / (name + ".json");
    const std::string cmd = std::string("'") + KORVATH_BINARY + "' sim " + args + " --data-dir '" +
                            (dir_ / name).string() + "' --report '" + report.string() + "' >'" +
                            (dir_ / (name + ".out")).string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << engine::ReadFile(dir_ / (name + ".out"));
    return nlohmann::json::parse(engine::ReadFile(report));
  }
  fs::path dir_;
};

TEST_F(ReplayTest, ARecordedAutoplayRunReplaysToTheSameStateHash) {
  const std::string recording = (dir_ / "run.txt").string();
  const nlohmann::json played = Sim("played", "--scene Play --autoplay --seconds 12 --record '" + recording + "'");
  const std::string text = engine::ReadFile(recording);
  EXPECT_NE(text.find(" mouse delta "), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find(" axis Vertical 1"), std::string::npos) << text.substr(0, 400);

  const nlohmann::json replayed = Sim("replayed", "--scene Play --input '" + recording + "' --seconds 12");
  ASSERT_TRUE(played["stateHash"].is_string()) << played.dump();
  EXPECT_EQ(replayed["stateHash"], played["stateHash"]);
  EXPECT_EQ(replayed["errors"], 0);
  EXPECT_EQ(replayed["player"]["position"], played["player"]["position"]);
  EXPECT_EQ(replayed["kills"], played["kills"]);

  // The hash follows the state: the same scene left alone ends elsewhere.
  const nlohmann::json idle = Sim("idle", "--scene Play --seconds 12");
  EXPECT_NE(idle["stateHash"], played["stateHash"]);
}

}  // namespace
