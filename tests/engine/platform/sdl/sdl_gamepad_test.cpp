// SDL game controller events, built by hand, translated into the engine's input: buttons as the
// Pad keys, sticks and triggers as the "Pad ..." axes, the controller as the last device used,
// and letting go of everything when it is unplugged.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/platform/log.h"
#include "engine/platform/sdl/sdl_input.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::InputDevice;
using engine::KeyCode;
namespace Input = engine::Input;

// Builds a press or release of one button. The zeroed event leaves each field not set here at 0,
// and the default controller id 3 makes all presses and axis moves of a test come from one
// controller, the same id that the unplugging test later removes.
SDL_Event PadButton(bool down, Uint8 button, SDL_JoystickID pad = 3) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = button;
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// The raw value is SDL's signed 16-bit one, with Y growing downwards: -32768 is a stick pushed
// fully up.
SDL_Event PadAxis(Uint8 axis, Sint16 value, SDL_JoystickID pad = 3) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

// The meaning of which depends on the type: SDL gives a device index when a controller is added,
// but the instance id, as in button and axis events, when it is removed.
SDL_Event PadDevice(Uint32 type, Sint32 which) {
  SDL_Event e{};
  e.type = type;
  e.cdevice.which = which;
  return e;
}

// Sets no scancode, so the key can be found by its label only.
SDL_Event KeyEvent(bool down, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  return e;
}

class SdlGamepad : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Load(R"({"objects": []})");
  }
  // Pushes the events of the whole list before running a single frame, so they all land in that
  // frame. Presses and releases are reported for one frame, so a test must check them before it
  // feeds again.
  void Feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) {
      std::vector<engine::InputEvent> out;
      t.Translate(e, out);
      for (engine::InputEvent& i : out) engine::InputSystem::Get().Push(std::move(i));
    }
    Frames(1);
  }
  // Kept across Feed calls, because repeated presses, the trigger's held state and unplugging all
  // depend on what came before.
  engine::sdl::EventTranslator t;
};

TEST_F(SdlGamepad, ButtonsAreKeysAndSticksAreAxesWithUpPositive) {
  // Both ends of the lopsided raw range must give exactly 1: -32768 / 32767 would be about
  // 1.00003, too far off for EXPECT_FLOAT_EQ. Half way down, 16384, becomes about -0.5.
  Feed({PadButton(true, SDL_CONTROLLER_BUTTON_A), PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767),
        PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768), PadAxis(SDL_CONTROLLER_AXIS_RIGHTY, 16384)});
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::PadSouth));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::PadConnected)) << "the first event of a controller connects it";
  EXPECT_FLOAT_EQ(Input::GetAxis(engine::kPadLeftX), 1);
  EXPECT_FLOAT_EQ(Input::GetAxis(engine::kPadLeftY), 1);  // pushed away from the player: up
  EXPECT_NEAR(Input::GetAxis(engine::kPadRightY), -0.5f, 1e-3f);
  EXPECT_EQ(engine::InputSystem::Get().lastDevice(), InputDevice::Gamepad);

  // The button is still held from the first Feed, so the second down must add nothing and only the
  // release may show.
  Feed({PadButton(true, SDL_CONTROLLER_BUTTON_A), PadButton(false, SDL_CONTROLLER_BUTTON_A)});
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::PadSouth)) << "a repeated down is not a second press";
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::PadSouth));

  Feed({KeyEvent(true, SDLK_w)});
  EXPECT_EQ(engine::InputSystem::Get().lastDevice(), InputDevice::KeyboardMouse);
  // 3000 / 32767 is about 0.09. The key before it made the keyboard the last device, so a drift
  // that counted would show here as Gamepad.
  Feed({PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 3000)});  // a resting stick's drift is not a use
  EXPECT_EQ(engine::InputSystem::Get().lastDevice(), InputDevice::KeyboardMouse);
}

TEST_F(SdlGamepad, ATriggerIsAnAxisAndAKeyPastHalfWayWithoutFlicker) {
  struct Step {
    Sint16 raw;
    bool held;
  };
  // The order matters, as each step starts from the state the last one left. 16500 (about 0.504)
  // presses the key, 14000 (0.427) keeps it held and 12000 (0.366) lets go, so the release point
  // lies below the press point and a trigger resting near half way doesn't chatter.
  const Step steps[] = {{10000, false}, {16500, true}, {14000, true}, {12000, false}, {32767, true}, {0, false}};
  for (const Step& s : steps) {
    Feed({PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, s.raw)});
    EXPECT_EQ(Input::GetKey(KeyCode::PadRightTrigger), s.held) << s.raw;
    // The axis follows the raw value at each step, whether or not the key is held.
    EXPECT_NEAR(Input::GetAxis(engine::kPadRightTrigger), s.raw / 32767.0f, 1e-4f);
  }
}

TEST_F(SdlGamepad, UnpluggingLetsGoOfEverythingTheControllerHeld) {
  Feed({PadButton(true, SDL_CONTROLLER_BUTTON_X), PadAxis(SDL_CONTROLLER_AXIS_LEFTX, -20000),
        PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), KeyEvent(true, SDLK_w)});
  ASSERT_TRUE(Input::GetKey(KeyCode::PadWest));
  ASSERT_TRUE(Input::GetKey(KeyCode::PadLeftTrigger));
  Feed({PadDevice(SDL_CONTROLLERDEVICEREMOVED, 4)});  // another controller's going changes nothing
  EXPECT_TRUE(Input::GetKey(KeyCode::PadConnected));
  // The id matches the one the presses came from. No release events are fed for the button, stick
  // or trigger, so the translator has to make them up from what it remembers as held.
  Feed({PadDevice(SDL_CONTROLLERDEVICEREMOVED, 3)});
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::PadConnected));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::PadWest));
  EXPECT_FALSE(Input::GetKey(KeyCode::PadLeftTrigger));
  EXPECT_EQ(Input::GetAxis(engine::kPadLeftX), 0);
  EXPECT_EQ(Input::GetAxis(engine::kPadLeftTrigger), 0);
  EXPECT_TRUE(Input::GetKey(KeyCode::W)) << "the keyboard is not the controller";
}

TEST_F(SdlGamepad, AJoystickWithoutAMappingIsLoggedOnceAndIgnored) {
  engine::log::ScopedCapture log;
  Feed({PadDevice(SDL_CONTROLLERDEVICEADDED, 40), PadDevice(SDL_CONTROLLERDEVICEADDED, 40)});
  // The same device index is announced twice, but the complaint must come once, and with no other
  // error beside it.
  EXPECT_EQ(log->Count("has no game controller mapping"), 1u);
  EXPECT_EQ(log->ErrorCount(), 1u);
  EXPECT_FALSE(Input::GetKey(KeyCode::PadConnected));
}

}  // namespace
