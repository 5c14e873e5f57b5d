// The scenario's footsteps on the demo scene: a committed walk crosses the open ground, the concrete
// pad and the wooden deck, and the controller's footstep clip follows the floor zone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/input/input.h"
#include "engine/playback/input_timeline.h"
#include "engine/platform/paths.h"
#include "game/zombie/player_control.h"
#include "tests/support/game_scene_test.h"

namespace {

using Kind = engine::AudioEvent::Kind;

class ZombieFootstepsTest : public korvath_test::GameSceneTest {};

TEST_F(ZombieFootstepsTest, TheWalkAcrossTheFloorZonesPlaysEachZonesClipInTurn) {
  ASSERT_TRUE(rt().LoadScene("demo"));
  engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(
      engine::LoadInputTimeline(engine::ContentPath("input/zombie_walk.txt")), false));
  Run(21);
  std::vector<std::string> zones;  // the footstep clips of the controller, without repeats
  for (const engine::AudioEvent& e : engine::audio::Recorder()->events()) {
    if (e.kind != Kind::OneShot || e.clip.rfind("Footstep_", 0) != 0 || e.source.find("Main Camera") == std::string::npos) continue;
    EXPECT_FLOAT_EQ(e.volume, 0.7f);
    if (zones.empty() || zones.back() != e.clip) zones.push_back(e.clip);
  }
  EXPECT_EQ(zones, (std::vector<std::string>{"Footstep_Grass", "Footstep_Concrete", "Footstep_Wood"}));
  EXPECT_EQ(rt().FindByName("Main Camera")->GetComponent<Korvath::PlayerControl>()->FloorZoneType, 2);
}

}  // namespace
