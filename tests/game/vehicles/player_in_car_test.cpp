// The player's car steps: the get-in offer by reach and state, getting in (what is hidden, told
// and switched), riding on the seat of a moving car, getting out at a free exit point with the
// collisions back a step and a half later, the camera's views in and out, and the bad cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/anim/animator.h"
#include "engine/physics/character_controller.h"
#include "game/camera/tps_camera.h"
#include "game/enemies/enemy_behaviour.h"
#include "tests/game/vehicles/vehicle_test_support.h"

namespace Korvath::vehicle_test {
namespace {

using engine::Vec3;

class PlayerInCar : public VehicleTest {
 protected:
  /// The sedan facing +z with its centre at (x, 0.1, 0); the player at the origin.
  void LoadSedanAt(float x, const std::string& extra = "") {
    LoadYard(CarAt("Car", "Car_Sedan", {x, 0.1f, 0}) + extra);
    car = Car("Car");
    Seconds(0.5);
  }
  engine::CharacterController& Mover() { return *player->characterController; }
  /// Shown flags of the get-in prompt, the player's body and its gun (found also while hidden).
  bool PromptShown() { return input->availableCarUI->activeSelf(); }
  bool SkinShown() { return player->skin->activeSelf(); }
  bool GunShown() { return player->weaponSettings.weapon->activeSelf(); }

  Vehicle* car = nullptr;
};

TEST_F(PlayerInCar, TheGetInOfferNeedsAnIntactCarAimedAtWithinReach) {
  const struct {
    float x;  // the car's centre, metres from the player
    const char* tag;
    bool exploded;
    bool offered;
  } cases[] = {
      {2.9f, "Car", false, true}, {3.0f, "Car", false, false}, {2.0f, "Car", true, false},
      {2.0f, "Untagged", false, false},  // aimed at something that is not a car
  };
  for (const auto& c : cases) {
    SetUp();
    LoadSedanAt(c.x);
    Find("Car")->SetTag(c.tag);
    car->wasExplode = c.exploded;  // a wreck (without the blast, which would reach the player)
    input->AimAt(Find("Car"));
    EXPECT_EQ(player->CheckNearbyVehicles(), c.offered) << c.x << " " << c.tag;
    Step();
    EXPECT_EQ(PromptShown(), c.offered) << "the prompt, " << c.x << " " << c.tag;
    input->PressUse();
    Step();
    EXPECT_FALSE(input->usePending()) << "the use request is consumed either way";
    EXPECT_EQ(player->IsDrivingCar(), c.offered) << c.x << " " << c.tag;
    TearDown();
  }
}

TEST_F(PlayerInCar, GettingInHidesThePlayerHandsTheCarItsControlsAndLeavesReloadAndThrowAlone) {
  LoadSedanAt(2);
  player->isReloading = true;
  player->isThrowingGrenade = true;
  input->AimAt(Find("Car"));
  input->PressUse();
  Step();
  ASSERT_TRUE(player->IsDrivingCar());
  EXPECT_EQ(player->currentVechicleBehaviour.get(), car);
  EXPECT_EQ(input->getIns, 1);
  EXPECT_FALSE(player->IsAiming());
  EXPECT_FALSE(SkinShown());
  EXPECT_FALSE(GunShown());
  EXPECT_FALSE(Mover().detectCollisions);
  EXPECT_TRUE(player->animator->GetBool("InCar"));
  EXPECT_TRUE(car->isPlayerIn);
  EXPECT_EQ(player->cameraBehaviour->carTransform.get(), &Find("Car")->transform());
  EXPECT_TRUE(player->isReloading);
  EXPECT_TRUE(player->isThrowingGrenade);
  // Getting in again while in is ignored with a line.
  player->GetInCar();
  EXPECT_TRUE(Logged("PlayerBehaviour: already in a car; getting in again is ignored.")) << LogText();
  EXPECT_EQ(input->getIns, 1);
}

TEST_F(PlayerInCar, ThePlayerRidesOnTheSeatOfACarThatIsAlreadyMoving) {
  LoadSedanAt(2);
  Body("Car")->SetVelocity({0, 0, 6});
  Step(5);
  ASSERT_GT(ForwardSpeed("Car"), 4.0f);
  SitIn("Car");
  input->Drive(1, 0.5f);
  for (int i = 0; i < 90; ++i) {
    Step();
    EXPECT_LT(engine::Distance(player->transform().position(), car->playerSit->position()), 1e-4f) << i;
    EXPECT_LT(engine::Angle(player->transform().rotation(), car->playerSit->rotation()), 0.01f) << i;
  }
  EXPECT_GT(Find("Car")->transform().position().z, 8.0f);
}

TEST_F(PlayerInCar, GettingOutStandsThePlayerUprightAtTheExitAndCollisionsReturnAStepAndAHalfLater) {
  LoadSedanAt(2);
  SitIn("Car");
  input->Drive(1, 1);
  Seconds(1.5);
  input->Drive(0, 0, true);
  Seconds(2);
  input->PressUse();
  Step();
  ASSERT_FALSE(player->IsDrivingCar());
  EXPECT_EQ(input->getOuts, 1);
  EXPECT_FALSE(car->isPlayerIn);
  const Vec3 exit = car->playerStand->position();
  const Vec3 at = player->transform().position();
  EXPECT_NEAR(at.x, exit.x, 0.05f);
  EXPECT_NEAR(at.z, exit.z, 0.05f);
  EXPECT_NEAR(at.y, exit.y + 1.8f, 0.3f) << "raised by the standing height; it falls from there";
  EXPECT_NEAR(player->transform().eulerAngles().x, 0, 1e-3f);
  EXPECT_NEAR(player->transform().eulerAngles().z, 0, 1e-3f);
  EXPECT_TRUE(SkinShown());
  EXPECT_TRUE(GunShown());
  EXPECT_FALSE(player->animator->GetBool("InCar"));
  // 1.5 physics steps are 0.03 s: off after one frame of 1/60 s, on after the second.
  EXPECT_FALSE(Mover().detectCollisions);
  Step();
  EXPECT_FALSE(Mover().detectCollisions);
  Step();
  EXPECT_TRUE(Mover().detectCollisions);
  Seconds(2);
  EXPECT_LT(player->transform().position().y, 0.2f) << "on the ground";
  EXPECT_GT(player->transform().position().y, -0.05f);
}

TEST_F(PlayerInCar, TheCameraOrbitsTheCarWhileDrivingAndTakesItsAnglesBackOnFoot) {
  LoadSedanAt(2);
  TPSCamera* cam = player->cameraBehaviour.get();
  SitIn("Car");
  Step();
  EXPECT_TRUE(cam->playerSitInCar);
  EXPECT_TRUE(cam->carInputNotTouched) << "the chase view at once";
  Seconds(2);
  engine::Transform& pivot = *cam->pivot;
  EXPECT_NEAR(engine::Distance(pivot.position(), Find("Car")->transform().position()), 4, 0.01f);
  player->GetOutCar();
  const float carYaw = cam->carNewX;
  Step();
  EXPECT_FALSE(cam->playerSitInCar);
  EXPECT_NEAR(cam->newX, carYaw, 1e-3f);
  EXPECT_EQ(pivot.localPosition(), Vec3(0, 1.5f, 0));
}

TEST_F(PlayerInCar, ABlockedExitUsesTheOtherSideAndWithBothBlockedThePlayerStaysIn) {
  // Walls along both sides of the car: first the driver's side only, then both.
  const std::string left = R"(, {"name": "WallL", "position": [0.1, 1.5, 0], "components": [{"type": "BoxCollider", "size": [0.6, 3, 8]}]})";
  const std::string right = R"(, {"name": "WallR", "position": [3.9, 1.5, 0], "components": [{"type": "BoxCollider", "size": [0.6, 3, 8]}]})";
  LoadSedanAt(2, left);
  SitIn("Car");
  Step();
  player->GetOutCar();
  ASSERT_FALSE(player->IsDrivingCar());
  EXPECT_NEAR(player->transform().position().x, 2 + (2 - car->playerStand->position().x), 0.05f) << "the other side";

  SetUp();
  LoadSedanAt(2, left + right);
  SitIn("Car");
  Step();
  player->GetOutCar();
  EXPECT_TRUE(player->IsDrivingCar());
  EXPECT_TRUE(car->isPlayerIn);
  EXPECT_TRUE(Logged("PlayerBehaviour: every exit point of Car is blocked; the player stays in the car.")) << LogText();
  Step();
  EXPECT_LT(engine::Distance(player->transform().position(), car->playerSit->position()), 1e-4f) << "still seated";
}

TEST_F(PlayerInCar, ACarThatIsGoneLeavesThePlayerOnFootAndTheEndOfTheGameLeavesHimSeated) {
  LoadSedanAt(2);
  SitIn("Car");
  Step();
  rt().DestroyNow(Find("Car"));
  Step();
  EXPECT_FALSE(player->IsDrivingCar());
  EXPECT_TRUE(SkinShown());
  EXPECT_TRUE(Logged("the car being driven is gone; getting out here")) << LogText();

  // The game ends while driving: dead, no death trigger, no longer moved with the seat.
  SetUp();
  LoadSedanAt(2);
  SitIn("Car");
  input->Drive(1, 0);
  Step();
  manager->EndGame();
  EXPECT_FALSE(player->IsAlive());
  const Vec3 at = player->transform().position();
  Seconds(1);
  EXPECT_EQ(player->transform().position(), at);
}

TEST_F(PlayerInCar, ASoldierRunOverDiesOnlyWhileThePlayerDrives) {
  // A soldier of the library template standing in the car's lane 12 m ahead, looking away.
  const std::string soldier = R"(, {"name": "Target", "template": "@Soldier", "position": [2, 0, 14], "rotation": [0, 180, 0],
      "components": [{"type": "EnemyBehaviour", "aiBehaviour": {"attackMotion": "None", "searchSettings": "None"}}]})";
  for (const bool driving : {true, false}) {
    SetUp();
    LoadSedanAt(2, soldier);
    auto* target = Get<EnemyBehaviour>("Target");
    ASSERT_NE(target, nullptr);
    if (driving) {
      SitIn("Car");
      input->Drive(1, 0);
    } else {
      Body("Car")->SetVelocity({0, 0, 14});  // the same car rolling by itself
    }
    float farthest = 0;
    for (int i = 0; i < 180; ++i) {
      Step();
      farthest = std::max(farthest, Find("Car")->transform().position().z);
    }
    // Either way the car reached the soldier (its nose is 2.15 m ahead of its centre).
    EXPECT_GT(farthest, 11.2f) << (driving ? "driven" : "rolling");
    EXPECT_NE(target->isAlive, driving) << (driving ? "driven" : "rolling");
    EXPECT_EQ(player->EarnedCash(), driving ? 5 : 0);
    TearDown();
  }
}

}  // namespace
}  // namespace Korvath::vehicle_test
