// The settings through the real binary: a menu run changes settings with the mouse and a key, the
// preference file keeps them, and the next run's autoplay bot plays with them as a person would
// (the mouse the other way up, faster, and the new reload key).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/paths.h"

namespace {

namespace fs = std::filesystem;

class SettingsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvath-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  /// Runs `korvath sim ARGS` on the data directory DATA; returns its report.
  nlohmann::json Sim(const std::string& data, const std::string& args) {
    const fs::path report = dir_ / (data + ".json");
    const std::string cmd = std::string("'") + KORVATH_BINARY + "' sim " + args + " --data-dir '" +
                            (dir_ / data).string() + "' --report '" + report.string() + "' >'" +
                            (dir_ / (data + ".out")).string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << engine::ReadFile(dir_ / (data + ".out"));
    return nlohmann::json::parse(engine::ReadFile(report));
  }
  fs::path dir_;
};

TEST_F(SettingsRunTest, SettingsChangedInTheMenuAreKeptAndTheNextRunPlaysWithThem) {
  const fs::path timeline = dir_ / "menu.txt";
  std::ofstream(timeline) << "4.0 click Canvas/Home/Settings\n"
                             "4.5 click Canvas/Settings/More\n"
                             "5.0 click Canvas/Settings/GameSettings/InvertYMouse\n"
                             "5.5 click Canvas/Settings/GameSettings/KeyReload\n"
                             "6.0 key press T\n"
                             "6.5 click Canvas/Settings/GameSettings/Back\n";
  const nlohmann::json menu = Sim("player", "--scene Menu --seconds 7 --input '" + timeline.string() + "'");
  EXPECT_EQ(menu["errors"], 0);
  const nlohmann::json prefs = nlohmann::json::parse(engine::ReadFile(dir_ / "player" / "prefs.json"));
  EXPECT_EQ(prefs["ints"]["settings.invertYMouse"], 1) << prefs.dump();
  EXPECT_EQ(prefs["strings"]["settings.key.reload"], "T") << prefs.dump();

  const nlohmann::json play = Sim("player", "--scene Play --autoplay --seconds 40 --seed 7");
  EXPECT_EQ(play["errors"], 0);
  EXPECT_GE(play["kills"].get<int>(), 1) << play.dump();
  EXPECT_FALSE(play["player"]["dead"].get<bool>()) << play.dump();
}

}  // namespace
