// The look touchpad: drag values scaled by the sensitivity, the changed-value reads that turn them
// into per-frame deltas, release, the scope sensitivity through the player's scope notices, and
// the first-frame checks.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "game/input/touchpad.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "tests/support/game_scene_test.h"

namespace {

using Korvath::SaveLoad;
using Korvath::Touchpad;

class TouchpadTest : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    SaveLoad::SetTouchpadSensitivity(20);
    SaveLoad::SetTouchpadAimingSensitivity(5);
  }
  /// A full-screen touchpad and, unless told otherwise, the player. Runs the first frame.
  Touchpad* Build(bool withPlayer = true, const std::string& hits = "true") {
    const std::string player = withPlayer ? R"({"name": "Player", "tag": "Player", "layer": "Player",
                                                "components": [{"type": "PlayerBehaviour"}]},)"
                                          : "";
    Load(R"({"objects": [)" + player + R"(
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pad", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Image", "raycastTarget": )" + hits + R"(},
          {"type": "Touchpad"}]}]}
    ]})");
    Frames(1);
    pad = Get<Touchpad>("Pad");
    return pad;
  }
  engine::InputSystem& input() { return engine::InputSystem::Get(); }
  /// Per-frame reads as the touch controller makes them.
  std::pair<float, float> Read() { return {pad->HorizontalValue(), pad->VertivalValue()}; }

  Touchpad* pad = nullptr;
};

TEST_F(TouchpadTest, FirstFrameTakesBothSensitivitiesFromTheSaveData) {
  Build();
  EXPECT_FLOAT_EQ(pad->sensitivity, 20);
  EXPECT_FLOAT_EQ(pad->scopeSensitivity, 5);
  EXPECT_FLOAT_EQ(pad->currentSensitivity, 20);
  EXPECT_FALSE(log_->ContainsAny("Touchpad:"));
}

TEST_F(TouchpadTest, DragGivesSensitivityTimesMovementAndOnlyTheLastEventCounts) {
  Build();
  input().TouchDown(0, {600, 300});
  Frames(1);
  EXPECT_TRUE(pad->IsPressed());
  // Two moves in one frame: only the second one's movement (10, -4) counts.
  input().TouchMove(0, {650, 330});
  input().TouchMove(0, {660, 326});
  Frames(1);
  EXPECT_NEAR(pad->horizontalValue, 20 * 10 * 0.0061f, 1e-5f);
  EXPECT_NEAR(pad->vertivalValue, 20 * -4 * 0.0061f, 1e-5f);
  auto [h, v] = Read();
  EXPECT_NEAR(h, 1.22f, 1e-5f);
  EXPECT_NEAR(v, -0.488f, 1e-5f);
}

TEST_F(TouchpadTest, ChangedValueReadsGiveZeroWhenNothingNewArrived) {
  Build();
  input().TouchDown(0, {600, 300});
  input().TouchMove(0, {610, 305});
  Frames(1);
  auto first = Read();
  EXPECT_NE(first.first, 0.0f);
  EXPECT_NE(first.second, 0.0f);
  // A frame without a drag reads 0: the value is the one returned before.
  Frames(1);
  EXPECT_EQ(Read(), std::make_pair(0.0f, 0.0f));
  // Exactly the same movement again also reads 0 (equal to the value returned last).
  input().TouchMove(0, {620, 310});
  Frames(1);
  EXPECT_EQ(Read(), std::make_pair(0.0f, 0.0f));
  // A different movement reads again; only the axis that changed gives a value.
  input().TouchMove(0, {640, 315});
  Frames(1);
  auto [h, v] = Read();
  EXPECT_NEAR(h, 20 * 20 * 0.0061f, 1e-5f);
  EXPECT_EQ(v, 0.0f);
}

TEST_F(TouchpadTest, PointerUpClearsTheValuesAndKeepsThePreviousOnes) {
  Build();
  input().TouchDown(0, {600, 300});
  input().TouchMove(0, {630, 300});
  Frames(1);
  const float h = pad->HorizontalValue();
  ASSERT_NE(h, 0.0f);
  input().TouchUp(0, {630, 300});
  Frames(1);
  EXPECT_FALSE(pad->IsPressed());
  EXPECT_EQ(pad->horizontalValue, 0.0f);
  EXPECT_EQ(pad->vertivalValue, 0.0f);
  EXPECT_EQ(pad->previousHorizontalValue, h);
  EXPECT_EQ(Read(), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(Read(), std::make_pair(0.0f, 0.0f));
}

TEST_F(TouchpadTest, TheScopeScalesTheSameDragByItsSensitivity) {
  Build();
  auto* player = Get<Korvath::PlayerBehaviour>("Player");
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->scopeNotifiers.size(), 1u);

  input().TouchDown(0, {600, 300});
  input().TouchMove(0, {612, 300});
  Frames(1);
  const float normal = pad->HorizontalValue();

  player->ScopeOn();
  EXPECT_FLOAT_EQ(pad->currentSensitivity, 5);
  input().TouchMove(0, {624, 300});
  Frames(1);
  const float scoped = pad->HorizontalValue();
  EXPECT_NEAR(scoped / normal, 5.0f / 20.0f, 1e-5f);

  player->ScopeOff();
  EXPECT_FLOAT_EQ(pad->currentSensitivity, 20);
}

TEST_F(TouchpadTest, HidingAPressedTouchpadReleasesIt) {
  Build();
  input().TouchDown(0, {600, 300});
  input().TouchMove(0, {630, 300});
  Frames(1);
  Find("Pad")->SetActive(false);
  EXPECT_FALSE(pad->IsPressed());
  EXPECT_EQ(pad->horizontalValue, 0.0f);
}

TEST_F(TouchpadTest, FirstFrameReportsAMissingPlayerAndAGraphicWithoutHits) {
  Build(/*withPlayer=*/false, "false");
  EXPECT_TRUE(log_->Contains("Touchpad: UI tarvo raycast value has to be true.", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("Touchpad: No Player found in the scene.", engine::log::Level::Error));
  // The sensitivities are still read.
  EXPECT_FLOAT_EQ(pad->currentSensitivity, 20);
}

}  // namespace
