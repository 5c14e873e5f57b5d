// UI rectangles: layout from anchors, pivot and size under a canvas; screen point to local
// coordinates; the Transform kept in step with the layout.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/screen.h"
#include "engine/ui/ui_system.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::Rect;
using engine::RectTransform;
using engine::Vec2;

class UiLayout : public korvath_test::SceneTest {
 protected:
  void TearDown() override {
    engine::SetScreenSize(1280, 720);
    SceneTest::TearDown();
  }
  RectTransform* R(const std::string& path) {
    auto* o = engine::UiSystem::FindByPath(path);
    return o ? o->GetComponent<RectTransform>() : nullptr;
  }
};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

// A pad in the lower-right corner of the screen whose pivot is its own lower-right corner: its
// local x runs from -width to 0 and y from 0 to height, at any canvas scale.
TEST_F(UiLayout, LocalPointOfARectangleWithItsPivotAtTheLowerRightCorner) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE("scale factor " + std::to_string(scale));
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "scaleFactor": )" + std::to_string(scale) +
         R"(}], "children": [
      {"name": "Pad", "components": [
        {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
         "anchoredPosition": [-20, 20], "sizeDelta": [200, 100]},
        {"type": "Image"}]}]}]})");
    ASSERT_EQ(log_->ErrorCount(), 0u);
    RectTransform* pad = R("Canvas/Pad");
    ASSERT_TRUE(pad);
    ExpectRect(pad->rect(), -200, 0, 200, 100);
    // In pixels the pad spans 200 x 100 canvas units, 20 units in from the right and the bottom.
    const float right = 1280 - 20 * scale, bottom = 20 * scale, w = 200 * scale, h = 100 * scale;
    ExpectRect(pad->ScreenRect(), right - w, bottom, w, h);

    struct Case {
      float u, v;  // fraction of the pad's width and height from its lower-left corner
    } cases[] = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {1, 0}, {0.25f, 0.75f}, {1.2f, -0.2f}};
    for (const Case& c : cases) {
      SCOPED_TRACE("u " + std::to_string(c.u) + ", v " + std::to_string(c.v));
      Vec2 local{999, 999};
      ASSERT_TRUE(engine::ScreenPointToLocalPointInRectangle(*pad, {right - w + c.u * w, bottom + c.v * h}, local));
      EXPECT_NEAR(local.x, -200 + 200 * c.u, 1e-2f);
      EXPECT_NEAR(local.y, 100 * c.v, 1e-2f);
    }
  }
}

TEST_F(UiLayout, StretchedAndCornerAnchoredRectanglesFollowTheScreenSize) {
  Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                      "sizeDelta": [-40, -40]}],
     "children": [{"name": "Corner", "components": [
       {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
        "anchoredPosition": [-10, -10], "sizeDelta": [50, 50]}]}]}]}]})");
  ASSERT_EQ(log_->ErrorCount(), 0u);
  ExpectRect(R("Canvas/Panel")->ScreenRect(), 20, 20, 1240, 680);
  ExpectRect(R("Canvas/Panel/Corner")->ScreenRect(), 1200, 640, 50, 50);
  ExpectRect(R("Canvas/Panel")->rect(), -620, -340, 1240, 680);

  engine::SetScreenSize(800, 600);
  ExpectRect(R("Canvas/Panel")->ScreenRect(), 20, 20, 760, 560);
  ExpectRect(R("Canvas/Panel/Corner")->ScreenRect(), 720, 520, 50, 50);
  EXPECT_EQ(R("Canvas/Panel/Corner")->anchoredPosition, (Vec2{-10, -10}));
}

TEST_F(UiLayout, MovingAUiObjectThroughItsTransformIsKept) {
  Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Dot", "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}]},
    {"name": "Radar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                                      "anchoredPosition": [200, 150], "sizeDelta": [300, 300]}]}]}]})");
  RectTransform* dot = R("Canvas/Dot");
  RectTransform* radar = R("Canvas/Radar");
  ASSERT_TRUE(dot && radar);
  EXPECT_EQ(dot->ScreenCentre(), (Vec2{640, 360}));
  EXPECT_EQ(dot->transform().position(), (engine::Vec3{640, 360, 0}));  // world position = pivot in pixels

  dot->transform().SetPosition({100, 200, 0});
  EXPECT_EQ(dot->ScreenCentre(), (Vec2{100, 200}));
  EXPECT_EQ(dot->anchoredPosition, (Vec2{-540, -160}));

  // Re-parented under the radar keeping its world position: same place, new anchored position.
  dot->transform().SetParent(&radar->transform(), true);
  Frames(1);
  EXPECT_NEAR(dot->ScreenCentre().x, 100, 1e-3f);
  EXPECT_NEAR(dot->ScreenCentre().y, 200, 1e-3f);
  EXPECT_NEAR(dot->anchoredPosition.x, -100, 1e-3f);
  EXPECT_NEAR(dot->anchoredPosition.y, 50, 1e-3f);

  // And the anchored position still drives it.
  dot->SetAnchoredPosition({0, 0});
  EXPECT_EQ(dot->ScreenCentre(), (Vec2{200, 150}));
}

TEST_F(UiLayout, TheFramesLayoutPassLeavesNothingForARectanglesOwnRefresh) {
  // The frame lays the trees out top-down, each rectangle once; a rectangle's own refresh brings
  // its whole parent chain up to date. After a frame, that refresh must find nothing to change,
  // through screen size changes and moves through the Transform at every depth.
  Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "scaleFactor": 1.5}], "children": [
    {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0.1, 0], "anchorMax": [0.9, 1],
                                      "pivot": [0.3, 0.2], "sizeDelta": [-40, -30]}],
     "children": [
       {"name": "Row", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                                       "pivot": [0, 1], "anchoredPosition": [5, -7], "sizeDelta": [-10, 60]}],
        "children": [{"name": "Icon", "components": [{"type": "RectTransform", "anchorMin": [1, 0.5],
                                                      "anchorMax": [1, 0.5], "pivot": [1, 0.5],
                                                      "anchoredPosition": [-3, 1], "sizeDelta": [32, 32]}],
                      "children": [{"name": "Badge", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                                                                     "anchorMax": [0.5, 0.5], "sizeDelta": [4, 4]}]}]}]},
       {"name": "Footer", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
                                          "pivot": [0.5, 0], "sizeDelta": [0, 40]}]}]}]}]})");
  ASSERT_EQ(log_->ErrorCount(), 0u);
  const char* paths[] = {"Canvas/Panel", "Canvas/Panel/Row", "Canvas/Panel/Row/Icon", "Canvas/Panel/Row/Icon/Badge",
                         "Canvas/Panel/Footer"};
  struct Step {
    int w, h;
    const char* moved;  // a rectangle moved through its Transform before the frame, or none
  } steps[] = {{1280, 720, nullptr}, {800, 600, nullptr}, {800, 600, "Canvas/Panel/Row"},
               {1920, 1080, "Canvas/Panel"}, {1920, 1080, "Canvas/Panel/Row/Icon/Badge"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.w) + "x" + std::to_string(step.h) + (step.moved ? step.moved : ""));
    engine::SetScreenSize(step.w, step.h);
    if (step.moved) {
      engine::Transform& t = R(step.moved)->transform();
      t.SetLocalPosition(t.localPosition() + engine::Vec3{13.25f, -6.5f, 0});
    }
    Frames(1);
    for (const char* path : paths) {
      SCOPED_TRACE(path);
      RectTransform* r = R(path);
      ASSERT_TRUE(r);
      const engine::Vec3 local = r->transform().localPosition();
      const Vec2 anchored = r->anchoredPosition;
      r->RefreshLayout();
      EXPECT_EQ(r->transform().localPosition(), local);
      EXPECT_EQ(r->anchoredPosition, anchored);
    }
  }
  // And the layout is the one the anchors give: the footer spans the panel's bottom edge.
  const Rect panel = R("Canvas/Panel")->ScreenRect(), footer = R("Canvas/Panel/Footer")->ScreenRect();
  EXPECT_NEAR(footer.x, panel.x, 1e-2f);
  EXPECT_NEAR(footer.width, panel.width, 1e-2f);
  EXPECT_NEAR(footer.y, panel.y, 1e-2f);
  EXPECT_NEAR(footer.height, 40 * 1.5f, 1e-2f);
}

TEST_F(UiLayout, ScaleWithScreenSizeBlendsWidthAndHeight) {
  struct Case {
    int w, h;
    float match, factor;
  } cases[] = {{1280, 720, 0, 1}, {2560, 1440, 0, 2}, {2560, 720, 0, 2}, {2560, 720, 1, 1},
               {2560, 720, 0.5f, std::sqrt(2.0f)}, {640, 720, 0, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " match " + std::to_string(c.match));
    engine::SetScreenSize(c.w, c.h);
    Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "scaleMode": "ScaleWithScreenSize",
         "referenceResolution": [1280, 720], "matchWidthOrHeight": )" + std::to_string(c.match) + R"(}],
         "children": [{"name": "Full", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                       "sizeDelta": [0, 0]}]}]}]})");
    auto* canvas = Get<engine::Canvas>("Canvas");
    ASSERT_TRUE(canvas);
    EXPECT_NEAR(canvas->ScaleFactor(), c.factor, 1e-4f);
    // A stretched child covers the screen whatever the factor.
    ExpectRect(R("Canvas/Full")->ScreenRect(), 0, 0, static_cast<float>(c.w), static_cast<float>(c.h));
  }
}

TEST_F(UiLayout, BadCanvasAndGraphicSettingsAreReportedAndRepaired) {
  Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "scaleFactor": 0, "scaleMode": "Huge"}],
    "children": [{"name": "Loose", "components": [{"type": "Image", "fillAmount": 3}]}]}]})");
  EXPECT_TRUE(log_->Contains("scaleMode: must be one of \"ConstantPixelSize\", \"ScaleWithScreenSize\", not \"Huge\"",
                            engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("Canvas: Canvas: scaleFactor must be above 0", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("Image: Canvas/Loose: no RectTransform", engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains("Image: Canvas/Loose: fillAmount must lie in 0..1", engine::log::Level::Error));
  EXPECT_EQ(Get<engine::Canvas>("Canvas")->ScaleFactor(), 1.0f);
  EXPECT_EQ(engine::UiSystem::FindByPath("Canvas/Loose")->GetComponent<engine::Image>()->fillAmount, 1.0f);
  EXPECT_EQ(engine::UiSystem::Get().Raycast({640, 360}), nullptr);  // a graphic without a rectangle is never hit
}

}  // namespace
