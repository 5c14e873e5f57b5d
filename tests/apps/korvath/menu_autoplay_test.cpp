// `korvath sim --scene Menu --autoplay` from a fresh data directory: the bot buys a gun in the
// shop, the play scene carries it, and a finished run goes back to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/culture.h"
#include "engine/platform/paths.h"
#include "game/menu/save_load.h"
#include "game/menu/save_stream.h"
#include "tests/support/korvath_binary_test.h"

namespace {

namespace fs = std::filesystem;

class MenuAutoplayTest : public korvath_test::KorvathBinaryTest {
 protected:
  /// Runs the menu by autoplay for `seconds` with `seed` in the data directory `name`; returns the
  /// report.
  nlohmann::json Run(const std::string& name, int seconds, int seed, const std::string& extra = "") const {
    const korvath_test::KorvathRun run =
        Sim("--scene Menu --autoplay --seed " + std::to_string(seed) + " --seconds " + std::to_string(seconds) + extra, name);
    EXPECT_EQ(run.exit, 0) << run.output();
    return Report(name);
  }
  Korvath::PlayerPreferences Saved(const std::string& name) const {
    return Korvath::DecodePlayerPreferences(engine::ReadFile(DataDir(name) / "playerPreferences.pf"));
  }
};

TEST_F(MenuAutoplayTest, BuysTheBestGunItCanAffordCarriesItAndComesBackAfterTheRun) {
  // Into the first run: the first-run grant of 400 and the daily reward's video (400) buy the Val
  // (600), the best gun within them.
  const nlohmann::json r = Run("first", 20, 3);
  EXPECT_EQ(r["errors"], 0);
  EXPECT_EQ(r["scenesLoaded"], nlohmann::json({"Menu", "Play"}));
  EXPECT_EQ(r["rewardsGranted"], nlohmann::json({400}));
  EXPECT_EQ(r["weaponsBought"], 1);
  EXPECT_EQ(r["cashSpent"], 600);
  EXPECT_EQ(r["cash"], 200) << "800 less the price";
  ASSERT_TRUE(r["player"].is_object()) << r.dump();
  EXPECT_EQ(r["player"]["weapon"], "Val") << "the bought gun is shown in the play scene";
  const Korvath::PlayerPreferences saved = Saved("first");
  EXPECT_EQ(saved.currentWeapon, "Val");
  ASSERT_EQ(saved.boughtWeapons.Count(), 1);
  EXPECT_EQ(saved.boughtWeapons.At(0)->Tag, "Val");
  EXPECT_EQ(saved.boughtWeapons.At(0)->BulletsCount, 60);
  EXPECT_EQ(saved.boughtWeapons.At(0)->BulletsInMagazine, 15);
  EXPECT_EQ(saved.currentScene, 1);

  // A player with an empty gun, no cash for ammunition and a host that never answers the bullet
  // video makes no kill: each run ends and the bot goes home and on into the next run.
  const fs::path data = dir() / "empty";
  fs::create_directories(data);
  Korvath::PlayerPreferences empty;
  empty.currentWeapon = "Ak";
  empty.boughtWeapons.Add(std::make_shared<Korvath::WeaponInf>(std::string("Ak"), 0, 0));
  engine::WriteFileAtomically(data / "playerPreferences.pf", Korvath::EncodePlayerPreferences(empty));
  // Today's daily reward already taken (the run's culture is the default one).
  const std::string today = engine::CurrentCulture().LongDate(engine::Today());
  engine::WriteFileAtomically(data / "prefs.json", nlohmann::json({{"ints", {{"first1", 5}, {"UnlockLeve", 1}, {"LoadReward", 2}}},
                                                                  {"strings", {{"AllDay", "/" + today}}}})
                                                        .dump());
  engine::WriteFileAtomically(dir() / "host.txt", "video 6 never\n");
  const nlohmann::json longer = Run("empty", 70, 3, " --host '" + (dir() / "host.txt").string() + "'");
  EXPECT_EQ(longer["errors"], 0);
  EXPECT_EQ(longer["kills"], 0);
  // Each run ends (given up, or the player shot by the level's soldiers) and the next one follows.
  const nlohmann::json& scenes = longer["scenesLoaded"];
  ASSERT_GE(scenes.size(), 4u) << longer.dump();
  for (std::size_t i = 0; i < scenes.size(); ++i) EXPECT_EQ(scenes[i], i % 2 == 0 ? "Menu" : "Play") << i;
  EXPECT_EQ(longer["weaponsBought"], 0);
  EXPECT_EQ(longer["cashSpent"], 0);
}

}  // namespace
