// Pointer routing: the topmost graphic that accepts hits takes the pointer; drags and the up go
// to the object that got the down; a click needs the up over that same object.
#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_probes.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::InputSystem;
using ui_test::Events;
using Strings = std::vector<std::string>;

// Two overlapping 200 x 200 squares at the screen centre; "Front" is the later sibling.
std::string TwoSquares(const std::string& backExtra, const std::string& frontExtra, const std::string& frontObject = "") {
  return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
                                    {"type": "Image")" + backExtra + R"(}, {"type": "UiProbe", "label": "back"}]},
    {"name": "Front")" + frontObject + R"(, "components": [{"type": "RectTransform", "anchoredPosition": [50, 0],
                                                            "sizeDelta": [200, 200]},
                                    {"type": "Image")" + frontExtra + R"(}, {"type": "UiProbe", "label": "front"}]}]}]})";
}

class PointerRouting : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Events().clear();
  }
  void Reload(const std::string& scene) {
    engine::Runtime::Reset();
    Events().clear();
    Load(scene);
  }
  void Tap(engine::Vec2 p, int finger = 0) {
    input().TouchDown(finger, p);
    Frames(1);
    input().TouchUp(finger, p);
    Frames(1);
  }
};

TEST_F(PointerRouting, TheTopmostGraphicThatAcceptsHitsTakesThePointer) {
  struct Case {
    const char* name;
    std::string scene;
    Strings expected;  // a tap where both squares overlap
  } cases[] = {
      {"later sibling on top", TwoSquares("", ""), {"front.Down", "front.Up", "front.Click"}},
      {"raycastTarget false lets the pointer through", TwoSquares("", R"(, "raycastTarget": false)"),
       {"back.Down", "back.Up", "back.Click"}},
      {"a disabled graphic is skipped", TwoSquares("", R"(, "enabled": false)"), {"back.Down", "back.Up", "back.Click"}},
      {"an inactive object is skipped", TwoSquares("", "", R"(, "active": false)"), {"back.Down", "back.Up", "back.Click"}},
      {"nothing accepts hits", TwoSquares(R"(, "raycastTarget": false)", R"(, "raycastTarget": false)"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reload(c.scene);
    Tap({660, 360});
    EXPECT_EQ(Events(), c.expected);
  }
}

TEST_F(PointerRouting, DragAndUpGoToThePressedObjectAndAClickNeedsTheUpOverIt) {
  Load(TwoSquares("", ""));
  ASSERT_EQ(log_->ErrorCount(), 0u);
  // Down on the back square only (left of the front one), drag across the front one, release there.
  input().TouchDown(3, {560, 360});
  Frames(1);
  input().TouchMove(3, {600, 380});
  input().TouchMove(3, {700, 390});  // two drags in one frame arrive as two events
  Frames(1);
  EXPECT_EQ(engine::UiSystem::Get().PressedObject(3), Find("Back"));
  input().TouchUp(3, {700, 390});
  Frames(1);
  EXPECT_EQ(Events(), (Strings{"back.Down", "back.Drag", "back.Drag", "back.Up"}));  // no click: up over the front
  auto* back = engine::UiSystem::FindByPath("Canvas/Back")->GetComponent<ui_test::UiProbe>();
  ASSERT_EQ(back->drags.size(), 2u);
  EXPECT_EQ(back->drags[0].delta, (engine::Vec2{40, 20}));
  EXPECT_EQ(back->drags[1].delta, (engine::Vec2{100, 10}));
  EXPECT_EQ(back->drags[1].pressPosition, (engine::Vec2{560, 360}));
  EXPECT_EQ(engine::UiSystem::Get().PressedObject(3), nullptr);
}

TEST_F(PointerRouting, TwoFingersAndTheMouseAreRoutedSeparately) {
  Load(TwoSquares("", ""));
  input().TouchDown(0, {560, 360});  // back only
  input().TouchDown(1, {740, 360});  // front only
  input().MouseMove({660, 360});
  input().MouseButtonDown(0);        // the left button is a pointer too
  Frames(1);
  input().TouchMove(1, {745, 360});
  input().TouchUp(0, {560, 360});
  input().MouseButtonUp(0);
  Frames(1);
  EXPECT_EQ(Events(), (Strings{"back.Down", "front.Down", "front.Down", "front.Drag", "back.Up", "back.Click",
                               "front.Up", "front.Click"}));
}

TEST_F(PointerRouting, EventsBubbleToTheNearestEnabledHandlerAndStayInsideTheirCanvas) {
  // A label over a button carries no handler: its hit goes to the button. A disabled button lets
  // the hit through to its parent's handler; nothing reaches the object above the canvas.
  Load(R"({"objects": [{"name": "Holder", "components": [{"type": "UiProbe", "label": "outside"}], "children": [
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiProbe", "label": "canvas"}], "children": [
      {"name": "Button", "components": [{"type": "RectTransform", "sizeDelta": [200, 80]}, {"type": "Image"},
                                        {"type": "UiProbe", "label": "button"}],
       "children": [{"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [100, 40]}, {"type": "Text"}]}]},
      {"name": "Locked", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200], "sizeDelta": [200, 80]},
                                        {"type": "Image"}, {"type": "UiProbe", "label": "locked", "enabled": false}]}]}]}]})");
  ASSERT_EQ(log_->ErrorCount(), 0u);
  Tap({640, 360});  // on the label
  Tap({640, 560});  // on the locked button
  EXPECT_EQ(Events(), (Strings{"button.Down", "button.Up", "button.Click", "canvas.Down", "canvas.Up", "canvas.Click"}));
}

TEST_F(PointerRouting, ACanvasWithAHigherSortingOrderIsOnTop) {
  Load(R"({"objects": [
    {"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
      {"name": "A", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UiProbe", "label": "top"}]}]},
    {"name": "Bottom", "components": [{"type": "Canvas"}], "children": [
      {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UiProbe", "label": "bottom"}]}]}]})");
  ASSERT_EQ(engine::UiSystem::Get().DrawList().size(), 2u);
  EXPECT_EQ(&engine::UiSystem::Get().DrawList().back()->object(), Find("A"));
  Tap({640, 360});
  EXPECT_EQ(Events(), (Strings{"top.Down", "top.Up", "top.Click"}));
}

}  // namespace
