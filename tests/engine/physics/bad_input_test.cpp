// Bad sizes, positions, forces and query arguments: one clear log line, no crash, nothing
// non-finite in the world.
#include <cmath>

#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::Vec3;
namespace Physics = engine::Physics;

// Shared checks for scenes loaded with unusable values. The tests count log lines by their text,
// so a complaint repeated on each step or query shows as a count above one, and a missing
// complaint shows as zero.
class PhysicsBadInput : public physics_test::PhysicsTest {
 protected:
  // Looks at positions alone, not rotations or velocities, and stops at the first bad component. A
  // world without objects counts as finite.
  bool AllFinite() {
    for (auto* o : rt().objects()) {
      Vec3 p = o->transform().position();
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
  }
};

TEST_F(PhysicsBadInput, BadSizesAreLoggedOnceAndMadeUsable) {
  Load(R"({"objects": [
    {"name": "Flat", "position": [0, 0, 3], "components": [{"type": "BoxCollider", "size": [2, 0, 2]}]},
    {"name": "Inverted", "position": [0, 0, 6], "components": [{"type": "BoxCollider", "size": [-2, -2, -2]}]},
    {"name": "Ball", "position": [0, 0, 9], "components": [{"type": "SphereCollider", "radius": -1}]},
    {"name": "Pill", "position": [0, 0, 12], "components": [{"type": "CapsuleCollider", "radius": 0, "direction": 7}]}]})");
  // Several steps, so that a complaint made anew each step would push the counts below past one.
  Steps(5);
  EXPECT_EQ(log_->Count("BoxCollider on Flat: size: (2, 0, 2) is not a positive size"), 1u);
  EXPECT_EQ(log_->Count("BoxCollider on Inverted: size: (-2, -2, -2) is not a positive size; using (2, 2, 2)"), 1u);
  EXPECT_EQ(log_->Count("SphereCollider on Ball: radius: -1"), 1u);
  EXPECT_EQ(log_->Count("CapsuleCollider on Pill: direction: 7 is not an axis"), 1u);
  EXPECT_EQ(log_->Count("CapsuleCollider on Pill: radius: is zero"), 1u);
  // One each for Flat, Inverted and Ball, and two for Pill, whose direction and radius are
  // reported separately. The total also rules out extra complaints that the texts above would not
  // match.
  EXPECT_EQ(PhysicsErrors(), 5u);
  // Each is in the world with its repaired size.
  auto inverted = Physics::Raycast({0, 0, 4.5f}, {0, 0, 1}, 10, engine::LayerMask::All());
  ASSERT_TRUE(inverted);
  EXPECT_EQ(inverted->object->name(), "Inverted");
  // The repaired box is 2 deep around z = 6, so its near face is at z = 5, half a metre from the
  // ray's start at 4.5. That start lies beyond Flat, which ends at z = 4.
  EXPECT_NEAR(inverted->distance, 0.5f, 1e-3f);
  auto ball = Physics::Raycast({0, 5, 9}, {0, -1, 0});
  ASSERT_TRUE(ball);
  // A radius of -1 is used as 1: the top of the ball is at y = 1, 4 m below the start at y = 5.
  EXPECT_NEAR(ball->distance, 4.0f, 1e-3f);
  auto flat = Physics::Raycast({0, 5, 3}, {0, -1, 0});
  ASSERT_TRUE(flat);
  // The zero height stays next to nothing instead of becoming a full default size: the top face is
  // still at y = 0 to within a millimetre.
  EXPECT_NEAR(flat->distance, 5.0f, 1e-3f);
}

TEST_F(PhysicsBadInput, NonFiniteSizeKeepsTheColliderOut) {
  Load(R"({"objects": [{"name": "Broken", "position": [0, 0, 3], "components": [{"type": "BoxCollider"}]}]})");
  auto* box = Get<engine::BoxCollider>("Broken");
  box->SetSize({NAN, 1, 1});
  // No step has run since SetSize, so the query itself must already see that the box is out. With
  // a valid size this ray would hit it.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(box->inWorld());
  Steps(3);
  EXPECT_EQ(log_->Count("BoxCollider on Broken: size: (nan, 1, 1) is not finite"), 1u);
  // The refusal is not final: a finite size brings the collider back, again without a step in
  // between.
  box->SetSize({1, 1, 1});
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsBadInput, NonFinitePositionsAreRefused) {
  Load(R"({"objects": [
    {"name": "Floor", "components": [{"type": "BoxCollider", "size": [10, 1, 10], "center": [0, -0.5, 0]}]},
    {"name": "Crate", "position": [0, 2, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]})");
  Steps(5);
  // One static collider and one dynamic body, since each reports a bad position under its own
  // component's name.
  Find("Floor")->transform().SetPosition({NAN, 0, 0});
  Find("Crate")->transform().SetPosition({0, INFINITY, 0});
  // Long enough for the crate to fall from y = 2 and settle, and for a complaint repeated per step
  // to show in the counts.
  Steps(100);
  EXPECT_EQ(log_->Count("BoxCollider on Floor: position:"), 1u);
  EXPECT_EQ(log_->Count("Rigidbody on Crate: position:"), 1u);
  // The crate kept simulating from its last good pose and landed on the floor where it was.
  EXPECT_NEAR(Pos("Crate").y, 0.5f, 0.05f);
  EXPECT_TRUE(std::isfinite(Get<engine::Rigidbody>("Crate")->velocity().y));
  auto down = Physics::Raycast({0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(down);
  // The ray passes through the crate before the floor, so the crate must still be found by queries
  // at its simulated pose.
  EXPECT_EQ(down->object->name(), "Crate");
}

TEST_F(PhysicsBadInput, NonFiniteForcesAndMassesAreIgnored) {
  Load(R"({"objects": [{"name": "B", "components": [{"type": "Rigidbody", "mass": 0, "useGravity": false}, {"type": "BoxCollider"}]}]})");
  auto* rb = Get<engine::Rigidbody>("B");
  Steps(1);
  EXPECT_EQ(log_->Count("Rigidbody on B: mass: 0"), 1u);
  // The zero mass from the scene is replaced by 1, which is also the value that must survive
  // SetMass(-3) below.
  EXPECT_EQ(rb->mass, 1.0f);
  rb->AddForce({NAN, 0, 0});
  rb->AddForce({0, 0, INFINITY}, engine::ForceMode::Impulse);
  // The force is finite here and only the point is bad; the whole call must still be dropped, not
  // applied at the centre.
  rb->AddForceAtPosition({1, 0, 0}, {NAN, 0, 0});
  rb->AddExplosionForce(NAN, {0, 0, 0}, 5);
  rb->SetVelocity({0, NAN, 0});
  rb->SetMass(-3);
  Steps(2);
  // Exact comparison works because gravity is off: any call that got through would leave a
  // velocity behind.
  EXPECT_EQ(rb->velocity(), Vec3{});
  EXPECT_EQ(rb->mass, 1.0f);
  // The NaN force and the infinite impulse are two separate bad calls, so each gets its line.
  EXPECT_EQ(log_->Count("Rigidbody on B: AddForce:"), 2u);
  EXPECT_EQ(log_->Count("Rigidbody on B: AddForceAtPosition:"), 1u);
  EXPECT_EQ(log_->Count("Rigidbody on B: AddExplosionForce:"), 1u);
  EXPECT_EQ(log_->Count("Rigidbody on B: velocity:"), 1u);
  EXPECT_EQ(log_->Count("Rigidbody on B: mass: -3"), 1u);
  EXPECT_TRUE(AllFinite());
}

TEST_F(PhysicsBadInput, NonFiniteQueriesAndMovesGiveNothing) {
  Load(R"({"objects": [
    {"name": "Wall", "position": [0, 0, 3], "components": [{"type": "BoxCollider"}]},
    {"name": "Hero", "components": [{"type": "CharacterController", "center": [0, 1, 0]}]}]})");
  // The wall's near face is at z = 2.5 on the +z axis, so the empty results come from the bad
  // arguments and not from an empty path.
  EXPECT_FALSE(Physics::Raycast({NAN, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, INFINITY, 1}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, NAN));
  EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {NAN, 0, 1}).empty());
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, NAN, {0, 0, 1}));
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, -1, {0, 0, 1}));
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, NAN}));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 3}, -2).empty());
  EXPECT_TRUE(Physics::OverlapSphere({0, NAN, 3}, 2).empty());
  // One error for each of the nine queries above. A negative radius counts as an error, unlike the
  // negative ray length below.
  EXPECT_EQ(PhysicsErrors(), 9u);
  // Zero directions and negative lengths are no hit without a complaint.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, -1));
  EXPECT_EQ(PhysicsErrors(), 9u);
  auto* cc = Get<engine::CharacterController>("Hero");
  EXPECT_EQ(cc->Move({NAN, 0, 0}), engine::CollisionNone);
  // The refused move leaves the position exactly at the origin, with no downward or sideways
  // correction.
  EXPECT_EQ(Pos("Hero"), Vec3{});
  EXPECT_EQ(log_->Count("CharacterController on Hero: Move: the motion (nan, 0, 0) is not finite"), 1u);
}

TEST_F(PhysicsBadInput, BadPhysicsSettingsAreLoggedWithTheirKey) {
  // Four independent mistakes in one block: each must be reported, so the first may not end the
  // reading of the rest.
  Load(R"({"name": "odd", "physics": {"gravity": [0, "down", 0], "ignoreLayerCollisions": [["Player", "Nowhere"], ["Player"]],
           "wind": 3}, "objects": []})");
  EXPECT_EQ(log_->Count("Physics: odd: physics.gravity: must be three finite numbers"), 1u);
  EXPECT_EQ(log_->Count("Physics: odd: physics.ignoreLayerCollisions[0]: there is no layer named \"Nowhere\""), 1u);
  EXPECT_EQ(log_->Count("Physics: odd: physics.ignoreLayerCollisions[1]: must be two layer names"), 1u);
  EXPECT_EQ(log_->Count("Physics: odd: physics.wind: unknown setting"), 1u);
  // One entry that is not a number rejects the gravity list, and the usual value stays in force.
  EXPECT_EQ(Physics::gravity(), (Vec3{0, -9.81f, 0}));
}

TEST_F(PhysicsBadInput, TriangleMeshCannotRideADynamicBody) {
  // With three vertices, index 9 is out of range. Only the second triangle is faulty; the first
  // remains usable for the raycasts below.
  Load(R"({"objects": [{"name": "Raft", "components": [{"type": "Rigidbody"},
    {"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "indices": [0, 1, 2, 0, 1, 9]}]}]})");
  Steps(2);
  EXPECT_EQ(log_->Count("MeshCollider on Raft: indices: some triangles have an index out of range"), 1u);
  EXPECT_EQ(log_->Count("MeshCollider on Raft: attachedRigidbody: a triangle mesh cannot move with the non-kinematic"), 1u);
  EXPECT_FALSE(Find("Raft")->GetComponent<engine::MeshCollider>()->inWorld());
  // Made kinematic, it can.
  auto* mesh = Find("Raft")->GetComponent<engine::MeshCollider>();
  Get<engine::Rigidbody>("Raft")->SetIsKinematic(true);
  EXPECT_TRUE(mesh->inWorld());
  // The point x = 0.2, z = 0.2 lies inside the surviving triangle, as 0.2 + 0.2 is less than 1.
  EXPECT_TRUE(Physics::Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
  // Dynamic again it is refused again; without its body it is static geometry.
  Get<engine::Rigidbody>("Raft")->SetIsKinematic(false);
  // Each switch of the body is checked without a step, so the mesh must leave or enter the world
  // during the setter call.
  EXPECT_FALSE(mesh->inWorld());
  Get<engine::Rigidbody>("Raft")->SetEnabled(false);
  EXPECT_TRUE(mesh->inWorld());
  EXPECT_EQ(mesh->attachedRigidbody(), nullptr);
  Steps(2);
  EXPECT_TRUE(Physics::Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
}

}  // namespace
