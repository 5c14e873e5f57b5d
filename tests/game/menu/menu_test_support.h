#pragma once
// A fixture for the menu, shop and bridge tests: a fresh data directory, preference store and
// save record, a scripted host that records the calls (fetched anew by the bridge, as in a new
// run of the app), the culture "en-US" and a frozen date.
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
#include "tests/support/scene_fixture.h"

namespace korvath_test {

class MenuTest : public SceneTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvath-menu-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    engine::SetDataDirectory(dir_);
    engine::SetPrefs(engine::PreferenceStore());
    Korvath::SaveLoad::ResetForTests();
    engine::SetCurrentCulture("en-US");
    engine::SetTodayForTests(std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{24}});
    SceneTest::SetUp();
    Korvath::UIData::s_jo = nullptr;  // each case starts as a new run of the app
    auto host = std::make_unique<engine::ScriptedHost>();
    host->quitEndsRun = false;
    host_ = host.get();
    engine::HostActivity::Install(std::move(host));
  }
  void TearDown() override {
    SceneTest::TearDown();
    engine::HostActivity::Install(nullptr);
    engine::SetTimeScale(1);
    engine::audio::SetVolume(1);
    engine::ClearTodayForTests();
    engine::SetCurrentCulture("en-US");
    engine::SetPrefs(engine::PreferenceStore());
    Korvath::SaveLoad::ResetForTests();
    engine::SetDataDirectory({});
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  engine::PreferenceStore& prefs() { return engine::Prefs(); }
  Korvath::UIData* bridge() { return Korvath::UIData::_Instance.get(); }
  /// Loads the game's menu scene and runs its first frame.
  void LoadMenu() {
    ASSERT_TRUE(rt().LoadScene("Menu"));
    Frames(1);
  }

  std::filesystem::path dir_;
  engine::ScriptedHost* host_ = nullptr;
};

}  // namespace korvath_test
