// The build order in data/scenes/list.json: every scene it names loads, by its index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "tests/support/game_scene_test.h"

namespace {

// Resets the runtime before each listed scene, loads that scene by index and checks that the
// active scene's name matches the list.
class BuildOrder : public korvath_test::GameSceneTest {};

TEST_F(BuildOrder, EveryListedSceneLoadsByItsIndexAndRunsAFrame) {
  // A copy, so the loop's names don't depend on the runtime that each pass resets.
  const std::vector<std::string> names = rt().sceneList();
  ASSERT_GE(names.size(), 2u) << "the menu and the play scene";
  EXPECT_EQ(names[0], "Menu");
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    engine::Runtime::Reset();
    engine::log::ScopedCapture log;
    ASSERT_TRUE(rt().LoadScene(static_cast<int>(i)));
    EXPECT_EQ(rt().activeSceneName(), names[i]);
    rt().Step(1.0f / 60);
  }
}

}  // namespace
