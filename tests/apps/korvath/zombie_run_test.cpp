// `korvath sim --scene demo --autoplay`: the bot plays the zombie scenario through its stages, every
// zombie kind does what it does, the player is hit and the helicopter of the last stage fires.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/platform/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(ZombieRunTest, AutoplayReachesStageThreeWithTheStagesInOrderEveryKindInActionAndNoErrorLine) {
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
  EXPECT_GT(r["hitsTaken"].get<int>(), 0) << "the zombies' blows and bottles reach the player";
  EXPECT_GE(r["copterSalvos"].get<int>(), 1) << "the helicopter of the last stage fires";
  EXPECT_GE(r["rocketBlasts"].get<int>(), 1) << "its projectiles blast where they land";

  // Every kind of zombie in the scene did what its kind does: the chasers woke, walked up and
  // attacked, the throwers threw, the big zombie came on until it stopped.
  const std::set<std::string> chaser{"woke", "chased", "attacked"};
  const std::map<std::string, std::set<std::string>> want{
      {"first", chaser},
      {"plain", chaser},
      {"epileptic", chaser},
      {"bottle", chaser},
      {"sledgehammer", chaser},
      {"sledgehammer with bottle", chaser},
      {"running thrower", {"woke", "chased", "threw"}},
      {"standing thrower", {"woke", "attacked", "threw"}},
      {"big", {"woke", "chased"}},
  };
  ASSERT_TRUE(r["zombieKinds"].is_object()) << r.dump(1);
  std::map<std::string, std::set<std::string>> got;
  for (const auto& [kind, done] : r["zombieKinds"].items()) got[kind] = done.get<std::set<std::string>>();
  for (const auto& [kind, needs] : want) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(got.count(kind)) << "no zombie of this kind woke\n" << r["zombieKinds"].dump();
    for (const std::string& what : needs) EXPECT_TRUE(got[kind].count(what)) << what;
  }
  EXPECT_EQ(got.size(), want.size()) << r["zombieKinds"].dump();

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
