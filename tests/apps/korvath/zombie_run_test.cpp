// `korvath sim --scene demo --autoplay`: the bot plays the zombie scenario through its stages.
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

TEST(ZombieRunTest, AutoplayReachesStageThreeWithTheStagesInOrderAndNoErrorLine) {
  char pattern[] = "/tmp/korvath-zombie-run-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string cmd = std::string("'") + KORVATH_BINARY + "' sim --scene demo --autoplay --seconds 240 --seed 3" +
                          " --data-dir '" + dir.string() + "' --report '" + (dir / "report.json").string() + "' >'" +
                          (dir / "out").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string out = engine::ReadFile(dir / "out");
  const nlohmann::json r = nlohmann::json::parse(engine::ReadFile(dir / "report.json"));
  EXPECT_EQ(r["errors"], 0) << out;
  EXPECT_EQ(r["stage"], 3) << out;
  EXPECT_GE(r["zombiesKilled"].get<int>(), 8) << "the first zombie, stage 1's and stage 2's six";
  EXPECT_GE(r["bottlesThrown"].get<int>(), 1);
  const auto s1 = out.find("PlayerControl: stage 1");
  const auto s2 = out.find("PlayerControl: stage 2");
  const auto s3 = out.find("PlayerControl: stage 3");
  ASSERT_NE(s3, std::string::npos) << out;
  EXPECT_LT(s1, s2);
  EXPECT_LT(s2, s3);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
