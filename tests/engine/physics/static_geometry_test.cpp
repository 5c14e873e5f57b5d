// The static-geometry export used by the navigation bake.
#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::LayerMask;
using engine::Vec3;

// Loads scenes and checks the triangle soup that CollectStaticGeometry returns: a vertex list in
// world space and three indices per triangle. One test covers which colliders are taken for a
// layer mask and how boxes are placed and wound, the other the shape and closedness of round
// colliders.
class PhysicsStaticGeometry : public physics_test::PhysicsTest {};

TEST_F(PhysicsStaticGeometry, ExportsSolidStaticCollidersOfTheLayersInWorldSpace) {
  // Lift is exported although it has a Rigidbody, because it is kinematic. The trigger, the
  // dynamic crate, the character controller, the disabled collider, the inactive object and the
  // one on another layer must all be left out.
  Load(R"({"objects": [
    {"name": "Block", "position": [10, 1, 0], "rotation": [0, 90, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 4]}]},
    {"name": "Lift", "position": [0, 0, 20], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},
    {"name": "Ramp", "components": [{"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 1]], "indices": [0, 2, 1]}]},
    {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Crate", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
    {"name": "Hero", "components": [{"type": "CharacterController"}]},
    {"name": "Off", "components": [{"type": "BoxCollider", "enabled": false}]},
    {"name": "Hidden", "active": false, "components": [{"type": "BoxCollider"}]},
    {"name": "Foe", "layer": "Enemy", "components": [{"type": "BoxCollider"}]}]})");
  auto soup = engine::Physics::CollectStaticGeometry(LayerMask::Of({"Default"}));
  // Block and Lift (12 triangles each) and the one ramp triangle.
  ASSERT_EQ(soup.indices.size(), (12 + 12 + 1) * 3u);
  // An ASSERT, since the loops below use these indices without a bounds check.
  for (int i : soup.indices) ASSERT_TRUE(i >= 0 && i < static_cast<int>(soup.vertices.size()));
  // The block turned 90 degrees: 4 m along x, 2 m along z, centred at (10, 1, 0).
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  // Relies on colliders being exported in scene order, so that the first 36 indices are Block's.
  for (std::size_t t = 0; t < 12 * 3; ++t) {
    Vec3 v = soup.vertices[soup.indices[t]];
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  EXPECT_NEAR(lo.x, 8, 1e-4f);
  EXPECT_NEAR(hi.x, 12, 1e-4f);
  EXPECT_NEAR(lo.z, -1, 1e-4f);
  EXPECT_NEAR(hi.z, 1, 1e-4f);
  EXPECT_NEAR(lo.y, 0, 1e-4f);
  EXPECT_NEAR(hi.y, 2, 1e-4f);
  // Box faces are wound outwards; the top face's normal points up.
  int up = 0;
  for (std::size_t t = 0; t < 12 * 3; t += 3) {
    Vec3 a = soup.vertices[soup.indices[t]], b = soup.vertices[soup.indices[t + 1]], c = soup.vertices[soup.indices[t + 2]];
    Vec3 n = engine::Cross(b - a, c - a);
    // The normal must point away from the block's centre, seen from the triangle's own centroid.
    EXPECT_GT(engine::Dot(n, (a + b + c) / 3.0f - Vec3{10, 1, 0}), 0);
    if (n.Normalized().y > 0.99f) ++up;
  }
  EXPECT_EQ(up, 2);
  // The enemy layer alone: just its box.
  EXPECT_EQ(engine::Physics::CollectStaticGeometry(LayerMask::Of({"Enemy"})).indices.size(), 36u);
  EXPECT_TRUE(engine::Physics::CollectStaticGeometry(LayerMask::None()).indices.empty());
}

TEST_F(PhysicsStaticGeometry, SpheresAndCapsulesAreTessellatedClosed) {
  Load(R"({"objects": [
    {"name": "Ball", "position": [0, 2, 0], "components": [{"type": "SphereCollider", "radius": 1}]},
    {"name": "Pole", "position": [5, 0, 0], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 4, "direction": 0}]}]})");
  auto soup = engine::Physics::CollectStaticGeometry(LayerMask::All());
  ASSERT_FALSE(soup.indices.empty());
  for (const auto& v : soup.vertices) {
    // Ball reaches x = 1 and Pole begins at x = 3, so 2.5 separates their vertices.
    if (v.x < 2.5f) {
      EXPECT_NEAR(Distance(v, Vec3{0, 2, 0}), 1.0f, 1e-3f);
    } else {
      EXPECT_GE(v.x, 3.0f - 1e-3f);  // the capsule lies along x: 5 +- 2
      EXPECT_LE(v.x, 7.0f + 1e-3f);
      EXPECT_LE(std::fabs(v.y), 0.5f + 1e-3f);
    }
  }
  // Closed: every edge is shared by exactly two triangles, in opposite directions.
  std::map<std::pair<int, int>, int> edges;
  for (std::size_t t = 0; t < soup.indices.size(); t += 3) {
    // Counts directed edges: triangle (a, b, c) adds a-b, b-c and c-a, the modulo wrapping the
    // last one.
    for (int k = 0; k < 3; ++k) edges[{soup.indices[t + k], soup.indices[t + (k + 1) % 3]}]++;
  }
  for (const auto& [e, count] : edges) {
    EXPECT_EQ(count, 1);
    // A neighbour wound the same way runs along the shared edge backwards. Edges are matched by
    // index, so vertices duplicated along a seam would fail here even at equal positions.
    EXPECT_EQ(edges.count({e.second, e.first}), 1u);
  }
}

}  // namespace
