// The menu screens on the game's menu scene: set-up, the sound setting, LastStar after the play
// scene's Next, the location list, the settings screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"
#include "game/bridge/ui_data.h"
#include "game/menu/game_settings.h"
#include "game/menu/location_information.h"
#include "game/menu/location_preview.h"
#include "game/menu/menu_preview.h"
#include "game/menu/save_load.h"
#include "game/menu/settings_preview.h"
#include "game/player/player_behaviour.h"
#include "tests/game/menu/menu_test_support.h"

namespace Korvath {
namespace {

// Runs the menu's panels in loaded scenes, mainly the game's own menu scene and once a small scene
// written out in the test. The tests act through component methods, controls or values left in the
// save record and the bridge, then check which objects are shown and what the record, the bridge
// and the audio system hold. Frames and scene time have to pass in between, because panels hide
// themselves only after a first frame and the jump to the location list waits. Loading the menu
// also reads the save file again.
class MenuScreensTest : public korvath_test::MenuTest {
 protected:
  // The name must be that of a direct or path-named child of the Canvas, as the found transform is
  // used at once.
  engine::SceneObject* Panel(const std::string& name) { return &Find("Canvas")->transform().Find(name)->object(); }
  // Asks for the whole chain of parents, so a panel that is active itself still counts as hidden
  // under an inactive parent.
  bool Shown(const std::string& name) { return Panel(name)->activeInHierarchy(); }
  /// An object by its path, shown or not.
  engine::SceneObject* At(const std::string& path) {
    engine::SceneObject* o = engine::UiSystem::FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
};

TEST_F(MenuScreensTest, SetUpShowsHomeAndHidesTheOtherPanelsAfterTheirFirstFrames) {
  LoadMenu();
  // LoadMenu has run one frame already; this second one is past the point where the other panels
  // have hidden themselves.
  Frames(1);
  EXPECT_TRUE(Shown("Home"));
  for (const char* hidden : {"Settings", "Locations", "Shop", "Loading"}) EXPECT_FALSE(Shown(hidden)) << hidden;
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(MenuScreensTest, TheStoredSoundSettingOffSilencesTheMenuAndOnPlaysAtTheMasterVolume) {
  Korvath::GameSettings::Set(Korvath::Setting::MasterVolume, 0.5f);
  for (bool sound : {false, true}) {
    SCOPED_TRACE(sound ? "on" : "off");
    rt().Reset();
    SaveLoad::SetIsSoundOn(sound);
    SaveLoad::SavePlayerPreferences();
    SaveLoad::SetIsSoundOn(!sound);  // the file, not the record in memory, decides
    engine::audio::SetVolume(0.25f);  // what an earlier scene left
    LoadMenu();
    // The 0.25 set above is neither of the two expected volumes, so a menu that left the volume
    // alone would fail in both rounds.
    EXPECT_EQ(engine::audio::Volume(), sound ? 0.5f : 0.0f);
  }
}

TEST_F(MenuScreensTest, NextFromAPlaySceneOpensTheLevelListHalfASecondAfterHome) {
  LoadMenu();
  // The bridge is there once the menu has loaded, and its NextNum lasts into the second load,
  // which is where it takes effect.
  bridge()->NextNum = 2;
  engine::SetTimeScale(0);  // as a paused play scene leaves it
  ASSERT_TRUE(rt().LoadScene("Menu"));
  Frames(2);
  // The menu sets the time scale back to 1 by itself; the waits below depend on it, since scene
  // time would stand still at 0.
  EXPECT_EQ(engine::TimeScale(), 1.0f);
  EXPECT_TRUE(Shown("Home"));
  // The two waits bracket the half second: Home is still shown after 0.45 seconds and gone after
  // 0.55.
  Run(0.45);
  EXPECT_TRUE(Shown("Home"));
  Run(0.1);
  EXPECT_FALSE(Shown("Home"));
  EXPECT_TRUE(Shown("Locations"));
  // The request is used up: NextNum has gone from 2 back to 1.
  EXPECT_EQ(bridge()->NextNum, 1);
  EXPECT_TRUE(log_->Contains("222222222"));
  EXPECT_EQ(rt().FindObjectOfType<LocationPreview>()->currentLocation, 0);
}

TEST_F(MenuScreensTest, EveryLocationOfTheMenuLeadsToAPlaySceneOfTheSceneList) {
  LoadMenu();
  std::vector<int32_t> indexes;
  // Only the numbers are kept, because loading the play scenes below replaces the menu scene and
  // its objects. The argument `true` includes inactive objects, needed as the location panel is
  // hidden.
  for (LocationInformation* l : rt().FindObjectsOfType<LocationInformation>(true)) indexes.push_back(l->SceneIndex);
  ASSERT_GE(indexes.size(), 2u);
  for (int32_t index : indexes) {
    SCOPED_TRACE(index);
    // The index must be above 0 and inside the scene list before it is passed to LoadScene.
    ASSERT_GT(index, 0);
    ASSERT_LT(index, static_cast<int32_t>(rt().sceneList().size()));
    ASSERT_TRUE(rt().LoadScene(index));
    Frames(1);
    EXPECT_NE(rt().FindObjectOfType<PlayerBehaviour>(), nullptr) << rt().activeSceneName() << " has no player";
  }
}

TEST_F(MenuScreensTest, LocationsPageRoundAndTheLevelButtonsChooseSceneAndLevel) {
  // A value such as "#a" refers to the object or component with that id. The SceneIndex values 1,
  // 4 and 5 differ from the positions 0, 1 and 2, so mixing up the two would show in the
  // CurrentScene check.
  Load(R"({"objects": [
    {"name": "UIData", "components": [{"type": "UIData"}]},
    {"name": "Menu", "id": "menu", "components": [{"type": "MenuPreview", "id": "mp", "locationPreview": "#panel",
       "buyWeaponPreview": "#shop"}]},
    {"name": "Shop", "id": "shop", "active": false},
    {"name": "Panel", "id": "panel", "active": false, "components": [{"type": "LocationPreview", "id": "lp",
       "locations": ["#a", "#b", "#c"], "previousButton": "#prev", "nextButton": "#next", "menuScript": "#mp"}],
     "children": [
       {"name": "A", "id": "a", "components": [{"type": "LocationInformation", "SceneIndex": 1, "information": "a",
          "availableSceneImage": "#pa"}], "children": [{"name": "PictureA", "id": "pa", "active": false}]},
       {"name": "B", "id": "b", "components": [{"type": "LocationInformation", "SceneIndex": 4, "information": "b"}]},
       {"name": "C", "id": "c", "components": [{"type": "LocationInformation", "SceneIndex": 5, "information": "c"}]},
       {"name": "Prev", "id": "prev"}, {"name": "Next", "id": "next"}]}]})");
  Frames(1);
  LocationPreview* lp = rt().FindObjectOfType<LocationPreview>(true);
  ASSERT_NE(lp, nullptr);
  EXPECT_FALSE(At("Panel")->activeSelf()) << "the panel hides itself after its first frame";
  // Showing the panel sets it up for position 0: A's picture appears, and Prev is hidden because
  // nothing comes before the first location.
  At("Panel")->SetActive(true);
  EXPECT_TRUE(At("Panel/A/PictureA")->activeSelf());
  EXPECT_FALSE(At("Panel/Prev")->activeSelf());
  EXPECT_TRUE(At("Panel/Next")->activeSelf());

  lp->PreviousLocation();  // from the first to the last, although its button is hidden
  EXPECT_EQ(lp->currentLocation, 2);
  EXPECT_TRUE(At("Panel/C")->activeSelf());
  EXPECT_FALSE(At("Panel/A")->activeSelf());
  EXPECT_TRUE(At("Panel/Prev")->activeSelf());
  EXPECT_FALSE(At("Panel/Next")->activeSelf());
  lp->NextLocation();  // and round again
  EXPECT_EQ(lp->currentLocation, 0);
  lp->NextLocation();

  // The list stands at position 1, location B, so the stored scene is B's SceneIndex 4, while the
  // level is the argument 3. The shop then takes the panel's place.
  lp->ShowBuyWeaponPreview(3);
  EXPECT_EQ(SaveLoad::CurrentScene(), 4);
  EXPECT_EQ(bridge()->TheCurrentlevel, 3);
  EXPECT_TRUE(At("Shop")->activeSelf());
  EXPECT_FALSE(At("Panel")->activeSelf());
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(MenuScreensTest, TheSettingsScreenCopiesTheRecordAndWritesChangesToMemoryOnly) {
  SaveLoad::SetIsAutoShoot(true);
  SaveLoad::SetTouchpadSensitivity(55);
  // Loading the menu reads the record from the file, so the two changes above must be saved first.
  SaveLoad::SavePlayerPreferences();
  LoadMenu();
  rt().FindObjectOfType<MenuPreview>()->SettingsPreviewOn();
  Frames(1);
  SettingsPreview* s = rt().FindObjectOfType<SettingsPreview>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->autoShootToggle->isOn());
  EXPECT_TRUE(s->soundToggle->isOn());
  EXPECT_FLOAT_EQ(s->touchpadSensitivitySlider->value(), 55);
  // Not set by this test, so it shows the record's default of 14.
  EXPECT_FLOAT_EQ(s->touchpadAimingSensitivitySlider->value(), 14);

  // Changing the control is enough: its change handler writes the record and, for the sound, sets
  // the volume as well.
  s->soundToggle->SetIsOn(false);
  s->touchpadAimingSensitivitySlider->SetValue(20);
  EXPECT_FALSE(SaveLoad::IsSoundOn());
  EXPECT_EQ(engine::audio::Volume(), 0.0f);
  EXPECT_TRUE(log_->Contains("False"));
  EXPECT_FLOAT_EQ(SaveLoad::TouchpadAimingSensitivity(), 20);
  s->soundToggle->SetIsOn(true);
  EXPECT_EQ(engine::audio::Volume(), 1.0f);

  // Reloading the menu without a save restores what the file holds.
  ASSERT_TRUE(rt().LoadScene("Menu"));
  Frames(1);
  // The 20 from the slider was never saved, so the file still holds 14.
  EXPECT_FLOAT_EQ(SaveLoad::TouchpadAimingSensitivity(), 14);
}

}  // namespace
}  // namespace Korvath
