// A car body on four wheels: resting, driving, reversing, steering and braking on flat ground.
#include <cmath>

#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::Vec3;
using engine::WheelCollider;

// Loads a flat ground and a car with four wheel colliders, and gives the tests short ways to drive
// it and measure it. The ground box is 1 high and centred at -0.5, so its top lies at y = 0. The
// car starts at 0.3 with its wheels 0.4 higher, which puts their mounts at 0.7 and lets the car
// settle during the first Run.
class PhysicsWheels : public physics_test::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // The steering test calls SetUp again for each case. Without this the old pointers would stay
    // at indices 0 to 3, and Drive would write to the wheels of the previous scene.
    wheels_.clear();
    Load(R"({"objects": [
      {"name": "Ground", "layer": "Ground", "components": [{"type": "BoxCollider", "size": [160, 1, 160], "center": [0, -0.5, 0]}]},
      {"name": "Car", "tag": "Car", "layer": "Vehicle", "position": [0, 0.3, 0],
       "components": [{"type": "Rigidbody", "mass": 1500, "drag": 0.05, "angularDrag": 0.05}],
       "children": [
         {"name": "Shell", "position": [0, 0.7, 0], "components": [{"type": "BoxCollider", "size": [1.8, 0.8, 4.2]}]},
         {"name": "FL", "position": [-0.8, 0.4, 1.3], "components": [{"type": "WheelCollider", "radius": 0.35}]},
         {"name": "FR", "position": [0.8, 0.4, 1.3], "components": [{"type": "WheelCollider", "radius": 0.35}]},
         {"name": "RL", "position": [-0.8, 0.4, -1.3], "components": [{"type": "WheelCollider", "radius": 0.35}]},
         {"name": "RR", "position": [0.8, 0.4, -1.3], "components": [{"type": "WheelCollider", "radius": 0.35}]}]}]})");
    // The order matters: Drive takes indices 0 and 1 as the front axle, and the tests read index 2
    // as a driven rear wheel.
    for (const char* n : {"FL", "FR", "RL", "RR"}) wheels_.push_back(Get<WheelCollider>(n));
    body_ = Get<engine::Rigidbody>("Car");
  }
  // Torque goes to the rear wheels, steering to the front ones and the brake to all four. Each
  // call overwrites all three inputs, so Drive(0, 0, 0) lets the car roll.
  void Drive(float torque, float steer, float brake) {
    for (int i = 0; i < 4; ++i) {
      bool front = i < 2;
      wheels_[i]->motorTorque = front ? 0 : torque;
      wheels_[i]->steerAngle = front ? steer : 0;
      wheels_[i]->brakeTorque = brake;
    }
  }
  // Projects the velocity on the car's own forward axis: negative when backing, and sideways
  // sliding does not count.
  float ForwardSpeed() { return engine::Dot(body_->velocity(), Find("Car")->transform().forward()); }
  // Taking x before z makes +z the zero heading: a forward of (0.5, 0, 0.866) gives 30. The result
  // wraps at 180 degrees.
  float Heading() {
    Vec3 f = Find("Car")->transform().forward();
    return std::atan2(f.x, f.z) * engine::kRad2Deg;  // degrees, positive to the right
  }
  std::vector<WheelCollider*> wheels_;
  engine::Rigidbody* body_ = nullptr;
};

TEST_F(PhysicsWheels, CarSettlesOnItsWheelsAndStaysPut) {
  Run(3.0);
  for (auto* w : wheels_) {
    EXPECT_TRUE(w->isGrounded()) << w->object().name();
    Vec3 p;
    engine::Quat r;
    w->GetWorldPose(p, r);
    EXPECT_NEAR(p.y, 0.35f, 0.03f) << w->object().name();  // the wheel's centre one radius above the ground
  }
  EXPECT_EQ(wheels_[0]->attachedRigidbody(), body_);
  // A slow creep can pass this check, so the position is compared too: 0.005 m/s is below the
  // limit here but covers 0.025 in the five seconds below.
  EXPECT_LT(body_->velocity().Length(), 0.02f);
  Vec3 rest = Pos("Car");
  Run(5.0);
  EXPECT_LT(Distance(Pos("Car"), rest), 0.01f);
  EXPECT_GT(Find("Car")->transform().up().y, 0.999f);
}

TEST_F(PhysicsWheels, MotorDrivesForwardAndBackward) {
  Run(1.0);
  Drive(300, 0, 0);
  Run(4.0);
  EXPECT_GT(ForwardSpeed(), 1.5f);
  EXPECT_GT(Pos("Car").z, 2.0f);
  EXPECT_NEAR(Pos("Car").x, 0.0f, 0.1f);
  EXPECT_NEAR(Heading(), 0.0f, 1.0f);
  EXPECT_GT(wheels_[2]->rpm(), 10.0f);
  // Reverse: the same torque backwards slows the car, stops it and drives it back.
  Drive(-600, 0, 0);
  Run(6.0);
  EXPECT_LT(ForwardSpeed(), -0.5f);
  EXPECT_LT(wheels_[2]->rpm(), 0.0f);
}

TEST_F(PhysicsWheels, SteeringTurnsTheHeadingBySide) {
  const struct {
    float steer;
    float sign;
  } cases[] = {{30, 1}, {-30, -1}};
  for (const auto& c : cases) {
    // Each case needs a car at rest with heading 0, so the scene is loaded afresh.
    SetUp();
    Run(1.0);
    Drive(400, 0, 0);
    Run(2.0);
    Drive(400, c.steer, 0);
    Run(3.0);
    // The sign folds both cases onto one bound: for a steer of -30, a heading of -25 becomes 25.
    EXPECT_GT(Heading() * c.sign, 20.0f) << c.steer;
    EXPECT_GT(Pos("Car").x * c.sign, 0.5f) << c.steer;
    EXPECT_GT(Find("Car")->transform().up().y, 0.95f) << c.steer;  // on its wheels
    // The front wheels show the steering, the rear ones do not.
    Vec3 p;
    engine::Quat front, rear;
    wheels_[0]->GetWorldPose(p, front);
    wheels_[2]->GetWorldPose(p, rear);
    // The axle (local x) is not turned by the wheel's spin, only by steering.
    Vec3 carRight = Find("Car")->transform().right();
    float frontYaw = engine::SignedAngle(carRight, front * Vec3::Right(), Vec3::Up());
    float rearYaw = engine::SignedAngle(carRight, rear * Vec3::Right(), Vec3::Up());
    EXPECT_NEAR(frontYaw, c.steer, 1.0f);
    EXPECT_NEAR(rearYaw, 0.0f, 1.0f);
  }
}

TEST_F(PhysicsWheels, BrakesBringTheCarToRest) {
  Run(1.0);
  Drive(600, 0, 0);
  Run(4.0);
  float speed = ForwardSpeed();
  // Without real speed beforehand the check for standstill would prove nothing.
  ASSERT_GT(speed, 3.0f);
  Drive(0, 0, 30000);
  Run(3.0);
  EXPECT_LT(body_->velocity().Length(), 0.05f);
  Vec3 stopped = Pos("Car");
  Run(3.0);
  EXPECT_LT(Distance(Pos("Car"), stopped), 0.02f);
  // Braked wheels take no motor torque: pressing both keeps the car in place.
  Drive(300, 0, 30000);
  Run(2.0);
  EXPECT_LT(Distance(Pos("Car"), stopped), 0.05f);
}

TEST_F(PhysicsWheels, RollingCarSlowsAndComesToRest) {
  Run(1.0);
  Drive(600, 0, 0);
  Run(2.0);
  ASSERT_GT(ForwardSpeed(), 1.5f);
  Drive(0, 0, 0);
  Run(30.0);
  EXPECT_LT(body_->velocity().Length(), 0.05f);
}

TEST_F(PhysicsWheels, SubstepsCanBeConfiguredPerCar) {
  Run(1.0);
  wheels_[0]->ConfigureVehicleSubsteps(5, 12, 15);
  Drive(300, 0, 0);
  Run(3.0);
  EXPECT_GT(ForwardSpeed(), 1.0f);
  EXPECT_EQ(PhysicsErrors(), 0u);
  // The negative value is refused with a log line. A count of one also shows that the valid call
  // above logged nothing under this name.
  wheels_[0]->ConfigureVehicleSubsteps(-1, 0, 1);
  EXPECT_EQ(log_->Count("ConfigureVehicleSubsteps"), 1u);
}

}  // namespace
