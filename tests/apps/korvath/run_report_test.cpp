// `korvath sim --report FILE`: the run report, run as the real binary.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/korvath_binary_test.h"

namespace {

class RunReportTest : public korvath_test::KorvathBinaryTest {};

TEST_F(RunReportTest, ThePlaySceneReportsTheRunAndThePlayer) {
  const korvath_test::KorvathRun run = Sim("--scene Play --seconds 2");
  ASSERT_EQ(run.exit, 0) << run.output();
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
  EXPECT_NE(run.output().find("player health 100.0, player died no, weapon " + p["weapon"].get<std::string>()),
            std::string::npos)
      << run.output();
}

TEST_F(RunReportTest, ASceneWithoutPlayerAndASceneThatDoesNotLoad) {
  const korvath_test::KorvathRun demo = Sim("--scene core_demo --seconds 0.5");
  ASSERT_EQ(demo.exit, 0) << demo.output();
  nlohmann::json r = Report();
  EXPECT_EQ(r["frames"], 30);
  EXPECT_TRUE(r["player"].is_null()) << r.dump();
  EXPECT_NE(demo.output().find(", no player"), std::string::npos) << demo.output();

  // The run ends before its first frame; the report still comes, with the error counted.
  const korvath_test::KorvathRun missing = Sim("--scene no_such_scene --seconds 1");
  EXPECT_EQ(missing.exit, 1) << missing.output();
  r = Report();
  EXPECT_EQ(r["frames"], 0);
  EXPECT_GE(r["errors"].get<int>(), 1) << r.dump();
  EXPECT_TRUE(r["player"].is_null());
}

TEST_F(RunReportTest, AnUnwritableReportFailsTheRun) {
  const korvath_test::KorvathRun run = Korvath("sim --scene core_demo --seconds 0.1 --data-dir " + Quote(dir().string()) +
                                                " --report " + Quote((dir() / "missing/dir/r.json").string()));
  EXPECT_EQ(run.exit, 1) << run.output();
}

}  // namespace
