// `korvath sim --scene demo --autoplay`: the bot plays the zombie scenario through its stages, every
// zombie kind does what it does, the player is hit and the helicopter of the last stage fires.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/korvath_binary_test.h"

namespace {

class ZombieRunTest : public korvath_test::KorvathBinaryTest {};

TEST_F(ZombieRunTest, AutoplayReachesStageThreeWithTheStagesInOrderEveryKindInActionAndNoErrorLine) {
  const korvath_test::KorvathRun run = Sim("--scene demo --autoplay --seconds 240 --seed 3");
  const std::string out = run.output();
  ASSERT_EQ(run.exit, 0) << out;
  const nlohmann::json r = Report();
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
}

}  // namespace
