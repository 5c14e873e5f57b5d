// The walk joystick: its zones measured from a background whose pivot is the lower-right corner,
// the run zone above the pad, the knob's ellipse, release, and the first-frame checks. Fingers go
// through the engine's input and UI routing, as on a phone.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/input/input.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/input/virtual_joystick.h"
#include "tests/support/game_scene_test.h"

namespace {

using engine::Vec2;
using Korvath::VirtualJoystick;

// The pad: 200 x 160 canvas units (1 unit = 1 pixel), pivot at its lower-right corner at screen
// (300, 100), so it covers x 100..300 and y 100..260 and its centre is (200, 180).
// minWidth 25, minHeight 20, minRunWidth 150, minRunHeight 160 + 160 / 6 = 186.67.
constexpr float kCentreX = 200;
constexpr float kCentreY = 180;

class Joystick : public korvath_test::GameSceneTest {
 protected:
  VirtualJoystick* Build(const std::string& backgroundHits = "true", const std::string& knobHits = "true") {
    Load(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pad", "id": "pad", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [1, 0],
           "anchoredPosition": [300, 100], "sizeDelta": [200, 160]},
          {"type": "Image", "raycastTarget": )" + backgroundHits + R"(},
          {"type": "VirtualJoystick", "ImgBackground": "#pad", "ImgJoystick": "#knob"}],
         "children": [
          {"name": "Knob", "id": "knob", "components": [
            {"type": "RectTransform", "sizeDelta": [50, 50]},
            {"type": "Image", "raycastTarget": )" + knobHits + R"(}]}]}]}
    ]})");
    Frames(1);
    stick = Get<VirtualJoystick>("Pad");
    return stick;
  }
  /// A finger at an offset from the pad's centre, in pixels.
  void Down(float dx, float dy, int finger = 0) {
    input().TouchDown(finger, {kCentreX + dx, kCentreY + dy});
    Frames(1);
  }
  void Drag(float dx, float dy, int finger = 0) {
    input().TouchMove(finger, {kCentreX + dx, kCentreY + dy});
    Frames(1);
  }
  void Up(float dx, float dy, int finger = 0) {
    input().TouchUp(finger, {kCentreX + dx, kCentreY + dy});
    Frames(1);
  }
  Vec2 Knob() { return Find("Knob")->GetComponent<engine::RectTransform>()->anchoredPosition; }

  VirtualJoystick* stick = nullptr;
};

TEST_F(Joystick, FirstFrameMeasuresTheZonesFromTheBackground) {
  Build();
  ASSERT_NE(stick, nullptr);
  EXPECT_FLOAT_EQ(stick->width, 200);
  EXPECT_FLOAT_EQ(stick->height, 160);
  EXPECT_FLOAT_EQ(stick->minWidth, 25);
  EXPECT_FLOAT_EQ(stick->minHeight, 20);
  EXPECT_FLOAT_EQ(stick->minRunWidth, 150);
  EXPECT_NEAR(stick->minRunHeight, 186.6667f, 1e-3f);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

struct ZoneCase {
  const char* name;
  float dx, dy;  // finger offset from the pad's centre, pixels
  float x, y;
  bool run;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class JoystickZones : public Joystick, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(JoystickZones, PointerDownGivesTheAxesOfItsZone) {
  const ZoneCase& c = GetParam();
  Build();
  // The finger goes down off the pad first when its point is outside it: only presses that start
  // on the pad reach it, and a drag carries the finger out into the run zone.
  const bool onPad = std::fabs(c.dx) <= 100 && c.dy >= -80 && c.dy < 80;
  if (onPad) {
    Down(c.dx, c.dy);
  } else {
    Down(0, 0);
    Drag(c.dx, c.dy);
  }
  EXPECT_NEAR(stick->HorizontalValue(), c.x, 1e-4f);
  EXPECT_NEAR(stick->VerticalValue(), c.y, 1e-4f);
  EXPECT_EQ(stick->IsRun(), c.run);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, JoystickZones,
    ::testing::Values(
        // No dead zone: the exact centre is still, a pixel above full forward, below full backward.
        ZoneCase{"ExactCentreIsStill", 0, 0, 0, 0, false},
        ZoneCase{"JustAboveCentreIsForward", 0, 1, 0, 1, false},
        ZoneCase{"JustBelowCentreIsBackward", 0, -1, 0, -1, false},
        ZoneCase{"VerticalBandKeepsXZero", 20, -50, 0, -1, false},
        ZoneCase{"SideBandIsFullSideways", 60, 5, 1, 0, false},
        ZoneCase{"SideBandLeft", -60, -19, -1, 0, false},
        // |y| equal to minHeight with |x| > minWidth: the vertical rule.
        ZoneCase{"SideBandEdgeIsVertical", 60, 20, 0, 1, false},
        ZoneCase{"DiagonalMostlyForward", 40, 60, 40.0f / 60.0f, 1, false},
        ZoneCase{"DiagonalMostlySideways", -80, -30, -1, -30.0f / 80.0f, false},
        ZoneCase{"DiagonalEqualIsSideFull", 50, -50, 1, -1, false},
        // Just below minRunHeight: still the pad's forward.
        ZoneCase{"BelowRunZone", 0, 186, 0, 1, false},
        ZoneCase{"RunZoneMiddle", 30, 220, 0.4f, 1, true},
        ZoneCase{"RunZoneAtHalfIsFullSide", 75, 300, 1, 1, true},
        ZoneCase{"RunZoneFades", 100, 220, 1, 50.0f / 75.0f, true},
        ZoneCase{"RunZoneFarSideHasNoForward", -150, 250, -1, 0, true},
        ZoneCase{"RunZoneBeyondStaysAtZero", -260, 250, -1, 0, true}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

TEST_F(Joystick, KnobFollowsTheFingerWithinTheEllipse) {
  Build();
  // Local (-50, 120): u = -0.25, v = 0.75, so the knob vector is (0.5, 0, 0.5).
  Down(50, 40);
  EXPECT_NEAR(stick->inputVector.x, 0.5f, 1e-5f);
  EXPECT_EQ(stick->inputVector.y, 0.0f);
  EXPECT_NEAR(stick->inputVector.z, 0.5f, 1e-5f);
  EXPECT_NEAR(Knob().x, 0.5f * 200 * 0.4f, 1e-4f);
  EXPECT_NEAR(Knob().y, 0.5f * 160 * 0.4f, 1e-4f);

  // However far the finger goes, the knob stays on the ellipse of half-axes 80 x 64, pointing
  // the finger's way.
  const Vec2 far[] = {{900, 700}, {-700, 20}, {0, -900}, {-600, -600}, {101, 0}};
  for (Vec2 f : far) {
    Drag(f.x, f.y);
    const Vec2 k = Knob();
    const float e = (k.x / 80) * (k.x / 80) + (k.y / 64) * (k.y / 64);
    EXPECT_LE(e, 1.0f + 1e-4f) << "finger at " << f.x << ", " << f.y;
    EXPECT_LE(stick->inputVector.Length(), 1.0f + 1e-5f);
    if (f.x != 0) {
      EXPECT_EQ(k.x > 0, f.x > 0) << "finger at " << f.x << ", " << f.y;
    }
    if (f.y != 0) {
      EXPECT_EQ(k.y > 0, f.y > 0) << "finger at " << f.x << ", " << f.y;
    }
  }
}

TEST_F(Joystick, KnobTravelUsesTheSizeOfTheMomentZonesTheFirstFrame) {
  Build();
  Find("Pad")->GetComponent<engine::RectTransform>()->SetSizeDelta({400, 320});
  Frames(1);
  // The pad now covers x -100..300 and y 100..420; its zones were measured at 200 x 160.
  input().TouchDown(0, {300 - 100, 100 + 240});  // local (-100, 240): u = -0.25, v = 0.75
  Frames(1);
  EXPECT_FLOAT_EQ(stick->minRunHeight, 160 + 160 / 6.0f);
  // Zones from the first frame: x = -100 + 100 = 0, y = 240 - 80 = 160 (below 186.67).
  EXPECT_FLOAT_EQ(stick->HorizontalValue(), 0);
  EXPECT_FLOAT_EQ(stick->VerticalValue(), 1);
  EXPECT_FALSE(stick->IsRun());
  EXPECT_NEAR(Knob().x, 0.5f * 400 * 0.4f, 1e-3f);
  EXPECT_NEAR(Knob().y, 0.5f * 320 * 0.4f, 1e-3f);
}

TEST_F(Joystick, ReleaseReturnsEverythingToRest) {
  Build();
  Down(10, 10);
  Drag(30, 260);  // into the run zone
  ASSERT_TRUE(stick->IsRun());
  Up(500, 500);  // the finger lifts far away: the pad still hears it
  EXPECT_EQ(stick->HorizontalValue(), 0);
  EXPECT_EQ(stick->VerticalValue(), 0);
  EXPECT_FALSE(stick->IsRun());
  EXPECT_EQ(stick->inputVector, engine::Vec3());
  EXPECT_EQ(Knob(), Vec2(0, 0));
}

TEST_F(Joystick, AFingerThatStartsOffThePadDoesNotReachIt) {
  Build();
  input().TouchDown(3, {700, 500});
  Frames(1);
  input().TouchMove(3, {kCentreX + 60, kCentreY});
  Frames(1);
  EXPECT_EQ(stick->HorizontalValue(), 0);
  EXPECT_EQ(stick->VerticalValue(), 0);
}

TEST_F(Joystick, HidingAHeldPadLetsGo) {
  Build();
  Down(60, 5);
  ASSERT_EQ(stick->HorizontalValue(), 1);
  engine::SceneObject* pad = Find("Pad");
  pad->SetActive(false);  // e.g. the pause hides the walking controls
  pad->SetActive(true);
  EXPECT_EQ(stick->HorizontalValue(), 0);
  EXPECT_EQ(stick->VerticalValue(), 0);
  EXPECT_EQ(Knob(), Vec2(0, 0));
}

TEST_F(Joystick, FirstFrameNamesImagesThatDoNotAcceptHits) {
  Build("false", "false");
  EXPECT_TRUE(log_->Contains("VirtualJoystick (ImgBackground): UI tarvo raycastTarger value has to be true.",
                             engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("VirtualJoystick (ImgJoystick): UI tarvo raycastTarget value has to be true.",
                             engine::log::Level::Error));
}

TEST_F(Joystick, OnlyTheKnobRefusingHitsIsNamedAlone) {
  Build("true", "false");
  EXPECT_FALSE(log_->ContainsAny("(ImgBackground)"));
  EXPECT_TRUE(log_->Contains("VirtualJoystick (ImgJoystick): UI tarvo raycastTarget value has to be true.",
                             engine::log::Level::Error));
}

TEST(JoystickSign, ZeroIsStill) {
  EXPECT_EQ(VirtualJoystick::GetNormalizedValue(0.0f), 0.0f);
  EXPECT_EQ(VirtualJoystick::GetNormalizedValue(-0.0f), 0.0f);
  EXPECT_EQ(VirtualJoystick::GetNormalizedValue(1e-6f), 1.0f);
  EXPECT_EQ(VirtualJoystick::GetNormalizedValue(-3.0f), -1.0f);
}

}  // namespace
