// SDL events, built by hand, translated into the engine's input: keys, mouse movement as the
// "Mouse X" / "Mouse Y" axes (free and locked), mouse buttons, fingers as UI pointers, the mouse as
// a finger in touch mode, letting go on focus loss, and the window actions. No window is opened.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/platform/sdl/sdl_input.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::InputEvent;
using engine::KeyCode;
using engine::Vec2;
using engine::sdl::EventTranslator;
using Kind = InputEvent::Kind;

// The label (sym) and the physical place (scancode) are set separately, so a test can make them
// disagree as foreign layouts do. A repeat other than 0 marks the keyboard's auto-repeat.
SDL_Event KeyEvent(bool down, SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN, int repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = static_cast<Uint8>(repeat);
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  return e;
}

// The position and the relative movement are independent here: a locked cursor is played by a
// position that stays put with dx and dy that don't. Y grows downwards in both, as in SDL.
SDL_Event Motion(int x, int y, int dx, int dy, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

// Passing SDL_TOUCH_MOUSEID as which marks the event as one SDL made up from a touch.
SDL_Event Button(bool down, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Takes the position as fractions of the window, 0 to 1 from the top left, not as pixels. The
// touch device is the same for each finger, so only the finger id tells them apart.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// For a size change a and b are the new width and height; the focus and close events leave them at
// 0.
SDL_Event Window(Uint8 what, int a = 0, int b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

/// The translator over a 1280 x 720 window, feeding a fresh runtime's input.
class SdlInput : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Load(R"({"objects": []})");
    // The window's units come first, then its pixels. Equal sizes make one unit one pixel, which
    // the expected positions below rely on.
    t.SetSizes(1280, 720, 1280, 720);
  }
  // Returns the events without pushing them, so the input system doesn't see them. The translator
  // still remembers the event: a press given to Tr counts as held for the calls that follow.
  std::vector<InputEvent> Tr(const SDL_Event& e) {
    std::vector<InputEvent> out;
    t.Translate(e, out);
    return out;
  }
  /// Translates and feeds the events, then runs a frame.
  void Feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) {
      for (InputEvent& i : Tr(e)) engine::InputSystem::Get().Push(std::move(i));
    }
    Frames(1);
  }
  EventTranslator t;
};

// One row: the label on the key, its place on the keyboard, and the engine key expected from the
// two.
struct KeyCase {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  KeyCode key;
};

// Needs no fixture, since the lookup is a free function of its two arguments. The label decides if
// the engine knows it; otherwise the place does, so 0x0444 gives A or Alpha0 depending on the
// scancode. If neither is known the result is None.
TEST(SdlKeys, LabelsFirstThenPlaceOnTheKeyboard) {
  const KeyCase cases[] = {
      {SDLK_w, SDL_SCANCODE_W, KeyCode::W},
      {SDLK_a, SDL_SCANCODE_Q, KeyCode::A},            // a French keyboard: the label wins
      {SDLK_SPACE, SDL_SCANCODE_SPACE, KeyCode::Space},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KeyCode::Escape},
      {SDLK_1, SDL_SCANCODE_1, KeyCode::Alpha1},
      {SDLK_0, SDL_SCANCODE_0, KeyCode::Alpha0},
      {SDLK_F12, SDL_SCANCODE_F12, KeyCode::F12},
      {SDLK_UP, SDL_SCANCODE_UP, KeyCode::UpArrow},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, KeyCode::Keypad0},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, KeyCode::Keypad9},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, KeyCode::BackQuote},
      {0x0444, SDL_SCANCODE_A, KeyCode::A},             // a Cyrillic label: the key's place
      {0x0444, SDL_SCANCODE_0, KeyCode::Alpha0},
      {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, KeyCode::None},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(engine::sdl::KeyFromSdl(c.sym, c.scancode), c.key) << engine::KeyName(c.key) << " from " << c.sym;
  }
}

TEST_F(SdlInput, KeysGoDownAndUpOnceWithoutRepeats) {
  Feed({KeyEvent(true, SDLK_SPACE, SDL_SCANCODE_SPACE)});
  EXPECT_TRUE(input().GetKeyDown(KeyCode::Space));
  // The keyboard's auto-repeat is not a new press.
  EXPECT_TRUE(Tr(KeyEvent(true, SDLK_SPACE, SDL_SCANCODE_SPACE, 1)).empty());
  // Fed through a whole frame as well: the key stays held from the first press, but no new press
  // is reported.
  Feed({KeyEvent(true, SDLK_SPACE, SDL_SCANCODE_SPACE, 1)});
  EXPECT_TRUE(input().GetKey(KeyCode::Space));
  EXPECT_FALSE(input().GetKeyDown(KeyCode::Space));
  Feed({KeyEvent(false, SDLK_SPACE, SDL_SCANCODE_SPACE)});
  EXPECT_TRUE(input().GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(input().GetKey(KeyCode::Space));
  // A release whose press went elsewhere, and keys the engine has no code for, give nothing.
  EXPECT_TRUE(Tr(KeyEvent(false, SDLK_r, SDL_SCANCODE_R)).empty());
  // An unknown key gives no event at all, rather than an event carrying KeyCode::None.
  EXPECT_TRUE(Tr(KeyEvent(true, SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN)).empty());
}

TEST_F(SdlInput, KeysDriveTheNamedAxes) {
  Feed({KeyEvent(true, SDLK_d, SDL_SCANCODE_D)});
  EXPECT_EQ(input().GetAxisRaw("Horizontal"), 1.0f);
  // The release and the new press share a frame, so each axis must be worked out from its own
  // keys: Horizontal falls back to 0 while Vertical goes to -1.
  Feed({KeyEvent(false, SDLK_d, SDL_SCANCODE_D), KeyEvent(true, SDLK_DOWN, SDL_SCANCODE_DOWN)});
  EXPECT_EQ(input().GetAxisRaw("Horizontal"), 0.0f);
  EXPECT_EQ(input().GetAxisRaw("Vertical"), -1.0f);
}

// A mouse position is moved half a unit to the centre of its pixel, then Y is flipped: row 0
// becomes 720 - 0.5 = 719.5 and row 719 becomes 0.5.
TEST_F(SdlInput, PositionsFlipToTheLowerLeftAtPixelCentres) {
  auto e = Tr(Motion(0, 0, 0, 0));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Kind::MouseMove);
  EXPECT_EQ(e[0].point, Vec2(0.5f, 719.5f));
  e = Tr(Motion(1279, 719, 0, 0));
  EXPECT_EQ(e[0].point, Vec2(1279.5f, 0.5f));
  // A high-density screen: twice the pixels of the window's units.
  t.SetSizes(640, 360, 1280, 720);
  // The half is added before scaling: (10 + 0.5) * 2 = 21 across, and 720 - (20 + 0.5) * 2 = 679
  // up.
  e = Tr(Motion(10, 20, 0, 0));
  EXPECT_EQ(e[0].point, Vec2(21, 679));
  // Fingers are fractions, so they scale straight to pixels without the half: 0.25 * 1280 = 320
  // and (1 - 0.25) * 720 = 540.
  EXPECT_EQ(t.FingerToScreen(0.25f, 0.25f), Vec2(320, 540));
}

TEST_F(SdlInput, MouseMovementIsTheMouseAxes) {
  // Gives the pointer a known place first, so that the next motion is exactly 30 right and 20 up.
  // The axes report a tenth of the pixels moved: 3 and 2.
  Feed({Motion(100, 100, 0, 0)});
  Feed({Motion(130, 80, 30, -20)});  // right 30, up 20 (SDL's y grows downwards)
  EXPECT_NEAR(input().GetAxis("Mouse X"), 3.0f, 1e-5f);
  EXPECT_NEAR(input().GetAxis("Mouse Y"), 2.0f, 1e-5f);
  // The axes hold one frame's movement, so a frame without motion reads 0.
  Frames(1);
  EXPECT_EQ(input().GetAxis("Mouse X"), 0.0f);
}

TEST_F(SdlInput, ALockedCursorReportsRelativeMovementAndStaysPut) {
  Feed({Motion(100, 100, 0, 0)});
  const Vec2 before = input().mousePosition();
  t.SetRelativeMouse(true);
  // Tr only looks at the event and pushes nothing, so the same motion fed below is counted once:
  // -8 gives -0.8, and 4 downwards gives -0.4.
  auto e = Tr(Motion(100, 100, -8, 4));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, Kind::MouseDelta);
  EXPECT_EQ(e[0].point, Vec2(-8, -4));
  Feed({Motion(100, 100, -8, 4)});
  EXPECT_NEAR(input().GetAxis("Mouse X"), -0.8f, 1e-5f);
  EXPECT_NEAR(input().GetAxis("Mouse Y"), -0.4f, 1e-5f);
  EXPECT_EQ(input().mousePosition(), before);
}

TEST_F(SdlInput, WarpingToTheCentreIsNotMovement) {
  Feed({Motion(100, 100, 0, 0)});
  std::vector<InputEvent> out;
  // Tells the translator of a jump the program made itself. Counted as movement, going from
  // (100.5, 619.5) to (640, 360) would read as about 54 on Mouse X and swing the view.
  t.MouseWarped({640, 360}, out);
  for (InputEvent& e : out) input().Push(std::move(e));
  Frames(1);
  EXPECT_EQ(input().mousePosition(), Vec2(640, 360));
  EXPECT_EQ(input().GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input().GetAxis("Mouse Y"), 0.0f);
}

TEST_F(SdlInput, MouseButtonsAndTheLeftButtonAsUiPointer) {
  // SDL numbers the buttons left, middle, right from 1, the engine left, right, middle from 0, so
  // right must become 1 and middle 2. Only the left button makes a pointer event, with id -1 to
  // keep it apart from the fingers, whose ids start at 0.
  Feed({Button(true, SDL_BUTTON_LEFT, 200, 100), Button(true, SDL_BUTTON_RIGHT, 200, 100)});
  EXPECT_TRUE(input().GetMouseButtonDown(0));
  EXPECT_TRUE(input().GetMouseButtonDown(1));
  // The press moved the pointer to where it happened, so the UI sees it there.
  ASSERT_EQ(input().pointerEvents().size(), 1u);
  EXPECT_EQ(input().pointerEvents()[0].pointerId, -1);
  EXPECT_EQ(input().pointerEvents()[0].position, Vec2(200.5f, 619.5f));
  Feed({Button(false, SDL_BUTTON_LEFT, 200, 100), Button(true, SDL_BUTTON_MIDDLE, 200, 100)});
  EXPECT_TRUE(input().GetMouseButtonUp(0));
  EXPECT_TRUE(input().GetMouseButton(2));
  // A side button gives nothing, not even a move to the place of the click.
  EXPECT_TRUE(Tr(Button(true, SDL_BUTTON_X1, 1, 1)).empty());
}

TEST_F(SdlInput, FingersArePointersWithSmallIds) {
  // SDL's finger ids can be any number, so each finger gets the lowest free id when it goes down:
  // 9001 becomes 0 and 42 becomes 1.
  Feed({Finger(SDL_FINGERDOWN, 9001, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 42, 0.25f, 0.75f)});
  ASSERT_EQ(input().touchCount(), 2);
  EXPECT_EQ(input().GetTouch(0).fingerId, 0);
  EXPECT_EQ(input().GetTouch(0).position, Vec2(640, 360));
  EXPECT_EQ(input().GetTouch(1).fingerId, 1);
  EXPECT_EQ(input().GetTouch(1).position, Vec2(320, 180));
  ASSERT_EQ(input().pointerEvents().size(), 2u);
  EXPECT_EQ(input().pointerEvents()[1].kind, engine::PointerInput::Kind::Down);
  EXPECT_EQ(input().pointerEvents()[1].pointerId, 1);

  // Finger 42 moves by (0.30 - 0.25) * 1280 = 64 pixels. The lifted finger stays in the list for
  // this frame as Ended, so index 1 is still finger 42.
  Feed({Finger(SDL_FINGERMOTION, 42, 0.30f, 0.75f), Finger(SDL_FINGERUP, 9001, 0.5f, 0.5f)});
  EXPECT_NEAR(input().GetTouch(1).deltaPosition.x, 64.0f, 1e-3f);
  EXPECT_EQ(input().GetTouch(0).phase, engine::TouchPhase::Ended);
  // The freed id goes to the next finger down; the one still down keeps its id.
  Feed({Finger(SDL_FINGERDOWN, 5, 0.9f, 0.1f)});
  // The list is in order of arrival, not of id: finger 42 (id 1) has moved to the front and the
  // new finger, with the freed id 0, comes after it. An index into the touches is therefore no
  // finger id.
  std::vector<int> ids;
  for (const auto& touch : input().touches()) ids.push_back(touch.fingerId);
  EXPECT_EQ(ids, (std::vector<int>{1, 0}));
  // A motion or lift of a finger never seen going down is dropped.
  EXPECT_TRUE(Tr(Finger(SDL_FINGERMOTION, 777, 0.1f, 0.1f)).empty());
  EXPECT_TRUE(Tr(Finger(SDL_FINGERUP, 777, 0.1f, 0.1f)).empty());
}

// SDL also sends mouse events for touches. Letting them through would count one touch twice, as a
// finger and as the mouse.
TEST_F(SdlInput, MouseEventsMadeUpFromTouchesAreDropped) {
  EXPECT_TRUE(Tr(Motion(5, 5, 1, 1, SDL_TOUCH_MOUSEID)).empty());
  EXPECT_TRUE(Tr(Button(true, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID)).empty());
}

TEST_F(SdlInput, InTouchModeTheMouseIsAFinger) {
  // The mode is given at construction, so this test has its own translator and must set the sizes
  // again; the fixture's stays unused.
  EventTranslator touch(/*touchMode=*/true);
  touch.SetSizes(1280, 720, 1280, 720);
  // Only translates and pushes; the caller runs the frame.
  auto run = [&](const SDL_Event& e) {
    std::vector<InputEvent> out;
    touch.Translate(e, out);
    for (InputEvent& i : out) input().Push(std::move(i));
  };
  run(Button(true, SDL_BUTTON_LEFT, 100, 620));
  Frames(1);
  ASSERT_EQ(input().touchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).position, Vec2(100.5f, 99.5f));
  EXPECT_FALSE(input().GetMouseButton(0));  // not a fire button here
  ASSERT_EQ(input().pointerEvents().size(), 1u);
  // The pointer id is a finger's 0, not the mouse's -1, so the UI handles the drag as a touch.
  EXPECT_EQ(input().pointerEvents()[0].pointerId, 0);

  run(Motion(140, 600, 40, -20));
  Frames(1);
  EXPECT_EQ(input().GetTouch(0).deltaPosition, Vec2(40, 20));
  ASSERT_EQ(input().pointerEvents().size(), 1u);
  EXPECT_EQ(input().pointerEvents()[0].kind, engine::PointerInput::Kind::Move);

  run(Button(false, SDL_BUTTON_LEFT, 140, 600));
  Frames(1);
  EXPECT_EQ(input().GetTouch(0).phase, engine::TouchPhase::Ended);
  // Moving without the button held is no drag.
  run(Motion(300, 300, 160, -300));
  Frames(1);
  EXPECT_TRUE(input().pointerEvents().empty());
}

TEST_F(SdlInput, LosingFocusLetsGoOfEverything) {
  // One of each kind of held input, as each has to be released separately.
  Feed({KeyEvent(true, SDLK_w, SDL_SCANCODE_W), Button(true, SDL_BUTTON_LEFT, 10, 10),
        Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f)});
  ASSERT_TRUE(input().GetKey(KeyCode::W));
  // The real releases may go to another window, so the translator makes them up. They arrive as
  // ordinary releases: GetKeyUp is true for a frame and the finger ends.
  Feed({Window(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_FALSE(input().GetKey(KeyCode::W));
  EXPECT_TRUE(input().GetKeyUp(KeyCode::W));
  EXPECT_FALSE(input().GetMouseButton(0));
  ASSERT_EQ(input().touchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, engine::TouchPhase::Ended);
  // The key's real release later is not a second one.
  EXPECT_TRUE(Tr(KeyEvent(false, SDLK_w, SDL_SCANCODE_W)).empty());
}

TEST_F(SdlInput, WindowActions) {
  // Shared by the three calls below, so the emptiness check after them covers them all: a window
  // action comes back as the return value and never as an input event.
  std::vector<InputEvent> out;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(t.Translate(quit, out), EventTranslator::WindowAction::Quit);
  EXPECT_EQ(t.Translate(Window(SDL_WINDOWEVENT_CLOSE), out), EventTranslator::WindowAction::Quit);
  EXPECT_EQ(t.Translate(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), out), EventTranslator::WindowAction::Resized);
  EXPECT_TRUE(out.empty());
  // Positions follow the new size at once.
  out = Tr(Motion(0, 599, 0, 0));
  // 600 - 599 - 0.5 = 0.5; with the old height of 720 it would be 120.5.
  EXPECT_EQ(out[0].point, Vec2(0.5f, 0.5f));
}

}  // namespace
