#pragma once
// A fixture for the menu, shop and bridge tests: the game fixture (fresh services, data folder,
// preference store and save record) with a scripted host that records the calls (fetched anew by
// the bridge, as in a new run of the app) and a frozen date.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/platform/culture.h"
#include "engine/platform/host.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "game/bridge/ui_data.h"
#include "game/menu/save_load.h"
#include "tests/support/game_scene_test.h"

namespace korvath_test {

class MenuTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::SetTodayForTests(std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{24}});
    auto host = std::make_unique<engine::ScriptedHost>();
    host->quitEndsRun = false;
    host_ = host.get();
    engine::HostActivity::Install(std::move(host));
  }
  engine::PreferenceStore& prefs() { return engine::Prefs(); }
  Korvath::UIData* bridge() { return Korvath::UIData::_Instance.get(); }
  /// Loads the game's menu scene and runs its first frame.
  void LoadMenu() {
    ASSERT_TRUE(rt().LoadScene("Menu"));
    Frames(1);
  }

  engine::ScriptedHost* host_ = nullptr;
};

}  // namespace korvath_test
