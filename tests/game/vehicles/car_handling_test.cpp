// The play scene's cars (the library templates) driven through the wheel drive by the car inputs,
// on flat ground and up a ramp: they accelerate, turn, stay on their wheels at full lock, brake,
// roll to a stop and reverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/game/vehicles/vehicle_test_support.h"

namespace Korvath::vehicle_test {
namespace {

using engine::Vec3;

const char* const kCars[] = {"Car_Sedan", "Car_Hatchback", "Car_Jeep"};

class CarHandling : public VehicleTest {
 protected:
  void Park(const std::string& templ, const std::string& extra = "") {
    LoadYard(CarAt("Car", templ, {0, 0.6f, 10}) + extra);
    Seconds(1);
    SitIn("Car");
  }
  Vec3 Pos() { return Find("Car")->transform().position(); }
  float Up() { return Find("Car")->transform().up().y; }
};

TEST_F(CarHandling, AcceleratesTurnsAndStaysOnItsWheelsAtFullLock) {
  for (const char* templ : kCars) {
    SetUp();
    Park(templ);
    EXPECT_GT(Up(), 0.999f) << templ;  // parked level on its wheels
    input->Drive(1, 0);
    Seconds(2);
    EXPECT_GT(ForwardSpeed("Car"), 7.0f) << templ;
    EXPECT_NEAR(Pos().x, 0.0f, 0.3f) << templ;  // straight on with the wheel straight

    // At town speed full lock turns the car briskly to the side of the wheel.
    for (float steer : {1.0f, -1.0f}) {
      const float before = Heading("Car");
      input->Drive(0.5f, steer);
      Seconds(1);
      float turned = Heading("Car") - before;
      turned = turned > 180 ? turned - 360 : (turned < -180 ? turned + 360 : turned);
      EXPECT_GT(turned * steer, 25.0f) << templ << " steer " << steer;
      input->Drive(1, 0);
      Seconds(1);
    }

    // Flat out, then full lock each way for two seconds: the car slides but never tips.
    Seconds(6);
    const float top = ForwardSpeed("Car");
    EXPECT_GT(top, 18.0f) << templ;
    EXPECT_LT(top, 35.0f) << templ;  // drag holds the top speed to what the field can take
    float lowestUp = 1;
    for (float steer : {1.0f, -1.0f}) {
      input->Drive(1, steer);
      for (int i = 0; i < 120; ++i) {
        Step();
        lowestUp = std::min(lowestUp, Up());
      }
    }
    EXPECT_GT(lowestUp, 0.9f) << templ;
    TearDown();
  }
}

TEST_F(CarHandling, BrakeStopsTheCarAndWithoutInputItRollsToAStop) {
  for (const char* templ : kCars) {
    SetUp();
    Park(templ);
    input->Drive(1, 0);
    Seconds(4);
    ASSERT_GT(ForwardSpeed("Car"), 12.0f) << templ;
    input->Drive(0, 0, true);
    Seconds(3);
    EXPECT_LT(Body("Car")->velocity().Length(), 0.1f) << templ;
    EXPECT_GT(Up(), 0.99f) << templ;

    input->Drive(1, 0);
    Seconds(3);
    input->Drive(0, 0);
    Seconds(2);
    const float coasting = ForwardSpeed("Car");
    EXPECT_GT(coasting, 3.0f) << templ;  // rolls on for a while
    Seconds(20);
    EXPECT_LT(Body("Car")->velocity().Length(), 0.05f) << templ;

    // Reverse from rest.
    input->Drive(-1, 0);
    Seconds(3);
    EXPECT_LT(ForwardSpeed("Car"), -5.0f) << templ;
    TearDown();
  }
}

TEST_F(CarHandling, ClimbsARampOntoAPlatform) {
  // The steeper of the play scene's two ramps: 20 degrees, 10 m long, onto a block 2.7 m high.
  const std::string ramp = R"(, {"name": "Ramp", "layer": "Ground", "position": [0, 1.0, 30], "rotation": [-20, 0, 0],
       "components": [{"type": "BoxCollider", "size": [4, 0.4, 10]}]},
      {"name": "Top", "layer": "Ground", "position": [0, 1.0, 44.5],
       "components": [{"type": "BoxCollider", "size": [4, 3.4, 20]}]})";
  for (const char* templ : kCars) {
    SetUp();
    Park(templ, ramp);
    input->Drive(1, 0);
    float highest = 0;
    while (Pos().z < 48 && engine::GameTime() < 20) {
      Step();
      highest = std::max(highest, Pos().y);
    }
    EXPECT_GE(Pos().z, 48.0f) << templ;
    EXPECT_GT(highest, 2.7f) << templ;  // on the platform, not under it
    EXPECT_GT(Up(), 0.95f) << templ;
    TearDown();
  }
}

}  // namespace
}  // namespace Korvath::vehicle_test
