// A kinematic body's trigger box made solid and the body made dynamic after the body has stood a
// while: the box then collides, the body falls onto the ground, and the step does not touch the
// collider's old trigger object (which referred to the replaced shape).
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "tests/support/scene_fixture.h"

namespace {

class TriggerMadeSolid : public korvath_test::SceneTest {};

TEST_F(TriggerMadeSolid, FallsOntoTheGroundAsASolidBody) {
  Load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Crate", "position": [0, 2, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]},
      {"type": "Rigidbody", "mass": 10, "isKinematic": true}]}]})");
  Run(0.5);
  Get<engine::BoxCollider>("Crate")->SetIsTrigger(false);
  Get<engine::Rigidbody>("Crate")->SetIsKinematic(false);
  Run(2);
  EXPECT_NEAR(Find("Crate")->transform().position().y, 0.5f, 0.05f);
  const auto hit = engine::Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->object.get(), Find("Crate")) << "the box is solid now";
}

}  // namespace
