// The committed end-to-end timeline of the play scene, played into the desktop controller: every
// line parses, and the requests of the run reach the controller in the run's order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/playback/input_timeline.h"
#include "engine/platform/paths.h"
#include "game/input/desktop_input_controller.h"
#include "tests/support/game_scene_test.h"

namespace {

using Korvath::DesktopInputController;

class PlayTimeline : public korvath_test::GameSceneTest {};

TEST_F(PlayTimeline, DrivesTheDesktopControlsInTheRunsOrder) {
  Load(R"({"objects": [{"name": "Input", "tag": "InputController",
                        "components": [{"type": "DesktopInputController"}]}]})");
  engine::InputTimeline timeline = engine::LoadInputTimeline(engine::ContentPath("input/play_e2e.txt"));
  EXPECT_EQ(timeline.badLines, 0);
  ASSERT_FALSE(timeline.events.empty());
  const double end = timeline.events.back().time + 1.0;
  auto backend = std::make_unique<engine::ScriptedInputBackend>(std::move(timeline), false);
  const engine::ScriptedInputBackend* player = backend.get();
  engine::InputSystem::Get().SetBackend(std::move(backend));

  // Read the controller as the player would, once per frame, and note when each request arrives.
  std::map<std::string, std::vector<double>> seen;
  auto* c = Get<DesktopInputController>("Input");
  ASSERT_TRUE(c);
  bool firing = false;
  const float frame = 1.0f / 30.0f;
  while (rt().realTime() < end) {
    rt().Step(frame);
    const double t = rt().realTime();
    if (c->VerticalMovementVar() > 0.5f && seen["walk"].empty()) seen["walk"].push_back(t);
    if (c->JumpPressed()) seen["jump"].push_back(t);
    if (c->IsCrouchPressed()) seen["crouch"].push_back(t);
    if (c->ReloadPressed()) seen["reload"].push_back(t);
    if (c->IsScopePressed()) seen["scope"].push_back(t);
    if (c->FirePressed() != firing) {
      firing = c->FirePressed();
      seen[firing ? "fire on" : "fire off"].push_back(t);
    }
  }
  EXPECT_TRUE(player->finished());
  EXPECT_FALSE(firing) << "the fire button is let go";
  // The run's opening steps, in this order; later parts of the run may press the same keys again.
  ASSERT_GE(seen["walk"].size(), 1u);
  ASSERT_GE(seen["jump"].size(), 1u);
  ASSERT_GE(seen["crouch"].size(), 2u) << "crouch and stand up";
  ASSERT_GE(seen["fire on"].size(), 1u);
  ASSERT_GE(seen["fire off"].size(), 1u);
  ASSERT_GE(seen["reload"].size(), 1u);
  ASSERT_GE(seen["scope"].size(), 2u) << "scope on and off";
  const std::vector<std::pair<const char*, double>> order{
      {"walk", seen["walk"][0]},         {"jump", seen["jump"][0]},     {"crouch", seen["crouch"][0]},
      {"stand up", seen["crouch"][1]},   {"fire", seen["fire on"][0]},  {"stop firing", seen["fire off"][0]},
      {"reload", seen["reload"][0]},     {"scope on", seen["scope"][0]}, {"scope off", seen["scope"][1]}};
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(order[i - 1].second, order[i].second) << order[i - 1].first << " before " << order[i].first;
  }
}

}  // namespace
