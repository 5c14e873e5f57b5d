// Rigid bodies: gravity, forces by mode, explosion fall-off, teleports, kinematic moves, bodies
// following their ancestors, constraints, and the step standing still at time scale 0.
#include <cmath>

#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::ForceMode;
using engine::Rigidbody;
using engine::Vec3;

// Checks rigid-body motion by loading small JSON scenes, advancing the simulation and comparing
// poses and velocities with values worked out by hand. Bodies are looked up by object name, pushed
// or moved, and read back after a step, because forces and moves take effect there. Steps counts
// fixed steps of 0.02 s, while Run takes a length of time. The runtime is shared state, so a test
// that loads a second scene resets it first.
class PhysicsBodies : public physics_test::PhysicsTest {
 protected:
  Rigidbody* Body(const std::string& name) { return Get<Rigidbody>(name); }
};

TEST_F(PhysicsBodies, GravityAcceleratesFreeBodiesOnly) {
  Load(R"({"objects": [
    {"name": "Falls", "position": [0, 100, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
    {"name": "Floats", "position": [5, 100, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]},
    {"name": "Held", "position": [10, 100, 0], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider"}]}]})");
  Steps(50);  // one second
  EXPECT_NEAR(Body("Falls")->velocity().y, -9.81f, 0.05f);
  // Velocity is advanced before position, so 50 steps fall 9.81 * 0.02 * 0.02 * (50 * 51 / 2),
  // about 5.00 m, against 4.905 m by the exact formula. The tolerance has to cover that 0.1 m.
  EXPECT_NEAR(Pos("Falls").y, 100 - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(Pos("Floats").y, 100.0f, 1e-4f);
  EXPECT_NEAR(Pos("Held").y, 100.0f, 1e-4f);
  // The scene's gravity replaces the default.
  engine::Runtime::Reset();
  Load(R"({"physics": {"gravity": [0, -2, 0]}, "objects": [
    {"name": "Falls", "position": [0, 100, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]}]})");
  Steps(50);
  EXPECT_NEAR(Body("Falls")->velocity().y, -2.0f, 0.02f);
  EXPECT_EQ(engine::Physics::gravity(), (Vec3{0, -2, 0}));
}

TEST_F(PhysicsBodies, ForceModesChangeVelocityByMassAndStep) {
  // A 4 kg body without gravity, pushed along +x by 10 units in each mode.
  const struct {
    // The mode decides whether mass and step length count: Force uses both (0.05 m/s),
    // Acceleration leaves out the mass (0.2), Impulse leaves out the step (2.5), VelocityChange
    // leaves out both (10).
    ForceMode mode;
    float expected;  // velocity after one step, m/s
  } cases[] = {
      {ForceMode::Force, 10.0f / 4 * 0.02f},
      {ForceMode::Acceleration, 10.0f * 0.02f},
      {ForceMode::Impulse, 10.0f / 4},
      {ForceMode::VelocityChange, 10.0f},
  };
  for (const auto& c : cases) {
    engine::Runtime::Reset();
    Load(R"({"objects": [{"name": "B", "components": [{"type": "Rigidbody", "mass": 4, "useGravity": false},
                                                      {"type": "BoxCollider"}]}]})");
    Body("B")->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(Body("B")->velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
    Steps(1);  // a force acts over one step only
    // A force kept for a second step would double the Force case to 0.1 m/s.
    EXPECT_NEAR(Body("B")->velocity().x, c.expected, 1e-3f) << static_cast<int>(c.mode);
  }
}

TEST_F(PhysicsBodies, ForceOffTheCentreAlsoTurns) {
  Load(R"({"objects": [{"name": "B", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]},
                       {"name": "C", "position": [5, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false},
                                                                          {"type": "BoxCollider"}]}]})");
  // The point is in world space, 0.5 m from the centre along x, so the torque is (0.5, 0, 0) x (0,
  // 0, 1) = (0, -0.5, 0): a spin about y, whose sign the check ignores.
  Body("B")->AddForceAtPosition({0, 0, 1}, {0.5f, 0, 0}, ForceMode::Impulse);
  // This point is C's own position, so the push goes through the centre and causes no turn. Taken
  // as a local offset, it would act on a 5 m lever.
  Body("C")->AddForceAtPosition({0, 0, 1}, {5, 0, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(Body("B")->velocity().z, 1.0f, 1e-3f);
  EXPECT_GT(std::fabs(Body("B")->angularVelocity().y), 10.0f);  // degrees per second
  EXPECT_NEAR(Body("C")->velocity().z, 1.0f, 1e-3f);
  EXPECT_NEAR(Body("C")->angularVelocity().Length(), 0.0f, 1e-3f);
}

TEST_F(PhysicsBodies, ExplosionForceFallsOffLinearlyOverTheRadius) {
  // Unit spheres of 1 kg whose nearest surface lies 0, 1, 2, 3 and 5 m from the blast (radius 4).
  Load(R"({"objects": [
    {"name": "D0", "position": [0.5, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]},
    {"name": "D1", "position": [0, 0, 1.5], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]},
    {"name": "D2", "position": [-2.5, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]},
    {"name": "D3", "position": [0, 0, -3.5], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]},
    {"name": "D5", "position": [0, 5.5, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"}]}]})");
  const struct {
    const char* name;
    float falloff;
  } cases[] = {{"D0", 1.0f}, {"D1", 0.75f}, {"D2", 0.5f}, {"D3", 0.25f}, {"D5", 0.0f}};
  // Strength is 1 - distance / radius, with the distance measured to the collider's surface. D1's
  // centre is 1.5 m away but its surface 1 m, so it gets 1 - 1/4 = 0.75 of the impulse: 7.5 m/s at
  // 1 kg.
  for (const auto& c : cases) Body(c.name)->AddExplosionForce(10, {0, 0, 0}, 4, 0, ForceMode::Impulse);
  Steps(1);
  for (const auto& c : cases) {
    Vec3 v = Body(c.name)->velocity();
    EXPECT_NEAR(v.Length(), 10 * c.falloff, 0.01f) << c.name;
    // D5 is out of reach and stays at rest, so its velocity has no direction to compare.
    if (c.falloff > 0) {
      Vec3 away = Pos(c.name).Normalized();
      EXPECT_GT(engine::Dot(v.Normalized(), away), 0.99f) << c.name;
    }
  }
  // Radius 0: full strength at any distance; the upwards modifier lifts.
  Body("D5")->AddExplosionForce(3, {0, 0, 0}, 0, 0, ForceMode::VelocityChange);
  // D2 still carries 5 m/s from the first blast; clearing it leaves the second blast as the source
  // of what is measured.
  Body("D2")->SetVelocity({});
  // D2 has drifted 0.1 m along -x but is still level with this blast, so without the upwards
  // modifier of 1 the push would have no y part.
  Body("D2")->AddExplosionForce(5, {-2.5f, 0, 0}, 10, 1, ForceMode::VelocityChange);
  Steps(1);
  EXPECT_NEAR(Body("D5")->velocity().y, 3.0f, 0.01f);
  EXPECT_GT(Body("D2")->velocity().y, 3.0f);
}

TEST_F(PhysicsBodies, MovingTheTransformTeleportsTheBody) {
  Load(R"({"objects": [{"name": "B", "position": [0, 10, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]})");
  Steps(10);
  Vec3 v = Body("B")->velocity();
  Find("B")->transform().SetPosition({20, 50, 0});
  Steps(1);
  EXPECT_NEAR(Pos("B").x, 20.0f, 1e-3f);
  // The step starts from the new position and updates velocity first: about -1.96 becomes -2.16
  // m/s, which over 0.02 s lowers the body by 0.043 m to about 49.957.
  EXPECT_NEAR(Pos("B").y, 50.0f + (v.y - 9.81f * 0.02f) * 0.02f, 0.01f);
  EXPECT_NEAR(Body("B")->velocity().y, v.y - 9.81f * 0.02f, 0.01f);  // the speed is kept
}

TEST_F(PhysicsBodies, KinematicBodiesFollowMovePositionAndPushDynamicOnes) {
  Load(R"({"objects": [
    {"name": "Pusher", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [1, 2, 2]}]},
    {"name": "Crate", "position": [1.2, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]}]})");
  auto* pusher = Body("Pusher");
  for (int i = 1; i <= 25; ++i) {
    // The target is absolute and is reached in the next step, hence one step per call. The
    // pusher's face starts 0.45 m short of the crate and meets it in the fifth step.
    pusher->MovePosition({0.1f * i, 0, 0});
    Steps(1);
  }
  EXPECT_NEAR(Pos("Pusher").x, 2.5f, 1e-4f);
  EXPECT_NEAR(pusher->velocity().x, 5.0f, 0.01f);  // 0.1 m per 0.02 s
  // The pusher's front face ends at 2.5 + 0.5 = 3, so even the crate's centre must be beyond it.
  EXPECT_GT(Pos("Crate").x, 2.5f + 0.5f);         // shoved ahead of the pusher
  EXPECT_GT(Body("Crate")->velocity().x, 1.0f);
}

TEST_F(PhysicsBodies, KinematicBodiesReportTheTurnOfTheirLastStep) {
  Load(R"({"objects": [
    {"name": "Turned", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},
    {"name": "Teleported", "position": [5, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]}]})");
  EXPECT_EQ(Body("Turned")->angularVelocity(), Vec3{});  // no step taken yet
  for (int i = 1; i <= 3; ++i) {
    Body("Turned")->MoveRotation(engine::Quat::Euler(0, 2.0f * i, 0));  // 2 degrees a step of 0.02 s
    // Setting the transform is a teleport; counted as motion, 30 degrees a step would read as 1500
    // degrees per second.
    Find("Teleported")->transform().SetRotation(engine::Quat::Euler(0, 30.0f * i, 0));
    Steps(1);
    const Vec3 turn = Body("Turned")->angularVelocity();
    EXPECT_NEAR(turn.y, 100.0f, 0.05f) << i;
    EXPECT_NEAR(turn.x, 0.0f, 1e-3f) << i;
    EXPECT_EQ(Body("Turned")->angularVelocity(), turn);  // asked again, the same answer
    EXPECT_NEAR(Body("Teleported")->angularVelocity().Length(), 0.0f, 1e-2f) << i;  // no speed from a teleport
  }
  // Without a new MoveRotation the previous step's 100 degrees per second must not linger.
  Steps(1);  // left where it is
  EXPECT_NEAR(Body("Turned")->angularVelocity().Length(), 0.0f, 1e-2f);
}

TEST_F(PhysicsBodies, KinematicBodiesFollowEveryAncestorAlsoAfterTheirChainChanges) {
  // A kinematic box at the end of a chain of objects (a helmet on a soldier's head): whichever
  // link moves, the box follows by the next step; once a link of its chain, or the box itself,
  // goes under another object, it follows that one. Chains shallower and deeper than the physics
  // keeps as a list of links.
  for (const int depth : {3, 14}) {
    SCOPED_TRACE(depth);
    engine::Runtime::Reset();
    std::string chain = R"({"name": "Helmet", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]})";
    // Built from the inside out: the deepest link wraps the helmet first and L0 comes last, so
    // depth 3 gives L0 > L1 > L2 > Helmet.
    for (int i = depth - 1; i >= 0; --i) {
      chain = R"({"name": "L)" + std::to_string(i) + R"(", "children": [)" + chain + "]}";
    }
    Load(R"({"objects": [)" + chain + R"(, {"name": "Other", "position": [50, 0, 0]}, {"name": "Another", "position": [-50, 0, 0]}]})");
    // A ray from above asks the physics world where the box is. Reading the object's transform
    // would prove nothing, as it follows its parents even if the body were left behind.
    auto bodyAt = [](float x, float z) {
      const auto hit = engine::Physics::Raycast({x, 10, z}, Vec3::Down(), 20);
      return hit && hit->object.get() && hit->object->name() == "Helmet";
    };
    auto move = [this](const std::string& name, Vec3 local) {
      Find(name)->transform().SetLocalPosition(local);
      Steps(1);
    };
    Steps(1);
    EXPECT_TRUE(bodyAt(0, 0));
    move("L" + std::to_string(depth / 2), {5, 0, 0});
    EXPECT_TRUE(bodyAt(5, 0));
    EXPECT_FALSE(bodyAt(0, 0));
    move("L0", {0, 0, 3});
    EXPECT_TRUE(bodyAt(5, 3));
    // The box's parent goes under another object: the box is where that one is, and follows it.
    const std::string parent = "L" + std::to_string(depth - 1);
    // Passing false keeps the local pose, which is zero for this link, so the box lands on Other
    // at (50, 0) instead of staying at (5, 3).
    Find(parent)->transform().SetParent(&Find("Other")->transform(), false);
    Steps(1);
    EXPECT_TRUE(bodyAt(50, 0));
    move("Other", {50, 0, 7});
    EXPECT_TRUE(bodyAt(50, 7));
    // L0 is no longer an ancestor, so the box must stay put; a stale list of links would show
    // here.
    move("L0", {0, 0, -3});
    EXPECT_TRUE(bodyAt(50, 7));
    // The box itself goes under a third one.
    Find("Helmet")->transform().SetParent(&Find("Another")->transform(), false);
    Steps(1);
    EXPECT_TRUE(bodyAt(-50, 0));
    move("Another", {-50, 0, 4});
    EXPECT_TRUE(bodyAt(-50, 4));
    EXPECT_FALSE(bodyAt(50, 7));
  }
}

TEST_F(PhysicsBodies, SwitchingKinematicOffHandsTheBodyToTheSimulation) {
  Load(R"({"objects": [{"name": "Shot", "position": [0, 5, 0], "components": [{"type": "Rigidbody", "isKinematic": true},
                                                                              {"type": "CapsuleCollider", "radius": 0.05, "height": 0.2}]}]})");
  Steps(5);
  EXPECT_NEAR(Pos("Shot").y, 5.0f, 1e-4f);
  Body("Shot")->SetIsKinematic(false);
  // 100 N over one 0.02 s step gives a 1 kg body 2 m/s along z. Gravity acts in the same step and
  // adds about -0.2 m/s along y, so both checks below need the body to be simulated at once.
  Body("Shot")->AddForceAtPosition({0, 0, 100}, {0, 5, 0}, ForceMode::Force);
  Steps(1);
  EXPECT_GT(Body("Shot")->velocity().z, 1.0f);
  EXPECT_LT(Body("Shot")->velocity().y, 0.0f);
}

TEST_F(PhysicsBodies, ConstraintsFreezeAxes) {
  // Constraints may be a list of names, as for Upright, or a number combining the flags, as for
  // Rail.
  Load(R"({"objects": [
    {"name": "Free", "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]},
    {"name": "Upright", "position": [5, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false, "constraints": ["FreezeRotation"]},
                                                             {"type": "BoxCollider"}]},
    {"name": "Rail", "position": [10, 0, 0], "components": [{"type": "Rigidbody", "constraints": 10}, {"type": "BoxCollider"}]}]})");
  for (const char* name : {"Free", "Upright"}) Body(name)->AddTorque({0, 5, 0}, ForceMode::Impulse);
  Body("Rail")->AddForce({3, 0, 3}, ForceMode::VelocityChange);
  // Unconstrained, Rail would slide 3 m/s * 0.2 s = 0.6 m along x and z; its fall in the same time
  // is about 0.22 m.
  Steps(10);
  EXPECT_GT(std::fabs(Body("Free")->angularVelocity().y), 1.0f);
  EXPECT_NEAR(Body("Upright")->angularVelocity().Length(), 0.0f, 1e-4f);
  EXPECT_TRUE(Body("Upright")->freezeRotation());
  EXPECT_NEAR(Pos("Rail").x, 10.0f, 1e-4f);  // FreezePositionX | FreezePositionZ
  EXPECT_NEAR(Pos("Rail").z, 0.0f, 1e-4f);
  EXPECT_LT(Pos("Rail").y, -0.1f);           // still falls
}

TEST_F(PhysicsBodies, TimeScaleZeroFreezesTheWorld) {
  Load(R"({"objects": [{"name": "B", "position": [0, 10, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]}]})");
  Run(0.5);
  Vec3 before = Pos("B");
  engine::SetTimeScale(0);
  Run(1.0);
  // Compared exactly: the body was falling at about 4.9 m/s, so a single step would shift it by
  // roughly 0.1 m.
  EXPECT_EQ(Pos("B"), before);
  engine::SetTimeScale(1);
  Run(0.1);
  EXPECT_LT(Pos("B").y, before.y);
}

TEST_F(PhysicsBodies, CollidersOnChildrenMoveWithTheirBody) {
  // A dumbbell: one body, two child spheres, dropped onto the ground; it lands on both.
  Load(R"({"objects": [
    {"name": "Ground", "components": [{"type": "BoxCollider", "size": [20, 1, 20], "center": [0, -0.5, 0]}]},
    {"name": "Bell", "position": [0, 3, 0], "components": [{"type": "Rigidbody", "mass": 2}], "children": [
      {"name": "L", "position": [-1, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.3}]},
      {"name": "R", "position": [1, 0, 0], "components": [{"type": "SphereCollider", "radius": 0.3}]}]}]})");
  // The spheres start 2.7 m clear of the ground's top at y = 0 and land after about 0.74 s. The
  // remaining time lets them settle with their centres one radius, 0.3 m, above it.
  Run(3.0);
  EXPECT_NEAR(Pos("L").y, 0.3f, 0.03f);
  EXPECT_NEAR(Pos("R").y, 0.3f, 0.03f);
  EXPECT_NEAR(Pos("Bell").y, 0.3f, 0.03f);
  EXPECT_EQ(Find("L")->GetComponent<engine::Collider>()->attachedRigidbody(), Body("Bell"));
  EXPECT_NEAR(Body("Bell")->worldCenterOfMass().x, 0.0f, 0.01f);
}

}  // namespace
