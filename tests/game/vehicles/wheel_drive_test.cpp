// WheelDrive: the car inputs turned into steering, motor and brake settings of each wheel by its
// place along the car and the drive type; the brakes of getting out and in; the end of the game;
// the wheel models; a car that the player is not in; bad scene data.
#include "game/vehicles/wheel_drive.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/log.h"
#include "tests/game/vehicles/vehicle_test_support.h"

namespace Korvath::vehicle_test {
namespace {

using engine::Vec3;
using engine::WheelCollider;

/// A bare car at `x` with the default WheelDrive fields plus `drive` (fields, each preceded by a
/// comma): wheels front left and right (z > 0), rear left and right (z < 0) and one at z = 0.
std::string BareCar(const std::string& name, float x, const std::string& drive, const std::string& wheelShape = "") {
  auto wheel = [](const char* n, float wx, float z) {
    return std::string(R"({"name": ")") + n + R"(", "position": [)" + std::to_string(wx) + ", 0.4, " +
           std::to_string(z) + R"(], "components": [{"type": "WheelCollider", "radius": 0.35}]})";
  };
  return R"(, {"name": ")" + name + R"(", "tag": "Car", "layer": "Vehicle", "position": [)" + std::to_string(x) +
         R"(, 0.4, 8],
       "components": [{"type": "Rigidbody", "mass": 1200},
                      {"type": "BoxCollider", "size": [1.8, 0.6, 4], "center": [0, 0.6, 0]},
                      {"type": "WheelDrive")" + drive + wheelShape + R"(},
                      {"type": "Vehicle"}],
       "children": [)" + wheel("FL", -0.8f, 1.3f) + ", " + wheel("FR", 0.8f, 1.3f) + ", " + wheel("RL", -0.8f, -1.3f) +
         ", " + wheel("RR", 0.8f, -1.3f) + ", " + wheel("Mid", 0.0f, 0.0f) + "]}";
}

class WheelDriveTest : public VehicleTest {
 protected:
  void LoadCar(const std::string& drive = "", const std::string& more = "") {
    LoadYard(BareCar("Car", 0, drive) + more);
    drive_ = Get<WheelDrive>("Car");
    ASSERT_NE(drive_, nullptr);
  }
  WheelCollider& W(const char* name) { return *Get<WheelCollider>(name); }
  WheelDrive* drive_ = nullptr;
};

TEST_F(WheelDriveTest, InputsReachTheWheelsByTheirPlaceAndTheDriveType) {
  const struct {
    const char* drive;
    float rear, front, mid;  // motor torque at full throttle
  } cases[] = {
      {"", 300, 0, 0},  // the default: rear-wheel drive
      {R"(, "driveType": "RearWheelDrive")", 300, 0, 0},
      {R"(, "driveType": "FrontWheelDrive")", 0, 300, 300},
      {R"(, "driveType": "AllWheelDrive")", 300, 300, 300},
  };
  for (const auto& c : cases) {
    SetUp();
    LoadCar(c.drive);
    SitIn("Car");
    input->Drive(1, 1);
    Step();
    for (const char* n : {"FL", "FR"}) {
      EXPECT_FLOAT_EQ(W(n).steerAngle, 30) << c.drive << n;
      EXPECT_FLOAT_EQ(W(n).motorTorque, c.front) << c.drive << n;
    }
    for (const char* n : {"RL", "RR"}) {
      EXPECT_FLOAT_EQ(W(n).steerAngle, 0) << c.drive << n;
      EXPECT_FLOAT_EQ(W(n).motorTorque, c.rear) << c.drive << n;
      EXPECT_FLOAT_EQ(W(n).brakeTorque, 0) << c.drive << n;
    }
    // The wheel at z = 0: never steered nor braked, driven as a front wheel.
    EXPECT_FLOAT_EQ(W("Mid").steerAngle, 0) << c.drive;
    EXPECT_FLOAT_EQ(W("Mid").motorTorque, c.mid) << c.drive;

    input->Drive(-1, -1);
    Step();
    EXPECT_FLOAT_EQ(W("FL").steerAngle, -30) << c.drive;
    EXPECT_FLOAT_EQ(W("RL").motorTorque, -c.rear) << c.drive;
    EXPECT_FLOAT_EQ(W("FR").motorTorque, -c.front) << c.drive;

    // The brake button holds the rear wheels only, and only while it is held.
    input->Drive(0, 0, true);
    Step();
    EXPECT_FLOAT_EQ(W("RL").brakeTorque, 30000) << c.drive;
    EXPECT_FLOAT_EQ(W("RR").brakeTorque, 30000) << c.drive;
    EXPECT_FLOAT_EQ(W("FL").brakeTorque, 0) << c.drive;
    EXPECT_FLOAT_EQ(W("Mid").brakeTorque, 0) << c.drive;
    EXPECT_FLOAT_EQ(W("RL").motorTorque, 0) << c.drive;
    input->Drive(0, 0, false);
    Step();
    EXPECT_FLOAT_EQ(W("RL").brakeTorque, 0) << c.drive;
    TearDown();
  }
}

TEST_F(WheelDriveTest, GettingOutBrakesTheFrontUntilTheNextGetInAndTheRearFollowsTheHandBrake) {
  LoadCar();
  SitIn("Car");
  input->Drive(1, 0);
  Step();
  player->GetOutCar();
  ASSERT_FALSE(player->IsDrivingCar());
  for (const char* n : {"FL", "FR", "RL", "RR", "Mid"}) EXPECT_FLOAT_EQ(W(n).brakeTorque, 30000) << n;
  Step();
  // Nobody drives: no inputs at all, the rear brake rewritten from the (released) hand brake.
  EXPECT_FLOAT_EQ(W("RL").brakeTorque, 0);
  EXPECT_FLOAT_EQ(W("RL").motorTorque, 0);
  EXPECT_FLOAT_EQ(W("FL").brakeTorque, 30000);
  EXPECT_FLOAT_EQ(W("Mid").brakeTorque, 30000);
  Step(30);
  EXPECT_FLOAT_EQ(W("FL").brakeTorque, 30000);
  SitIn("Car");
  EXPECT_FLOAT_EQ(W("FL").brakeTorque, 0);
}

TEST_F(WheelDriveTest, AfterTheGameEndsTheWheelsKeepTheirLastSettings) {
  LoadCar();
  SitIn("Car");
  input->Drive(1, -1);
  Step();
  manager->EndGame();
  EXPECT_TRUE(drive_->isGameFinished);
  input->Drive(0, 1, true);
  Step(3);
  EXPECT_FLOAT_EQ(W("RL").motorTorque, 300);
  EXPECT_FLOAT_EQ(W("FL").steerAngle, -30);
  EXPECT_FLOAT_EQ(W("RL").brakeTorque, 0);
}

TEST_F(WheelDriveTest, OnlyTheCarThePlayerSitsInTakesTheCarInputs) {
  LoadYard(BareCar("Car", 0, "") + BareCar("Other", 6, ""));
  SitIn("Car");
  input->Drive(1, 1);
  Step();
  EXPECT_FLOAT_EQ(Find("Car")->transform().Find("RL")->object().GetComponent<WheelCollider>()->motorTorque, 300);
  for (engine::Transform* wheel : Find("Other")->transform().children()) {
    const WheelCollider* w = wheel->object().GetComponent<WheelCollider>();
    EXPECT_FLOAT_EQ(w->motorTorque, 0) << wheel->object().name();
    EXPECT_FLOAT_EQ(w->steerAngle, 0) << wheel->object().name();
  }
}

TEST_F(WheelDriveTest, WheelModelsHangUnderTheWheelsAndFollowTheSimulatedWheel) {
  LoadCar(R"(, "wheelShape": "@CarWheel")");
  for (const char* n : {"FL", "FR", "RL", "RR", "Mid"}) ASSERT_EQ(W(n).transform().childCount(), 1) << n;
  SitIn("Car");
  input->Drive(1, 1);
  Seconds(1.5);
  Vec3 p;
  engine::Quat r;
  W("FL").GetWorldPose(p, r);
  const engine::Transform& model = *W("FL").transform().GetChild(0);
  EXPECT_LT(engine::Distance(model.position(), p), 1e-3f);
  EXPECT_LT(engine::Angle(model.rotation(), r), 0.1f);

  // Without a wheelShape nothing is created.
  SetUp();
  LoadCar();
  EXPECT_EQ(W("FL").transform().childCount(), 0);
}

TEST_F(WheelDriveTest, BadSceneDataIsOneLogLineAndNeverACrash) {
  // An unknown drive type is a load error that names the field; the car keeps rear-wheel drive.
  LoadCar(R"(, "driveType": "Hovercraft")");
  EXPECT_TRUE(Logged("driveType")) << LogText();
  EXPECT_EQ(drive_->driveType, DriveType::RearWheelDrive);

  // A drive type outside the three, set from code before the first frame.
  SetUp();
  Load(YardScene(BareCar("Car", 0, "")));
  Get<WheelDrive>("Car")->driveType = static_cast<DriveType>(7);
  Step();
  EXPECT_TRUE(Logged("WheelDrive: Car: driveType: 7 is not a drive type; using RearWheelDrive.")) << LogText();
  EXPECT_EQ(Get<WheelDrive>("Car")->driveType, DriveType::RearWheelDrive);

  // No wheels, no rigid body, a wheel of radius 0.
  SetUp();
  LoadYard(R"(, {"name": "Shell", "tag": "Car", "layer": "Vehicle", "position": [0, 0.5, 8],
                 "components": [{"type": "BoxCollider"}, {"type": "WheelDrive"}, {"type": "Vehicle"}]},
              {"name": "Flat", "tag": "Car", "layer": "Vehicle", "position": [8, 0.6, 8],
               "components": [{"type": "Rigidbody", "mass": 1000}, {"type": "BoxCollider", "center": [0, 0.5, 0]},
                              {"type": "WheelDrive"}, {"type": "Vehicle"}],
               "children": [{"name": "Zero", "position": [0, 0.3, 1], "components": [{"type": "WheelCollider", "radius": 0}]}]})");
  EXPECT_TRUE(Logged("WheelDrive: Shell: no WheelCollider on the car or below it")) << LogText();
  EXPECT_TRUE(Logged("Vehicle: Shell: no Rigidbody on the car")) << LogText();
  SitIn("Shell");
  input->Drive(1, 1, true);
  Seconds(1);
  player->GetOutCar();
  SitIn("Flat");
  Seconds(1);
  EXPECT_TRUE(Logged("radius")) << LogText();
}

}  // namespace
}  // namespace Korvath::vehicle_test
