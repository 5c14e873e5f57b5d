// The look touchpad: drag values scaled by the sensitivity and added up until the per-frame read,
// release, the scope sensitivity through the player's scope notices, and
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

// Fixture that loads a small scene as JSON and sends fingers through the engine's input, so a test
// calls Build first, then alternates touches, Frames and Read.
class TouchpadTest : public korvath_test::GameSceneTest {
 protected:
  // The two values differ so that a mix-up shows, and they are stored before Build because the pad
  // takes them over in its first frame.
  void SetUp() override {
    GameSceneTest::SetUp();
    SaveLoad::SetTouchpadSensitivity(20);
    SaveLoad::SetTouchpadAimingSensitivity(5);
  }
  /// A full-screen touchpad and, unless told otherwise, the player. Runs the first frame.
  Touchpad* Build(bool withPlayer = true, const std::string& hits = "true") {
    // The trailing comma belongs to the player's text, so leaving the player out still gives valid
    // JSON.
    const std::string player = withPlayer ? R"({"name": "Player", "tag": "Player", "layer": "Player",
                                                "components": [{"type": "PlayerBehaviour"}]},)"
                                          : "";
    // Anchors from 0 to 1 with a zero sizeDelta stretch the pad over the whole canvas. The hits
    // text is pasted in unquoted, so it has to be a JSON literal, true or false.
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
  /// Per-frame reads as the touch controller makes them.
  std::pair<float, float> Read() { return {pad->HorizontalValue(), pad->VertivalValue()}; }

  // Null until Build has run.
  Touchpad* pad = nullptr;
};

TEST_F(TouchpadTest, FirstFrameTakesBothSensitivitiesFromTheSaveData) {
  Build();
  EXPECT_FLOAT_EQ(pad->sensitivity, 20);
  EXPECT_FLOAT_EQ(pad->scopeSensitivity, 5);
  EXPECT_FLOAT_EQ(pad->currentSensitivity, 20);
  EXPECT_FALSE(log_->ContainsAny("Touchpad:"));
}

TEST_F(TouchpadTest, DragsInOneFrameAddUpToSensitivityTimesTheMovement) {
  Build();
  input().TouchDown(0, {600, 300});
  Frames(1);
  EXPECT_TRUE(pad->IsPressed());
  // Two moves in one frame: (50, 30) and (10, -4) make (60, 26).
  input().TouchMove(0, {650, 330});
  input().TouchMove(0, {660, 326});
  Frames(1);
  auto [h, v] = Read();
  // 20 * 60 * 0.0061 = 7.32, and 3.172 for the vertical 26; counting only the last move would give
  // 1.22.
  EXPECT_NEAR(h, 20 * 60 * 0.0061f, 1e-4f);
  EXPECT_NEAR(v, 20 * 26 * 0.0061f, 1e-4f);
}

TEST_F(TouchpadTest, ASteadyDragTurnsEveryFrameAndAFrameWithoutOneReadsZero) {
  Build();
  input().TouchDown(0, {600, 300});
  Frames(1);
  for (int frame = 1; frame <= 4; ++frame) {
    // Positions are absolute, so each frame moves 10 right and 5 up from the one before. Frame 4
    // still expects 1.22, not the 4.88 of the whole drag.
    input().TouchMove(0, {600.0f + 10 * frame, 300.0f + 5 * frame});
    Frames(1);
    auto [h, v] = Read();
    EXPECT_NEAR(h, 20 * 10 * 0.0061f, 1e-5f) << "frame " << frame;
    EXPECT_NEAR(v, 20 * 5 * 0.0061f, 1e-5f) << "frame " << frame;
  }
  // The finger is still down here; it just doesn't move.
  Frames(1);
  EXPECT_EQ(Read(), std::make_pair(0.0f, 0.0f));
}

TEST_F(TouchpadTest, PointerUpClearsTheValues) {
  Build();
  input().TouchDown(0, {600, 300});
  input().TouchMove(0, {630, 300});
  Frames(1);
  // The drag has not been read yet, and the finger lifts where it last was, so the release itself
  // brings no new movement.
  input().TouchUp(0, {630, 300});
  Frames(1);
  EXPECT_FALSE(pad->IsPressed());
  EXPECT_EQ(Read(), std::make_pair(0.0f, 0.0f));
}

TEST_F(TouchpadTest, TheScopeScalesTheSameDragByItsSensitivity) {
  Build();
  auto* player = Get<Korvath::PlayerBehaviour>("Player");
  ASSERT_NE(player, nullptr);
  // Stops the test early if the scope notice has no single receiver, since the checks below depend
  // on it.
  ASSERT_EQ(player->scopeNotifiers.size(), 1u);

  input().TouchDown(0, {600, 300});
  input().TouchMove(0, {612, 300});
  Frames(1);
  const float normal = pad->HorizontalValue();

  player->ScopeOn();
  EXPECT_FLOAT_EQ(pad->currentSensitivity, 5);
  // Another 12 pixels, as in the first drag, so the distance cancels out and the ratio is 5 / 20 =
  // 0.25.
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
  // No frame runs after SetActive, so the release has to happen within that call.
  EXPECT_FALSE(pad->IsPressed());
  // Looks at the field itself rather than going through the per-frame read.
  EXPECT_EQ(pad->horizontalValue, 0.0f);
}

TEST_F(TouchpadTest, FirstFrameReportsAMissingPlayerAndAGraphicWithoutHits) {
  // Both problems are set up at once, which shows that reporting one does not keep the other from
  // being reported.
  Build(/*withPlayer=*/false, "false");
  EXPECT_TRUE(log_->Contains("Touchpad: UI tarvo raycast value has to be true.", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("Touchpad: No Player found in the scene.", engine::log::Level::Error));
  // The sensitivities are still read.
  EXPECT_FLOAT_EQ(pad->currentSensitivity, 20);
}

}  // namespace
