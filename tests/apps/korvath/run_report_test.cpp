// `korvath sim --report FILE`: the run report, run as the real binary.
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

class RunReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvath-report-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  /// Runs `korvath sim ARGS --report FILE` in a fresh data directory; returns the exit code.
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

TEST_F(RunReportTest, ThePlaySceneReportsTheRunAndThePlayer) {
  ASSERT_EQ(Sim("--scene Play --seconds 2"), 0) << Output();
  const nlohmann::json r = Report();
  EXPECT_EQ(r["scene"], "Play");
  EXPECT_EQ(r["frames"], 120);
  EXPECT_NEAR(r["gameTime"].get<double>(), 2.0, 1e-3);
  EXPECT_EQ(r["errors"], 0);
  EXPECT_EQ(r["kills"], 0);
  EXPECT_EQ(r["cash"], 400);  // the bridge's first-run grant, saved at once
  const nlohmann::json& p = r["player"];
  ASSERT_TRUE(p.is_object()) << r.dump();
  EXPECT_EQ(p["health"], 100);
  EXPECT_EQ(p["dead"], false);
  ASSERT_TRUE(p["weapon"].is_string()) << "a new record shows the scene's gun: " << p.dump();
  EXPECT_GT(p["magazine"].get<int>(), 0);
  EXPECT_GE(p["reserve"].get<int>(), 0);
  EXPECT_EQ(p["grenades"], 1);
  ASSERT_EQ(p["position"].size(), 3u);
  // The summary line tells the same for a run without --autoplay.
  EXPECT_NE(Output().find("player health 100.0, player died no, weapon " + p["weapon"].get<std::string>()),
            std::string::npos)
      << Output();
}

TEST_F(RunReportTest, ASceneWithoutPlayerAndASceneThatDoesNotLoad) {
  ASSERT_EQ(Sim("--scene core_demo --seconds 0.5"), 0) << Output();
  nlohmann::json r = Report();
  EXPECT_EQ(r["frames"], 30);
  EXPECT_TRUE(r["player"].is_null()) << r.dump();
  EXPECT_NE(Output().find(", no player"), std::string::npos) << Output();

  // The run ends before its first frame; the report still comes, with the error counted.
  EXPECT_EQ(Sim("--scene no_such_scene --seconds 1"), 1) << Output();
  r = Report();
  EXPECT_EQ(r["frames"], 0);
  EXPECT_GE(r["errors"].get<int>(), 1) << r.dump();
  EXPECT_TRUE(r["player"].is_null());
}

TEST_F(RunReportTest, AnUnwritableReportFailsTheRun) {
  const std::string cmd = std::string("'") + KORVATH_BINARY + "' sim --scene core_demo --seconds 0.1 --data-dir '" +
                          dir_.string() + "' --report '" + (dir_ / "missing/dir/r.json").string() + "' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
}

}  // namespace
