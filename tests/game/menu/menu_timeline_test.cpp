// The menu driven from its committed timeline (data/input/menu_e2e.txt), as a player taps it.
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/playback/input_timeline.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_system.h"
#include "game/menu/location_preview.h"
#include "game/menu/save_load.h"
#include "game/menu/save_stream.h"
#include "tests/game/menu/menu_test_support.h"

namespace Korvath {
namespace {

// Feeds a list of timed inputs to the game's menu scene and checks where the menu ends up. The
// scene is loaded first, then the scripted input backend is put in, and Run lets time pass so that
// the inputs fall due. The run stops twice on the way to look at the location list, then goes on
// past the Exit button, after which the saved file is decoded and compared.
class MenuTimelineTest : public korvath_test::MenuTest {};

TEST_F(MenuTimelineTest, SettingsLevelShopOfferAndExit) {
  ASSERT_TRUE(rt().LoadScene("Menu"));
  engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(
      engine::LoadInputTimeline(engine::ContentPath("input/menu_e2e.txt"))));
  // Looked up with inactive objects included, because the location panel is not shown yet.
  LocationPreview* locations = rt().FindObjectOfType<LocationPreview>(true);
  ASSERT_NE(locations, nullptr);
  // Stops between two inputs: the list is at position 1, the last, and 0.2 seconds later it is
  // back at 0. New times in the timeline file need new figures here.
  Run(3.1);
  EXPECT_EQ(locations->currentLocation, 1);
  EXPECT_TRUE(engine::UiSystem::FindByPath("Canvas/Locations/Maze")->activeInHierarchy());
  EXPECT_FALSE(engine::UiSystem::FindByPath("Canvas/Locations/Training")->activeInHierarchy());
  EXPECT_FALSE(engine::UiSystem::FindByPath("Canvas/Locations/Next")->activeInHierarchy()) << "hidden at the last";
  Run(0.2);
  EXPECT_EQ(locations->currentLocation, 0);
  EXPECT_FALSE(rt().quitRequested());
  Run(5);

  EXPECT_EQ(bridge()->TheCurrentlevel, 1) << "the level button stored its level";
  EXPECT_TRUE(log_->Contains("金币不足"));
  EXPECT_EQ(engine::audio::Volume(), 0.0f) << "the sound toggle silenced the game";
  EXPECT_TRUE(rt().quitRequested()) << "Exit quits";
  EXPECT_EQ(log_->ErrorCount(), 0u);

  // Exit wrote the file with the settings and the chosen location's scene; nothing was bought.
  const PlayerPreferences saved = DecodePlayerPreferences(engine::ReadFile(SaveLoad::FilePath()));
  EXPECT_TRUE(saved.isAutoShoot);
  EXPECT_FALSE(saved.isSoundOn);
  EXPECT_NEAR(saved.touchpadSensitivity, 50, 1);
  EXPECT_FLOAT_EQ(saved.touchpadAimingSensitivity, 14);
  EXPECT_EQ(saved.currentScene, 1) << "the training ground's play scene";
  EXPECT_EQ(saved.cash, 400);
  EXPECT_EQ(saved.boughtWeapons.Count(), 0);
}

}  // namespace
}  // namespace Korvath
