// The whole game by `korvath sim --scene Menu --autoplay` from a fresh data directory: the bot
// takes the daily reward, buys a gun, plays level 1 until it is won, takes the victory video's
// 600 into the saved cash, and Next brings the menu back on the level list with level 2 unlocked.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/paths.h"
#include "game/menu/save_stream.h"
#include "tests/support/korvath_binary_test.h"

namespace {

class LevelsAutoplayTest : public korvath_test::KorvathBinaryTest {};

TEST_F(LevelsAutoplayTest, WinsLevelOneTakesTheVictoryRewardAndComesBackToTheLevelList) {
  const korvath_test::KorvathRun run = Sim("--scene Menu --autoplay --seed 3 --seconds 150");
  const std::string log = run.output();
  ASSERT_EQ(run.exit, 0) << log;
  const nlohmann::json r = Report();

  EXPECT_EQ(r["errors"], 0) << log;
  ASSERT_FALSE(r["levelsWon"].empty()) << r.dump();
  EXPECT_EQ(r["levelsWon"][0], 1);
  EXPECT_GE(r["unlocked"].get<int>(), 2);
  const auto& rewards = r["rewardsGranted"];
  EXPECT_NE(std::find(rewards.begin(), rewards.end(), 600), rewards.end()) << "the victory video's reward: " << rewards.dump();
  const Korvath::PlayerPreferences saved =
      Korvath::DecodePlayerPreferences(engine::ReadFile(DataDir() / "playerPreferences.pf"));
  EXPECT_EQ(saved.cash, r["cash"]);
  // The saved cash is the first start's 400, every reward (each victory's 600 among them), the
  // shop's spending and 5 a kill, each once: the kills of the run still going at the end are the
  // only ones not saved yet (the summary's "cash earned", when the run ends in a play scene).
  int rewardSum = 0;
  for (const auto& amount : rewards) rewardSum += amount.get<int>();
  std::smatch earned;
  ASSERT_TRUE(std::regex_search(log, earned, std::regex(", cash earned (\\d+),"))) << log;
  const int unsaved = r["scenesLoaded"].back() == "Play" ? std::stoi(earned[1].str()) : 0;
  EXPECT_EQ(saved.cash, 400 + rewardSum - r["cashSpent"].get<int>() + 5 * r["kills"].get<int>() - unsaved)
      << r.dump();

  // After the victory, Next opened the menu on the level list, where level 2 now takes a tap.
  const std::size_t won = log.find("胜利");
  ASSERT_NE(won, std::string::npos);
  const std::size_t next = log.find("taps Canvas/WinPanel/Reward600/Ok", won);
  ASSERT_NE(next, std::string::npos) << log.substr(won, 2000);
  const std::size_t after = log.find("Autoplay: taps", next + 1);
  ASSERT_NE(after, std::string::npos);
  const std::string levelTwo = "Autoplay: taps Canvas/Locations/Levels/Content/Level2";
  EXPECT_EQ(log.compare(after, levelTwo.size(), levelTwo), 0) << log.substr(after, 200);
}

}  // namespace
