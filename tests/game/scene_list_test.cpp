// The build order in data/scenes/list.json: every scene it names loads, by its index.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "game/menu/save_load.h"

namespace {

namespace fs = std::filesystem;

TEST(BuildOrder, EveryListedSceneLoadsByItsIndexAndRunsAFrame) {
  const fs::path dir = fs::temp_directory_path() / ("korvath-scene-list-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  engine::SetDataDirectory(dir);
  Korvath::SaveLoad::ResetForTests();
  engine::Runtime::Reset();
  const std::vector<std::string> names = engine::Runtime::Get().sceneList();
  ASSERT_GE(names.size(), 2u) << "the menu and the play scene";
  EXPECT_EQ(names[0], "Menu");
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    engine::Runtime::Reset();
    engine::log::ScopedCapture log;
    auto& rt = engine::Runtime::Get();
    ASSERT_TRUE(rt.LoadScene(static_cast<int>(i)));
    EXPECT_EQ(rt.activeSceneName(), names[i]);
    rt.Step(1.0f / 60);
  }
  engine::Runtime::Reset();
  Korvath::SaveLoad::ResetForTests();
  engine::SetDataDirectory("");
  fs::remove_all(dir);
}

}  // namespace
