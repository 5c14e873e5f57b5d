// The character mover: landing and grounding, sliding along walls, steps and slopes, and size
// changes that take effect at once.
#include <cmath>

#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::CharacterController;
using engine::Vec3;

class PhysicsCharacter : public physics_test::PhysicsTest {
 protected:
  /// A 40 m floor at y = 0, extra objects, and the character (height 2, radius 0.5, stepOffset 0.3,
  /// slopeLimit 45) standing at `start`.
  CharacterController* Setup(const std::string& extra, Vec3 start = {0, 0.1f, 0}) {
    std::string scene = R"({"objects": [
      {"name": "Floor", "components": [{"type": "BoxCollider", "size": [40, 1, 40], "center": [0, -0.5, 0]}]},)" + extra +
                        R"({"name": "Hero", "position": [)" + std::to_string(start.x) + "," + std::to_string(start.y) + "," +
                        std::to_string(start.z) + R"(], "components": [{"type": "CharacterController", "center": [0, 1, 0]}]}]})";
    Load(scene);
    cc_ = Get<CharacterController>("Hero");
    return cc_;
  }
  /// Moves every frame by `perFrame` plus a downward push, like a player's gravity.
  void Walk(Vec3 perFrame, int frames, float press = 0.2f) {
    for (int i = 0; i < frames; ++i) {
      cc_->Move(perFrame + Vec3{0, -press, 0});
      Frames(1);
    }
  }
  CharacterController* cc_ = nullptr;
};

TEST_F(PhysicsCharacter, FallsAndIsGroundedOnFlatGroundAfterLanding) {
  auto* cc = Setup("", {0, 3, 0});
  int flags = cc->Move({0, -0.5f, 0});
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_EQ(flags & engine::CollisionBelow, 0);
  EXPECT_NEAR(Pos("Hero").y, 2.5f, 1e-4f);
  for (int i = 0; i < 10; ++i) cc->Move({0, -0.5f, 0});
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NE(cc->collisionFlags() & engine::CollisionBelow, 0);
  // Standing on the floor within the skin width, not in it.
  EXPECT_GE(Pos("Hero").y, 0.0f);
  EXPECT_LE(Pos("Hero").y, cc->skinWidth + 0.01f);
  // A large press into the ground (the player presses at 50 m/s) keeps it there, grounded.
  for (int i = 0; i < 5; ++i) cc->Move({0, -50.0f / 60, 0});
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_GE(Pos("Hero").y, 0.0f);
  // Walking off stays grounded only while there is ground.
  cc->Move({0.1f, -0.1f, 0});
  EXPECT_TRUE(cc->isGrounded());
  cc->Move({0, 0.5f, 0});
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(PhysicsCharacter, SlidesAlongAWallInsteadOfStopping) {
  // A wall across +z at z = 2; the character walks diagonally into it.
  Setup(R"({"name": "Wall", "position": [0, 1.5, 2.5], "components": [{"type": "BoxCollider", "size": [40, 3, 1]}]},)");
  Walk({0.05f, 0, 0.05f}, 120);
  Vec3 p = Pos("Hero");
  EXPECT_LT(p.z, 2.0f - 0.5f + 0.01f);  // never into the wall (face at z = 2, radius 0.5)
  EXPECT_GT(p.z, 1.3f);                 // but right up against it
  EXPECT_GT(p.x, 4.5f);                 // and it kept going sideways (6 m were asked)
  EXPECT_TRUE(cc_->isGrounded());
  cc_->Move({0, 0, 0.1f});
  EXPECT_NE(cc_->collisionFlags() & engine::CollisionSides, 0);
}

TEST_F(PhysicsCharacter, StopsInACornerWithoutPassingThrough) {
  Setup(R"({"name": "WallZ", "position": [0, 1.5, 2.5], "components": [{"type": "BoxCollider", "size": [10, 3, 1]}]},
           {"name": "WallX", "position": [2.5, 1.5, 0], "components": [{"type": "BoxCollider", "size": [1, 3, 10]}]},)");
  Walk({0.05f, 0, 0.05f}, 120);
  Vec3 p = Pos("Hero");
  EXPECT_LT(p.x, 1.51f);
  EXPECT_LT(p.z, 1.51f);
  EXPECT_GT(p.x, 1.2f);
  EXPECT_GT(p.z, 1.2f);
}

TEST_F(PhysicsCharacter, ClimbsStepsUpToTheStepOffset) {
  // A block of the given height across the way at z = 2..6.
  const struct {
    float height;
    bool climbs;
  } cases[] = {{0.1f, true}, {0.25f, true}, {0.45f, false}, {1.0f, false}};
  for (const auto& c : cases) {
    engine::Runtime::Reset();
    std::string block = R"({"name": "Step", "position": [0, )" + std::to_string(c.height / 2) +
                        R"(, 4], "components": [{"type": "BoxCollider", "size": [10, )" + std::to_string(c.height) +
                        R"(, 4]}]},)";
    Setup(block);
    Walk({0, 0, 0.05f}, 100);
    Vec3 p = Pos("Hero");
    if (c.climbs) {
      EXPECT_GT(p.z, 3.0f) << c.height;
      EXPECT_NEAR(p.y, c.height, 0.1f) << c.height;
      EXPECT_TRUE(cc_->isGrounded()) << c.height;
    } else {
      EXPECT_LT(p.z, 1.51f) << c.height;
      EXPECT_LT(p.y, 0.1f) << c.height;
    }
  }
}

TEST_F(PhysicsCharacter, WalksUpWalkableSlopesAndNotSteepOnes) {
  // A ramp tilted by `angle` about x, rising towards +z, its low edge near z = 1.
  const struct {
    float angle;
    bool climbs;
  } cases[] = {{15, true}, {30, true}, {40, true}, {55, false}, {70, false}};
  for (const auto& c : cases) {
    engine::Runtime::Reset();
    float a = c.angle * engine::kDeg2Rad;
    float length = 8;
    // Centre so that the top surface's low edge sits at (z = 1, y = 0).
    float cz = 1 + std::cos(a) * length / 2 + std::sin(a) * 0.25f;
    float cy = std::sin(a) * length / 2 - std::cos(a) * 0.25f;
    std::string ramp = R"({"name": "Ramp", "position": [0, )" + std::to_string(cy) + ", " + std::to_string(cz) +
                       R"(], "rotation": [)" + std::to_string(-c.angle) +
                       R"(, 0, 0], "components": [{"type": "BoxCollider", "size": [10, 0.5, 8]}]},)";
    Setup(ramp);
    Walk({0, 0, 0.05f}, 120);  // 6 m forward asked
    Vec3 p = Pos("Hero");
    if (c.climbs) {
      EXPECT_GT(p.y, 1.0f) << c.angle;
      EXPECT_GT(p.z, 3.0f) << c.angle;
      EXPECT_TRUE(cc_->isGrounded()) << c.angle;
    } else {
      EXPECT_LT(p.y, 0.5f) << c.angle;
      EXPECT_LT(p.z, 1.5f) << c.angle;
    }
  }
}

TEST_F(PhysicsCharacter, RampFromAMeshColliderIsWalkable) {
  Setup(R"({"name": "Ramp", "components": [{"type": "MeshCollider",
             "vertices": [[-5, 0, 1], [5, 0, 1], [5, 2, 7], [-5, 2, 7]], "indices": [0, 2, 1, 0, 3, 2]}]},)");
  Walk({0, 0, 0.05f}, 100);
  Vec3 p = Pos("Hero");
  EXPECT_GT(p.z, 4.0f);
  EXPECT_NEAR(p.y, (p.z - 1) / 3, 0.2f);
  EXPECT_TRUE(cc_->isGrounded());
}

TEST_F(PhysicsCharacter, HeightAndCentreChangesTakeEffectAtOnce) {
  // A ceiling 1.6 m above the floor, just beyond the character's reach.
  auto* cc = Setup(R"({"name": "Ceiling", "position": [0, 1.85, 4], "components": [{"type": "BoxCollider", "size": [10, 0.5, 4]}]},)");
  Walk({0, 0, 0.05f}, 60);
  EXPECT_LT(Pos("Hero").z, 1.6f);  // a 2 m character does not fit under it
  // Crouched (height 1.2, centre 0.6): it walks under at once.
  cc->height = 1.2f;
  cc->center = {0, 0.6f, 0};
  Walk({0, 0, 0.05f}, 60);
  EXPECT_GT(Pos("Hero").z, 3.0f);
  auto bounds = cc->bounds();
  EXPECT_NEAR(bounds.size().y, 1.2f, 0.01f);
  EXPECT_NEAR(bounds.center.y, Pos("Hero").y + 0.6f, 0.01f);
  // A wider radius is felt by the very next move.
  cc->SetRadius(1.0f);
  cc->Move({0, -0.1f, 0});
  EXPECT_NEAR(cc->bounds().size().x, 2.0f, 0.01f);
  auto hits = engine::Physics::OverlapSphere(Pos("Hero") + Vec3{0.9f, 0.6f, 0}, 0.05f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->object().name(), "Hero");
}

TEST_F(PhysicsCharacter, DisabledControllerDoesNotMove) {
  auto* cc = Setup("");
  cc->SetEnabled(false);
  cc->Move({1, 0, 0});
  cc->Move({1, 0, 0});
  EXPECT_EQ(Pos("Hero").x, 0.0f);
  EXPECT_EQ(log_->Count("Move was called on a disabled"), 1u);
  cc->SetEnabled(true);
  cc->Move({1, 0, 0});
  EXPECT_NEAR(Pos("Hero").x, 1.0f, 1e-4f);
}

TEST_F(PhysicsCharacter, VelocityIsTheLastMoveOverTheFrameTime) {
  auto* cc = Setup("");
  cc->Move({0, -0.2f, 0});
  Frames(1);  // frames of 1/60 s
  cc->Move({0.1f, 0, 0});
  EXPECT_NEAR(cc->velocity().x, 6.0f, 0.01f);
  EXPECT_NEAR(cc->velocity().y, 0.0f, 0.01f);
  cc->Move({0, 0, 0});
  EXPECT_EQ(cc->velocity(), Vec3{});
}

}  // namespace
