// The keyboard-and-mouse controller: axes, keys and their edges, key hints, the get-in prompt and
// the cursor, driven through the engine's input events.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/input/desktop_input_controller.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "tests/support/desktop_input_test.h"
#include "tests/support/game_scene_test.h"

namespace {

using engine::KeyCode;
using engine::log::Level;
using Korvath::DesktopInputController;

// Feeds simulated key, button and axis events to a DesktopInputController and checks what its
// getters return. A test builds a scene from JSON text, sends events through input() or Tap, lets
// frames run so that the controller takes them in, and only then reads. Two kinds of getter
// appear: a request such as jump waits for its reader and is used up by the read, while a state
// such as fire or brake follows its key or button. DesktopPause loads a scene with a GameManager
// instead, because the stop key also changes the time scale, the pause panel and the cursor.
class DesktopControls : public korvath_test::DesktopInputTest {
 protected:
  /// The controller (extra scene-data fields in `fields`), its get-in prompt and the prompt's text
  /// label.
  DesktopInputController* Build(const std::string& fields = "") {
    // `fields` is pasted straight behind the prompt fields, so it must start with a comma or be
    // empty. The prompt starts inactive with the text "?", so a test can tell that the controller
    // both showed it and wrote the label.
    return BuildDesktop(R"(, "availableCarUI": "#carPrompt", "availableCarText": "#carText")" + fields, R"(
        {"name": "CarPrompt", "id": "carPrompt", "active": false, "components": [{"type": "RectTransform"}],
         "children": [{"name": "CarText", "id": "carText",
                       "components": [{"type": "RectTransform"}, {"type": "Text", "text": "?"}]}]})");
  }
};

TEST_F(DesktopControls, FirstFrameLocksTheCursorAndListsTheKeys) {
  // Moving jump to J leaves Space free for the brake. The keys not named here keep their defaults,
  // so the expected list mixes configured and default keys.
  Build(R"(, "jumpKeyCode": "J", "useKeyCode": "E", "carBrakeKeyCode": "Space")");
  EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
  EXPECT_FALSE(engine::Cursor::visible());

  // Keeps only Info entries that begin with the controller's prefix; rfind with position 0 matches
  // at the start of the text alone. Other log lines cannot upset the comparison.
  std::vector<std::string> hints;
  for (const auto& e : log_->Entries()) {
    if (e.level == Level::Info && e.text.rfind("DesktopInputController: ", 0) == 0) hints.push_back(e.text);
  }
  const std::vector<std::string> expected{
      "DesktopInputController: Press Key: J to jump.",
      "DesktopInputController: Press Key: R to reload.",
      "DesktopInputController: Press Key: Escape to stop the game.",
      "DesktopInputController: Press Key: O to scope (if scope available).",
      "DesktopInputController: Press Key: G to throw grenade.",
      "DesktopInputController: Press Key: C to crouch.",
      "DesktopInputController: Press Key: Space to brake.",
      "DesktopInputController: Press Key: E to use.",
  };
  // Comparing whole vectors also catches a hint that is missing, repeated or out of order.
  EXPECT_EQ(hints, expected);
}

TEST_F(DesktopControls, AxesFeedWalkCarAndLook) {
  auto* c = Build(R"(, "mouseSensitivity": 2)");
  input().SetAxisInput("Horizontal", 0.5f);
  input().SetAxisInput("Vertical", -1.0f);
  input().MouseDelta({5, -3});
  Frames(1);
  EXPECT_FLOAT_EQ(c->HorizontalMovementVar(), 0.5f);
  EXPECT_FLOAT_EQ(c->VerticalMovementVar(), -1.0f);
  // Throttle and steering take the same axes as walking, whatever the player is doing.
  EXPECT_FLOAT_EQ(c->HorizontalCarMovementVar(), 0.5f);
  EXPECT_FLOAT_EQ(c->VerticalCarMovementVar(), -1.0f);
  // Mouse axes are 0.1 per pixel, times the sensitivity.
  EXPECT_NEAR(c->HorizontalRotationVar(), 1.0f, 1e-5f);
  // -3 pixels * 0.1 * sensitivity 2 = -0.6: the sign of the vertical movement is kept.
  EXPECT_NEAR(c->VerticalRotationVar(), -0.6f, 1e-5f);

  Frames(1);  // the mouse did not move in this frame
  EXPECT_EQ(c->HorizontalRotationVar(), 0.0f);
  EXPECT_EQ(c->VerticalRotationVar(), 0.0f);
  // An axis set with SetAxisInput holds its value until it is set again, unlike the mouse delta,
  // which counts for one frame.
  EXPECT_FLOAT_EQ(c->VerticalCarMovementVar(), -1.0f);
}

TEST_F(DesktopControls, FireFollowsThePrimaryButtonHeld) {
  auto* c = Build();
  input().MouseButtonDown(1);  // not the fire button
  Frames(1);
  EXPECT_FALSE(c->FirePressed());
  input().MouseButtonDown(0);
  // Several frames pass so that the result does not depend on reading in the very frame of the
  // press.
  Frames(3);
  EXPECT_TRUE(c->FirePressed());
  input().MouseButtonUp(0);
  Frames(1);
  EXPECT_FALSE(c->FirePressed());
}

// Pairs a key with the getter that uses up its request. Wrapping the getter in a function lets
// differently named getters share the same test bodies.
struct OneShotCase {
  const char* name;
  KeyCode key;
  std::function<bool(DesktopInputController&)> read;
};

// GoogleTest finds this overload by the argument's type and prints the case by name instead of
// dumping the struct's bytes.
void PrintTo(const OneShotCase& c, std::ostream* os) { *os << c.name; }

class DesktopOneShots : public DesktopControls, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(DesktopOneShots, TwoPressesBeforeTheReadAreReadOnce) {
  const OneShotCase& k = GetParam();
  auto* c = Build();
  EXPECT_FALSE(k.read(*c)) << k.name << " before any press";
  // The request is a flag, not a counter: two presses before a read still give one true, then
  // false.
  Tap(k.key);
  Tap(k.key);
  Frames(10);  // the request waits for its reader
  EXPECT_TRUE(k.read(*c)) << k.name;
  EXPECT_FALSE(k.read(*c)) << k.name << " read a second time";
  Frames(1);
  EXPECT_FALSE(k.read(*c)) << k.name << " next frame";
}

// A request comes from the key going down, not from it being down. The first read uses it up, and
// five more frames with the key held must not raise another.
TEST_P(DesktopOneShots, HoldingTheKeyRaisesOneRequest) {
  const OneShotCase& k = GetParam();
  auto* c = Build();
  input().KeyDown(k.key);
  Frames(1);
  EXPECT_TRUE(k.read(*c)) << k.name;
  Frames(5);
  EXPECT_FALSE(k.read(*c)) << k.name << " while held";
}

// The keys listed are the controller's defaults, since the tests call Build() with no fields. A
// key changed by default there must be changed here too.
INSTANTIATE_TEST_SUITE_P(
    Keys, DesktopOneShots,
    ::testing::Values(OneShotCase{"jump", KeyCode::Space, [](DesktopInputController& c) { return c.JumpPressed(); }},
                      OneShotCase{"reload", KeyCode::R, [](DesktopInputController& c) { return c.ReloadPressed(); }},
                      OneShotCase{"scope", KeyCode::O, [](DesktopInputController& c) { return c.IsScopePressed(); }},
                      OneShotCase{"crouch", KeyCode::C, [](DesktopInputController& c) { return c.IsCrouchPressed(); }},
                      OneShotCase{"grenade start", KeyCode::G,
                                  [](DesktopInputController& c) { return c.IsGrenadeThrowingStart(); }},
                      OneShotCase{"use", KeyCode::F, [](DesktopInputController& c) { return c.IsUsePressed(); }}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameterized test's name, so
      // "grenade start" becomes "grenade_start".
      std::string n = info.param.name;
      for (char& ch : n) {
        if (ch == ' ') ch = '_';
      }
      return n;
    });

TEST_F(DesktopControls, KeysRaiseOnlyTheirOwnRequest) {
  auto* c = Build();
  Tap(KeyCode::Space);
  EXPECT_FALSE(c->ReloadPressed());
  EXPECT_FALSE(c->IsScopePressed());
  EXPECT_FALSE(c->IsCrouchPressed());
  EXPECT_FALSE(c->IsGrenadeThrowingStart());
  EXPECT_FALSE(c->IsUsePressed());
  // Read last on purpose: the five reads above must neither see the jump request nor use it up.
  EXPECT_TRUE(c->JumpPressed());
}

TEST_F(DesktopControls, ReconfiguredKeysAreTheOnesRead) {
  auto* c = Build(R"(, "jumpKeyCode": "J", "reloadKeyCode": "Alpha1")");
  // The default keys are tapped and read first. If one still worked, its waiting request would
  // show here, before the new keys could raise the same request.
  Tap(KeyCode::Space);
  Tap(KeyCode::R);
  EXPECT_FALSE(c->JumpPressed());
  EXPECT_FALSE(c->ReloadPressed());
  Tap(KeyCode::J);
  Tap(KeyCode::Alpha1);
  EXPECT_TRUE(c->JumpPressed());
  EXPECT_TRUE(c->ReloadPressed());
}

TEST_F(DesktopControls, GrenadePressedAndReleasedInOneFrameOnlyTakesTheGrenade) {
  auto* c = Build();
  input().KeyDown(KeyCode::G);
  input().KeyUp(KeyCode::G);
  Frames(1);
  // The extra frames show that the release request is absent and not just late.
  Frames(3);
  EXPECT_TRUE(c->IsGrenadeThrowingStart());
  EXPECT_FALSE(c->IsGrenadeThrow()) << "no release request for a press released in the same frame";

  // A press and a release in separate frames: the take, then the throw.
  input().KeyDown(KeyCode::G);
  Frames(1);
  EXPECT_TRUE(c->IsGrenadeThrowingStart());
  EXPECT_FALSE(c->IsGrenadeThrow());
  input().KeyUp(KeyCode::G);
  Frames(1);
  // The read above used up the take, and releasing the key must not raise it again.
  EXPECT_FALSE(c->IsGrenadeThrowingStart());
  EXPECT_TRUE(c->IsGrenadeThrow());
  EXPECT_FALSE(c->IsGrenadeThrow());
}

// A script of key events with the brake state wanted after each frame; both lists must have the
// same length.
struct BrakeCase {
  const char* name;
  // Per frame: "d" key down, "u" key up, in this order within the frame; "" nothing.
  std::vector<std::string> frames;
  std::vector<bool> expected;  // IsBrakePressed after each frame
};

void PrintTo(const BrakeCase& c, std::ostream* os) { *os << c.name; }

class DesktopBrake : public DesktopControls, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(DesktopBrake, FollowsTheKeyEdges) {
  const BrakeCase& b = GetParam();
  auto* c = Build();
  ASSERT_EQ(b.frames.size(), b.expected.size());
  for (std::size_t i = 0; i < b.frames.size(); ++i) {
    // Each character is one event, sent in string order before the frame runs. That order is what
    // separates "du" (tap) from "ud" (release, then press again).
    for (char e : b.frames[i]) {
      if (e == 'd') input().KeyDown(KeyCode::B);
      if (e == 'u') input().KeyUp(KeyCode::B);
    }
    Frames(1);
    EXPECT_EQ(c->IsBrakePressed(), b.expected[i]) << b.name << ", frame " << i;
  }
}

// In "held", the press in frame 0 turns the brake on, two empty frames keep it on, the release in
// frame 3 turns it off and frame 4 leaves it off. The names go into the test names unchanged, so
// they must not contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Edges, DesktopBrake,
    ::testing::Values(BrakeCase{"held", {"d", "", "", "u", ""}, {true, true, true, false, false}},
                      // Down and up in one frame: on, and it stays on until the next release.
                      BrakeCase{"tapped_in_one_frame", {"du", "", "", "d", "", "u"}, {true, true, true, true, true, false}},
                      // Up and down again in one frame while held: the press wins.
                      BrakeCase{"released_and_pressed_in_one_frame", {"d", "ud", "", "u"}, {true, true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopControls, RunNeedsRunSupported) {
  for (bool supported : {false, true}) {
    auto* c = Build(supported ? R"(, "runSupported": true)" : "");
    input().KeyDown(KeyCode::LeftShift);
    Frames(1);
    EXPECT_EQ(c->IsRun(), supported) << "runSupported " << supported;
    input().KeyUp(KeyCode::LeftShift);
    Frames(1);
    EXPECT_FALSE(c->IsRun()) << "runSupported " << supported << ", key up";
    // Each pass builds its own scene, so the old one is dropped first. `c` belongs to the old
    // scene and must not be used after this.
    engine::Runtime::Reset();
  }
}

TEST_F(DesktopControls, GetInPromptNamesTheUseKey) {
  for (const char* key : {"F", "E"}) {
    // F is the default use key and E an override, so a label with a fixed letter would fail one of
    // the passes.
    auto* c = Build(std::string(R"(, "useKeyCode": ")") + key + "\"");
    c->ShowAvailableCarUI();
    EXPECT_TRUE(c->availableCarUI->activeSelf());
    EXPECT_EQ(c->availableCarText->text, std::string("Press ") + key + " to get in");
    c->PlayerGetInCar();
    EXPECT_FALSE(c->availableCarUI->activeSelf());
    engine::Runtime::Reset();
  }
}

// ---- pause, resume and the end of the game ----------------------------------------------------------

class DesktopPause : public korvath_test::GameSceneTest {
 protected:
  /// The game manager with its pause and game-over panels, the controller with its get-in
  /// prompt, and (when asked) a player. Runs the first frame.
  DesktopInputController* Build(bool withPlayer) {
    // The player's text ends in a comma so that the object list stays valid JSON both with and
    // without it.
    std::string player = withPlayer ? R"({"name": "Player", "tag": "Player", "layer": "Player",
                                          "components": [{"type": "PlayerBehaviour"}]},)"
                                    : "";
    Load(R"({"objects": [)" + player + R"(
      {"name": "GM", "tag": "GameManager",
       "components": [{"type": "GameManager", "pauseObject": "#pause", "gameOverObject": "#over"}]},
      {"name": "Pause", "id": "pause"}, {"name": "Over", "id": "over"},
      {"name": "Input", "tag": "InputController",
       "components": [{"type": "DesktopInputController", "availableCarUI": "#car"}]},
      {"name": "CarPrompt", "id": "car", "active": false}
    ]})");
    // The controller locks the cursor in its first frame; the tests rely on that when they assert
    // CursorLocked() right after Build.
    Frames(1);
    gm = Get<Korvath::GameManager>("GM");
    return Get<DesktopInputController>("Input");
  }
  void PressStop() { Tap(KeyCode::Escape); }
  static bool CursorFree() {
    return engine::Cursor::lockState() == engine::CursorLockMode::None && engine::Cursor::visible();
  }
  // Not the opposite of CursorFree(): a cursor that is unlocked but still hidden fails both, so a
  // half-finished change is caught.
  static bool CursorLocked() {
    return engine::Cursor::lockState() == engine::CursorLockMode::Locked && !engine::Cursor::visible();
  }

  // Null until Build() sets it; points to a component of the loaded scene.
  Korvath::GameManager* gm = nullptr;
};

TEST_F(DesktopPause, StopKeyPausesAndResumesWithTheCursor) {
  Build(/*withPlayer=*/false);
  ASSERT_TRUE(gm);
  ASSERT_TRUE(CursorLocked());

  PressStop();
  EXPECT_TRUE(gm->IsGameStopped());
  EXPECT_EQ(engine::TimeScale(), 0.0f);
  EXPECT_TRUE(gm->pauseObject->activeSelf());
  EXPECT_TRUE(CursorFree());

  // The controller keeps reading the keys while time stands still, so the same key resumes.
  Frames(30);
  PressStop();
  EXPECT_FALSE(gm->IsGameStopped());
  EXPECT_EQ(engine::TimeScale(), 1.0f);
  EXPECT_FALSE(gm->pauseObject->activeSelf());
  EXPECT_TRUE(CursorLocked());
}

TEST_F(DesktopPause, ResumeButtonGoesThroughTheToggle) {
  Build(/*withPlayer=*/false);
  PressStop();
  ASSERT_TRUE(gm->IsGameStopped());
  // Resuming from the menu must lock the cursor again just as the stop key does, not merely clear
  // the stopped state.
  gm->ResumeByButton();
  EXPECT_FALSE(gm->IsGameStopped());
  EXPECT_TRUE(CursorLocked());
}

TEST_F(DesktopPause, StopKeyAfterDeathFreesTheCursorWithoutPausing) {
  Build(/*withPlayer=*/true);
  auto* player = Get<Korvath::PlayerBehaviour>("Player");
  ASSERT_TRUE(player);
  ASSERT_TRUE(CursorLocked());
  player->isAlive = false;  // dead; the manager now refuses to pause

  // One press would not be enough: a cursor that toggled would be free after the first press and
  // locked again after the second.
  for (int press = 0; press < 2; ++press) {
    PressStop();
    EXPECT_FALSE(gm->IsGameStopped()) << "press " << press;
    EXPECT_EQ(engine::TimeScale(), 1.0f) << "press " << press;
    EXPECT_FALSE(gm->pauseObject->activeSelf()) << "press " << press;
    EXPECT_TRUE(CursorFree()) << "press " << press << ": the cursor stays free, it does not toggle back";
  }
}

TEST_F(DesktopPause, GameOverFreesTheCursorAndHidesTheGetInPrompt) {
  auto* c = Build(/*withPlayer=*/true);
  // The prompt is shown first, so that finding it hidden after EndGame() proves that the end of
  // the game hid it.
  c->ShowAvailableCarUI();
  ASSERT_TRUE(c->availableCarUI->activeSelf());
  ASSERT_TRUE(CursorLocked());

  gm->EndGame();
  EXPECT_TRUE(CursorFree());
  EXPECT_FALSE(c->availableCarUI->activeSelf());
  EXPECT_FALSE(Get<Korvath::PlayerBehaviour>("Player")->IsAlive());

  PressStop();  // the player is dead: no pause, and the cursor stays free
  EXPECT_FALSE(gm->IsGameStopped());
  EXPECT_TRUE(CursorFree());
}

}  // namespace
