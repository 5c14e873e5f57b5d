// Keys, mouse buttons, axes, touches and the cursor state of the input system.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::InputSystem;
using engine::KeyCode;
using engine::log::Level;
namespace Input = engine::Input;

class InputState : public korvath_test::SceneTest {
 protected:
  InputSystem& input() { return InputSystem::Get(); }
  /// One frame; returns (held, pressed this frame, released this frame) of `key` after it.
  std::tuple<bool, bool, bool> Frame(KeyCode key) {
    Frames(1);
    return {Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)};
  }
};

using KeyState = std::tuple<bool, bool, bool>;

TEST_F(InputState, AKeyIsPressedInExactlyOneFrameHeldUntilUpAndReleasedInOne) {
  EXPECT_EQ(Frame(KeyCode::Space), (KeyState{false, false, false}));
  input().KeyDown(KeyCode::Space);
  EXPECT_EQ(Frame(KeyCode::Space), (KeyState{true, true, false}));
  EXPECT_EQ(Frame(KeyCode::Space), (KeyState{true, false, false}));
  input().KeyDown(KeyCode::Space);  // a repeat while held is not a new press
  EXPECT_EQ(Frame(KeyCode::Space), (KeyState{true, false, false}));
  input().KeyUp(KeyCode::Space);
  EXPECT_EQ(Frame(KeyCode::Space), (KeyState{false, false, true}));
  EXPECT_EQ(Frame(KeyCode::Space), (KeyState{false, false, false}));

  // Down and up within one frame: pressed and released in that frame, not held.
  input().KeyDown(KeyCode::G);
  input().KeyUp(KeyCode::G);
  EXPECT_EQ(Frame(KeyCode::G), (KeyState{false, true, true}));
  EXPECT_EQ(Frame(KeyCode::G), (KeyState{false, false, false}));
}

TEST_F(InputState, KeysByTextAndMouseButtons) {
  input().KeyDown(KeyCode::LeftShift);
  input().MouseButtonDown(1);
  Frames(1);
  EXPECT_TRUE(Input::GetKey("LeftShift"));
  EXPECT_TRUE(Input::GetKeyDown("LeftShift"));
  EXPECT_FALSE(Input::GetKey("RightShift"));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(7));
  input().MouseButtonUp(1);
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_TRUE(Input::GetMouseButtonUp(1));

  // An unknown key text reads false and is reported once.
  EXPECT_FALSE(Input::GetKey("Shift"));
  EXPECT_FALSE(Input::GetKeyDown("Shift"));
  EXPECT_EQ(log_->Count("there is no key named \"Shift\""), 1u);
}

TEST_F(InputState, KeyTextsRoundTrip) {
  for (const char* name : {"LeftShift", "Space", "R", "Escape", "O", "G", "C", "B", "F", "UpArrow", "Alpha1", "F12"}) {
    KeyCode k;
    ASSERT_TRUE(engine::KeyFromName(name, k)) << name;
    EXPECT_EQ(engine::KeyName(k), name);
  }
  KeyCode k;
  EXPECT_FALSE(engine::KeyFromName("space", k));  // case matters
  EXPECT_FALSE(engine::KeyFromName("", k));
}

TEST_F(InputState, KeyAxesSmoothRawAxesJumpAndAnalogueValuesWinByMagnitude) {
  constexpr float kFrame = 1.0f / 60.0f;
  input().KeyDown(KeyCode::D);
  Frames(10);  // 1/6 s at sensitivity 3: half way
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 1e-4f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  Frames(20);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.0f);

  // Reversing snaps to 0 first, then moves towards -1.
  input().KeyUp(KeyCode::D);
  input().KeyDown(KeyCode::LeftArrow);
  Frames(1);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -3 * kFrame, 1e-5f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);

  // Released: gravity brings it back to 0.
  input().KeyUp(KeyCode::LeftArrow);
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);

  // Both keys of an axis cancel out.
  input().KeyDown(KeyCode::W);
  input().KeyDown(KeyCode::S);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f);
  input().KeyUp(KeyCode::S);
  input().SetAxisInput("Vertical", -0.75f);  // a stick pushed back harder than the key's ramp
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Vertical"), -0.75f);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1.0f);  // the raw key value is larger
  input().SetAxisInput("Vertical", 0);
  input().KeyUp(KeyCode::W);
  Frames(60);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

  EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
  EXPECT_EQ(log_->Count("there is no axis named \"Jump\""), 1u);
}

TEST_F(InputState, MouseAxesAreThisFramesMovementScaled) {
  input().MouseMove({100, 100});
  Frames(1);
  // The first position only places the pointer: the way from the corner is no movement.
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0.0f);
  EXPECT_EQ(Input::GetAxisRaw("Mouse Y"), 0.0f);
  input().MouseMove({130, 80});
  input().MouseMove({150, 90});
  Frames(1);
  EXPECT_EQ(Input::mousePosition(), (engine::Vec2{150, 90}));
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 5.0f, 1e-5f);   // 50 px right
  EXPECT_NEAR(Input::GetAxis("Mouse Y"), -1.0f, 1e-5f);  // 10 px down
  input().MouseDelta({-20, 40});  // a locked cursor reports movement without moving
  Frames(1);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), -2.0f, 1e-5f);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 4.0f, 1e-5f);
  EXPECT_EQ(Input::mousePosition(), (engine::Vec2{150, 90}));
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputState, HugeAndNonFiniteMovementReadsFiniteAndBounded) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    engine::Vec2 delta;
    float limit;  // largest magnitude the axes may then read
  } cases[] = {{{3e38f, 3e38f}, 1e3f}, {{3e38f, 0}, 1e3f}, {{-inf, inf}, 1e3f}, {{nan, nan}, 0}, {{nan, 5}, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.delta.x) + " " + std::to_string(c.delta.y));
    input().MouseDelta(c.delta);
    input().MouseDelta(c.delta);  // two in one frame do not add up past the bound
    Frames(1);
    for (const char* axis : {"Mouse X", "Mouse Y"}) {
      const float v = Input::GetAxis(axis);
      EXPECT_TRUE(std::isfinite(v)) << axis;
      EXPECT_LE(std::fabs(v), c.limit) << axis;
    }
  }
  input().MouseMove({nan, 1e30f});
  input().TouchDown(1, {inf, -inf});
  Frames(1);
  EXPECT_TRUE(std::isfinite(Input::mousePosition().x) && std::isfinite(Input::mousePosition().y));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(std::isfinite(Input::GetTouch(0).position.x) && std::isfinite(Input::GetTouch(0).position.y));
}

TEST_F(InputState, TouchesGoThroughTheirPhases) {
  using engine::TouchPhase;
  input().TouchDown(4, {10, 10});
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  input().TouchMove(4, {25, 5});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (engine::Vec2{15, -5}));
  input().TouchUp(4, {25, 5});
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);

  // A tap within one frame is seen as Began, then Ended in the next frame.
  input().TouchDown(0, {1, 1});
  input().TouchUp(0, {1, 1});
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);

  // Moving or lifting a finger that is not down is reported and changes nothing.
  input().TouchMove(9, {1, 1});
  input().TouchUp(9, {1, 1});
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(log_->Contains("InputSystem: finger 9 moved without being down", Level::Error));
  EXPECT_TRUE(log_->Contains("InputSystem: finger 9 went up without being down", Level::Error));
}

TEST_F(InputState, CursorStateIsKeptPerRuntime) {
  EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
  EXPECT_TRUE(engine::Cursor::visible());
  engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
  engine::Cursor::SetVisible(false);
  Frames(1);
  EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
  EXPECT_FALSE(engine::Cursor::visible());
  input().KeyDown(KeyCode::A);
  Frames(1);
  engine::Runtime::Reset();
  EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
  EXPECT_TRUE(engine::Cursor::visible());
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
}

}  // namespace
