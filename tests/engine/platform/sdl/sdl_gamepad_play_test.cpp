// End to end: hand-built SDL game controller events through the translator into the play scene
// (without its soldiers): the left stick walks, the right stick looks (and inverted looks the other
// way, by the scene's field and by the player's setting), the right trigger fires, unplugging the
// controller pauses the game, and the pad moves through the pause panel and the settings page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/host.h"
#include "engine/platform/sdl/sdl_input.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/input/desktop_input_controller.h"
#include "game/menu/game_settings.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace {

SDL_Event PadAxis(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = 1;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

SDL_Event PadButton(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = 1;
  e.cbutton.button = button;
  return e;
}

SDL_Event PadRemoved() {
  SDL_Event e{};
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = 1;
  return e;
}

class GamepadPlay : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
    engine::Runtime::Get().LoadSceneFromText(korvath_test::PlaySceneWithoutSoldiers().dump(), "Play (no soldiers)");
    Frames(30);  // the player lands
    engine::SceneObject* p = engine::FindWithTag("Player");
    ASSERT_NE(p, nullptr);
    player = p->GetComponent<Korvath::PlayerBehaviour>();
    controller = engine::Runtime::Get().FindObjectOfType<Korvath::DesktopInputController>();
    ASSERT_NE(controller, nullptr);
  }
  void Send(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) {
      std::vector<engine::InputEvent> out;
      translator.Translate(e, out);
      for (engine::InputEvent& i : out) engine::InputSystem::Get().Push(std::move(i));
    }
  }
  /// A button pressed and let go, a frame each.
  void Tap(Uint8 button) {
    Send({PadButton(button, true)});
    Frames(1);
    Send({PadButton(button, false)});
    Frames(1);
  }
  std::string Focused() const {
    engine::Selectable* s = engine::UiSystem::Get().navigation().focused();
    return s ? s->object().Path() : "";
  }
  float CameraUp() const { return engine::Camera::main()->transform().forward().y; }
  /// How much the view turns up while the right stick is held up for half a second.
  float LookUpTurn() {
    const float before = CameraUp();
    Send({PadAxis(SDL_CONTROLLER_AXIS_RIGHTY, -32768)});
    Frames(30);
    Send({PadAxis(SDL_CONTROLLER_AXIS_RIGHTY, 0)});
    Frames(2);
    return CameraUp() - before;
  }
  engine::sdl::EventTranslator translator;
  Korvath::PlayerBehaviour* player = nullptr;
  Korvath::DesktopInputController* controller = nullptr;
};

TEST_F(GamepadPlay, TheStickWalksAndLooksTheTriggerFiresAndUnpluggingPauses) {
  // Walk: full forward for a second.
  const engine::Vec3 start = player->transform().position();
  Send({PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768)});
  Frames(60);
  Send({PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0)});
  Frames(10);
  EXPECT_GT(engine::Distance(player->transform().position(), start), 1.0f);

  // Look: the stick up turns the view up; inverted, down.
  const float up = LookUpTurn();
  EXPECT_GT(up, 0.05f);
  controller->padInvertY = true;
  const float inverted = LookUpTurn();
  EXPECT_LT(inverted, -0.05f);
  controller->padInvertY = false;
  Korvath::GameSettings::Set(Korvath::Setting::InvertYPad, 1);  // the player's setting does the same
  EXPECT_LT(LookUpTurn(), -0.05f);
  Korvath::GameSettings::Set(Korvath::Setting::InvertYPad, 0);

  // Fire: the right trigger held empties rounds from the magazine.
  Korvath::PlayerWeapon* gun = player->GetCurrentWeaponBehaviour();
  ASSERT_NE(gun, nullptr);
  const int magazine = gun->bulletsInMag;
  Send({PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)});
  Frames(30);
  Send({PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)});
  Frames(2);
  EXPECT_LT(gun->bulletsInMag, magazine);

  // Unplugged mid-game: paused.
  Korvath::GameManager* manager = Korvath::GameManager::_Instance.get();
  ASSERT_NE(manager, nullptr);
  ASSERT_FALSE(manager->IsGameStopped());
  Send({PadRemoved()});
  Frames(2);
  EXPECT_TRUE(manager->IsGameStopped());
}

TEST_F(GamepadPlay, ThePadMovesThroughThePausePanelAndTheSettingsPageAndGoesBack) {
  Korvath::GameManager* manager = Korvath::GameManager::_Instance.get();
  ASSERT_NE(manager, nullptr);
  Tap(SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(manager->IsGameStopped());
  EXPECT_EQ(Focused(), "Canvas/PausePanel/Resume");  // the top button, once the panel is up
  for (int i = 0; i < 3; ++i) Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(Focused(), "Canvas/PausePanel/Settings");
  Tap(SDL_CONTROLLER_BUTTON_A);
  engine::SceneObject* page = engine::UiSystem::FindByPath("Canvas/PausePanel/GameSettings");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->activeInHierarchy());
  Frames(1);
  EXPECT_EQ(Focused(), "Canvas/PausePanel/GameSettings/FieldOfView");  // the page's top-left control
  // On the page: down to the mouse invert toggle, A flips it.
  for (int i = 0; i < 3; ++i) Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(Focused(), "Canvas/PausePanel/GameSettings/InvertYMouse");
  Tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(Korvath::GameSettings::Flag(Korvath::Setting::InvertYMouse));
  // B: the page goes, then the pause panel's resume.
  Tap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(page->activeInHierarchy());
  EXPECT_TRUE(manager->IsGameStopped());
  Tap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(manager->IsGameStopped());
  EXPECT_FALSE(player->isCrouching);  // B resumed; it did not also crouch

  // Resumed from the page itself (Start): the next pause opens on the pause panel.
  Tap(SDL_CONTROLLER_BUTTON_START);
  Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  Tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(page->activeInHierarchy());
  Tap(SDL_CONTROLLER_BUTTON_START);
  EXPECT_FALSE(manager->IsGameStopped());
  Tap(SDL_CONTROLLER_BUTTON_START);
  EXPECT_TRUE(manager->IsGameStopped());
  EXPECT_FALSE(page->activeInHierarchy());
}

}  // namespace
