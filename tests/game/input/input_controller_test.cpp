// The shared input state: the reload prompt and its timed hide, the get-in prompt, missing
// partners, and the aim ray through the centre of the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "game/input/desktop_input_controller.h"
#include "tests/support/game_scene_test.h"

namespace {

using engine::KeyCode;
using engine::log::Level;
using Korvath::DesktopInputController;

class InputPrompts : public korvath_test::GameSceneTest {
 protected:
  /// The controller with both prompts, each hidden at the start. Runs the first frame.
  DesktopInputController* Build(const std::string& fields = "") {
    Load(R"({"objects": [
      {"name": "Input", "tag": "InputController",
       "components": [{"type": "DesktopInputController", "reloadUI": "#reload", "availableCarUI": "#car")" +
         fields + R"(}]},
      {"name": "ReloadPrompt", "id": "reload", "active": false},
      {"name": "CarPrompt", "id": "car", "active": false}
    ]})");
    Frames(1);
    return Get<DesktopInputController>("Input");
  }
  bool ReloadShown(DesktopInputController* c) { return c->reloadUI->activeSelf(); }
  void PressReload() {
    engine::InputSystem::Get().KeyDown(KeyCode::R);
    Frames(1);
    engine::InputSystem::Get().KeyUp(KeyCode::R);
  }
};

TEST_F(InputPrompts, ReloadPromptHidesItselfAfterItsTime) {
  auto* c = Build(R"(, "shownReloadUITime": 1.5)");
  c->ShowReloadUI();
  EXPECT_TRUE(ReloadShown(c));
  Run(1.3);
  EXPECT_TRUE(ReloadShown(c));
  Run(0.4);
  EXPECT_FALSE(ReloadShown(c));
}

TEST_F(InputPrompts, ReadingReloadHidesTheShownPromptAndCancelsItsTimedHide) {
  auto* c = Build();  // shown for 2 s
  c->ShowReloadUI();
  Run(1.0);
  PressReload();
  EXPECT_TRUE(ReloadShown(c)) << "the request waits for its reader";
  EXPECT_TRUE(c->ReloadPressed());
  EXPECT_FALSE(ReloadShown(c)) << "hidden as soon as the reload is read";

  // Shown again half a second later: the first prompt's hide (due at 2 s) must not cut it short.
  Run(0.5);
  c->ShowReloadUI();
  Run(1.0);  // past the first prompt's 2 s
  EXPECT_TRUE(ReloadShown(c));
  Run(1.2);  // past the second prompt's own 2 s
  EXPECT_FALSE(ReloadShown(c));
}

TEST_F(InputPrompts, ReadingReloadLeavesAPromptItDidNotShowAlone) {
  auto* c = Build();
  c->reloadUI->SetActive(true);  // shown by something else, not through ShowReloadUI
  PressReload();
  EXPECT_TRUE(c->ReloadPressed());
  EXPECT_TRUE(ReloadShown(c));

  // Without a request the read touches nothing, not even a prompt that ShowReloadUI put up.
  c->reloadUI->SetActive(false);
  c->ShowReloadUI();
  EXPECT_FALSE(c->ReloadPressed());
  EXPECT_TRUE(ReloadShown(c));
}

TEST_F(InputPrompts, GetInPromptShowAndHideAreIdempotent) {
  auto* c = Build();
  for (int i = 0; i < 3; ++i) {
    c->ShowAvailableCarUI();
    EXPECT_TRUE(c->availableCarUI->activeSelf());
  }
  for (int i = 0; i < 3; ++i) {
    c->DisappearAvailableCarUI();
    EXPECT_FALSE(c->availableCarUI->activeSelf());
  }
}

TEST_F(InputPrompts, ScheduledHideReachesTheOperationByName) {
  auto* c = Build();
  c->ShowReloadUI();
  EXPECT_TRUE(c->IsCallScheduled("DisableReloadUI"));
  EXPECT_TRUE(c->CallOperation("DisableReloadUI"));
  EXPECT_FALSE(ReloadShown(c));
}

class InputPartners : public korvath_test::GameSceneTest {};

TEST_F(InputPartners, MissingPromptsAndGameManagerAreReportedOnceAndPlayGoesOn) {
  Load(R"({"objects": [{"name": "Input", "tag": "InputController",
                        "components": [{"type": "DesktopInputController"}]}]})");
  Frames(1);
  auto* c = Get<DesktopInputController>("Input");
  ASSERT_TRUE(c);
  EXPECT_TRUE(log_->Contains("InputController: no GameManager found in the game.", Level::Error));

  for (int i = 0; i < 3; ++i) {
    c->ShowReloadUI();
    c->ShowAvailableCarUI();
    c->DisappearAvailableCarUI();
    Frames(1);
  }
  EXPECT_EQ(log_->Count("DesktopInputController: Input: reloadUI is not set; the prompt is not shown."), 1u);
  EXPECT_EQ(log_->Count("DesktopInputController: Input: availableCarUI is not set; the prompt is not shown."), 1u);
  EXPECT_EQ(log_->Count("DesktopInputController: Input: availableCarText is not set; the get-in prompt has no text."), 1u);

  // The controls still work without their partners.
  engine::InputSystem::Get().KeyDown(KeyCode::Space);
  Frames(1);
  EXPECT_TRUE(c->JumpPressed());
}

// ---- the aim ray --------------------------------------------------------------------------------

class AimRay : public korvath_test::GameSceneTest {
 protected:
  /// The main camera at (0, 1, 0) looking along +z; a concrete wall (layer Ground) whose face is at
  /// z = 9.5; a props box on the way (layer Props, not aimed at); a ladder trigger volume off to
  /// the right. The controller aims at Ground and Enemy.
  DesktopInputController* Build(bool withCamera = true) {
    std::string camera = withCamera ? R"({"name": "Camera", "tag": "MainCamera", "position": [0, 1, 0],
                                          "components": [{"type": "Camera"}]},)"
                                    : "";
    Load(R"({"objects": [)" + camera + R"(
      {"name": "Input", "tag": "InputController",
       "components": [{"type": "DesktopInputController", "shootingLayers": ["Ground", "Enemy"]}]},
      {"name": "Wall", "tag": "Concrete", "layer": "Ground", "position": [0, 1, 10],
       "components": [{"type": "BoxCollider", "size": [400, 20, 1]}]},
      {"name": "Crate", "tag": "Metal", "layer": "Props", "position": [0, 1, 5],
       "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
      {"name": "LadderVolume", "tag": "Ladder", "layer": "Ground", "position": [5, 1, 5],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 4, 1]}]}
    ]})");
    Frames(1);
    return Get<DesktopInputController>("Input");
  }
  void Aim(engine::Vec3 euler) {
    Find("Camera")->transform().SetEulerAngles(euler);
    Frames(1);
  }
};

TEST_F(AimRay, PublishesTheNearestHitOnTheShootingLayers) {
  auto* c = Build();
  EXPECT_NEAR(c->PositionWhereToFire().x, 0.0f, 1e-3f);
  EXPECT_NEAR(c->PositionWhereToFire().y, 1.0f, 1e-3f);
  EXPECT_NEAR(c->PositionWhereToFire().z, 9.5f, 1e-3f);  // through the crate, which is not aimed at
  EXPECT_EQ(c->HitObjectTag(), "Concrete");
  EXPECT_EQ(c->HitObjectName(), "Wall");
  EXPECT_EQ(c->HitOjbect().get(), Find("Wall"));

  // The ladder is a trigger volume, and it is aimed at all the same.
  Aim({0, 45, 0});
  EXPECT_EQ(c->HitObjectTag(), "Ladder");
  EXPECT_EQ(c->HitObjectName(), "LadderVolume");
  EXPECT_EQ(c->HitOjbect().get(), Find("LadderVolume"));
}

TEST_F(AimRay, NothingHitClearsPointTagAndNameButKeepsTheLastObject) {
  auto* c = Build();
  ASSERT_EQ(c->HitObjectTag(), "Concrete");
  Aim({-60, 0, 0});  // into the sky
  EXPECT_EQ(c->PositionWhereToFire(), (engine::Vec3{0, 0, 0}));
  EXPECT_EQ(c->HitObjectTag(), "");
  EXPECT_EQ(c->HitObjectName(), "");
  EXPECT_EQ(c->HitOjbect().get(), Find("Wall"));

  Aim({0, 0, 0});  // back on the wall
  EXPECT_EQ(c->HitObjectTag(), "Concrete");
  EXPECT_NEAR(c->PositionWhereToFire().z, 9.5f, 1e-3f);
}

TEST_F(AimRay, FollowsTheObjectsAsTheyChange) {
  auto* c = Build();
  // The wall is gone: the ray now runs out into nothing.
  engine::Runtime::Get().DestroyNow(Find("Wall"));
  Frames(1);
  EXPECT_EQ(c->HitObjectTag(), "");
  EXPECT_EQ(c->PositionWhereToFire(), (engine::Vec3{0, 0, 0}));
  EXPECT_EQ(c->HitOjbect(), nullptr);
}

TEST_F(AimRay, WithoutAMainCameraNothingIsHitAndTheErrorIsLoggedOnce) {
  auto* c = Build(/*withCamera=*/false);
  Frames(5);
  EXPECT_EQ(log_->Count("DesktopInputController: Input: no main camera found in the game; it aims at nothing."), 1u);
  EXPECT_EQ(c->PositionWhereToFire(), (engine::Vec3{0, 0, 0}));
  EXPECT_EQ(c->HitObjectTag(), "");
  engine::InputSystem::Get().KeyDown(KeyCode::Space);
  Frames(1);
  EXPECT_TRUE(c->JumpPressed()) << "the devices are still read";
}

struct ScreenCase {
  int width, height;
  bool left, below;  // the aim point lies half a pixel off the exact centre
};

void PrintTo(const ScreenCase& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class AimRayScreen : public AimRay, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(AimRayScreen, CastsThroughTheIntegerHalfOfTheScreen) {
  const ScreenCase& s = GetParam();
  engine::SetScreenSize(s.width, s.height);
  auto* c = Build();
  // On a wall 9.5 m ahead, half a pixel of a 60 degree view over ~720 pixels is about 6 mm.
  const engine::Vec3 p = c->PositionWhereToFire();
  ASSERT_EQ(c->HitObjectTag(), "Concrete");
  if (s.left) {
    EXPECT_LT(p.x, -0.003f);
    EXPECT_GT(p.x, -0.01f);
  } else {
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  }
  if (s.below) {
    EXPECT_LT(p.y, 1.0f - 0.003f);
    EXPECT_GT(p.y, 1.0f - 0.01f);
  } else {
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AimRayScreen,
                         ::testing::Values(ScreenCase{1280, 720, false, false}, ScreenCase{1281, 721, true, true},
                                           ScreenCase{1281, 720, true, false}, ScreenCase{1280, 721, false, true}));

}  // namespace
