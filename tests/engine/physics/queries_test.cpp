// Ray, line and sphere casts and sphere overlaps against static and moving colliders.
#include <cmath>
#include <random>

#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::LayerMask;
using engine::Vec3;
namespace Physics = engine::Physics;

class PhysicsQueries : public physics_test::PhysicsTest {
 protected:
  // Three walls across +z at 5, 10 and 15 m (layers Default, Obstacle, Props), a trigger at 2.5 m,
  // and a sphere and a capsule off to the side.
  void LoadWalls() {
    Load(R"({"objects": [
      {"name": "Near", "position": [0, 0, 5], "components": [{"type": "BoxCollider", "size": [4, 4, 1]}]},
      {"name": "Mid", "layer": "Obstacle", "position": [0, 0, 10], "components": [{"type": "BoxCollider", "size": [4, 4, 1]}]},
      {"name": "Far", "layer": "Props", "position": [0, 0, 15], "components": [{"type": "BoxCollider", "size": [4, 4, 1]}]},
      {"name": "Volume", "position": [0, 0, 2.5], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 1]}]},
      {"name": "Ball", "position": [10, 0, 0], "components": [{"type": "SphereCollider", "radius": 1}]},
      {"name": "Pill", "position": [-10, 0, 0], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 3}]}
    ]})");
  }
};

TEST_F(PhysicsQueries, RayReportsTheNearestOfSeveralHits) {
  LoadWalls();
  auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Near");
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-4f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
  // From the other side the nearest is the far wall, and the normal faces the ray.
  auto back = Physics::Raycast({0, 0, 20}, {0, 0, -1});
  ASSERT_TRUE(back);
  EXPECT_EQ(back->object->name(), "Far");
  EXPECT_NEAR(back->distance, 4.5f, 1e-4f);
  EXPECT_NEAR(back->normal.z, 1.0f, 1e-4f);
  // RaycastAll: every wall, nearest first, triggers still left out.
  auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].object->name(), "Near");
  EXPECT_EQ(all[1].object->name(), "Mid");
  EXPECT_EQ(all[2].object->name(), "Far");
  EXPECT_LT(all[0].distance, all[1].distance);
}

TEST_F(PhysicsQueries, MaskSelectsWhichLayersAreHit) {
  LoadWalls();
  struct Case {
    LayerMask mask;
    const char* expected;  // nullptr: no hit
  };
  const Case cases[] = {
      {LayerMask::All(), "Near"},
      {LayerMask::Of({"Obstacle", "Props"}), "Mid"},
      {LayerMask::Of({"Props"}), "Far"},
      {LayerMask::Of({"Player"}), nullptr},
      {LayerMask::None(), nullptr},
  };
  for (const auto& c : cases) {
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, engine::kInfinity, c.mask);
    if (c.expected) {
      ASSERT_TRUE(hit) << c.expected;
      EXPECT_EQ(hit->object->name(), c.expected);
    } else {
      EXPECT_FALSE(hit) << "mask " << c.mask.bits;
    }
  }
}

TEST_F(PhysicsQueries, MaximumLengthIsRespected) {
  LoadWalls();
  const struct {
    float length;
    const char* expected;
  } cases[] = {{4.4f, nullptr}, {4.6f, "Near"}, {engine::kInfinity, "Near"}, {0.0f, nullptr}};
  for (const auto& c : cases) {
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.length);
    EXPECT_EQ(hit.has_value(), c.expected != nullptr) << "length " << c.length;
  }
  // Infinite length reaches far: the masked-out walls leave only the far one, 14.5 m away.
  auto far = Physics::Raycast({0, 0, 0}, {0, 0, 1}, engine::kInfinity, LayerMask::Of({"Props"}));
  ASSERT_TRUE(far);
  EXPECT_NEAR(far->distance, 14.5f, 1e-3f);
  // The direction need not be unit length.
  auto scaled = Physics::Raycast({0, 0, 0}, {0, 0, 7}, 4.6f);
  ASSERT_TRUE(scaled);
  EXPECT_NEAR(scaled->distance, 4.5f, 1e-4f);
  // Linecast: the segment's own length.
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4.4f}));
  auto line = Physics::Linecast({0, 0, 0}, {0, 0, 12});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->object->name(), "Near");
}

TEST_F(PhysicsQueries, RayStartingInsideAColliderSkipsIt) {
  LoadWalls();
  // Inside the near wall: the next wall is reported.
  auto fromBox = Physics::Raycast({0, 0, 5}, {0, 0, 1});
  ASSERT_TRUE(fromBox);
  EXPECT_EQ(fromBox->object->name(), "Mid");
  // Inside the sphere and the capsule, rays outwards find nothing.
  EXPECT_FALSE(Physics::Raycast({10, 0, 0}, {1, 0, 0}));
  EXPECT_FALSE(Physics::Raycast({-10, 1, 0}, {0, 1, 0}));
  // From outside, the sphere and the capsule (its cap and its side) are hit where expected.
  auto ball = Physics::Raycast({10, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(ball);
  EXPECT_NEAR(ball->distance, 4.0f, 1e-3f);
  EXPECT_NEAR(ball->normal.y, 1.0f, 1e-3f);
  auto cap = Physics::Raycast({-10, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(cap);
  EXPECT_NEAR(cap->point.y, 1.5f, 1e-3f);
  auto side = Physics::Raycast({-13, 0.5f, 0}, {1, 0, 0});
  ASSERT_TRUE(side);
  EXPECT_NEAR(side->point.x, -10.5f, 1e-3f);
  EXPECT_NEAR(side->normal.x, -1.0f, 1e-3f);
}

TEST_F(PhysicsQueries, TriggersAreHitOnlyWhenAskedFor) {
  LoadWalls();
  auto solid = Physics::Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->object->name(), "Near");
  auto withTriggers = Physics::Raycast({0, 0, 0}, {0, 0, 1}, engine::kInfinity, Physics::DefaultRaycastLayers(), true);
  ASSERT_TRUE(withTriggers);
  EXPECT_EQ(withTriggers->object->name(), "Volume");
  auto overlap = Physics::OverlapSphere({0, 0, 2.5f}, 0.5f);
  EXPECT_TRUE(overlap.empty());
  auto overlapTriggers = Physics::OverlapSphere({0, 0, 2.5f}, 0.5f, LayerMask::All(), true);
  ASSERT_EQ(overlapTriggers.size(), 1u);
  EXPECT_EQ(overlapTriggers[0]->object().name(), "Volume");
}

TEST_F(PhysicsQueries, IgnoreRaycastLayerIsLeftOutByDefault) {
  Load(R"({"objects": [
    {"name": "Hidden", "layer": "Ignore Raycast", "position": [0, 0, 3], "components": [{"type": "BoxCollider"}]},
    {"name": "Wall", "position": [0, 0, 6], "components": [{"type": "BoxCollider"}]}]})");
  auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Wall");
  auto all = Physics::Raycast({0, 0, 0}, {0, 0, 1}, engine::kInfinity, LayerMask::All());
  ASSERT_TRUE(all);
  EXPECT_EQ(all->object->name(), "Hidden");
}

TEST_F(PhysicsQueries, TheDefaultMaskFollowsTheLayerTable) {
  const std::vector<std::string> saved = engine::LayerNames();
  const int ignore = engine::NameToLayer("Ignore Raycast");
  ASSERT_GE(ignore, 0);
  EXPECT_EQ(Physics::DefaultRaycastLayers(), LayerMask::All().Without(ignore));
  // A table with the layer elsewhere, then one without it: the mask is found again each time.
  engine::SetLayerNames({"Default", "Ignore Raycast"});
  EXPECT_EQ(Physics::DefaultRaycastLayers(), LayerMask::All().Without(1));
  engine::SetLayerNames({"Default"});
  EXPECT_EQ(Physics::DefaultRaycastLayers(), LayerMask::All());
  engine::SetLayerNames(saved);
  EXPECT_EQ(Physics::DefaultRaycastLayers(), LayerMask::All().Without(ignore));
}

TEST_F(PhysicsQueries, SphereCastSweepsAndSkipsWhatItStartsIn) {
  LoadWalls();
  // A 1 m sphere beside the walls' edge still touches them (the walls are 4 m wide).
  auto hit = Physics::SphereCast({2.5f, 0, 0}, 1.0f, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Near");
  EXPECT_NEAR(hit->point.z, 4.5f, 0.05f);
  EXPECT_GT(hit->distance, 3.0f);
  EXPECT_LT(hit->distance, 4.5f);
  // A thin ray along the same line misses them.
  EXPECT_FALSE(Physics::Raycast({2.5f, 0, 0}, {0, 0, 1}));
  // Starting inside the near wall: that wall is not reported, the next one is.
  auto inside = Physics::SphereCast({0, 0, 5}, 0.3f, {0, 0, 1});
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->object->name(), "Mid");
  // Short sweeps stop short; a downward sweep onto the ball's top.
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 3.0f));
  auto down = Physics::SphereCast({10, 5, 0}, 0.5f, {0, -1, 0}, 10.0f);
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->distance, 3.5f, 0.02f);
  EXPECT_NEAR(down->normal.y, 1.0f, 0.02f);
}

TEST_F(PhysicsQueries, OverlapSphereListsEveryColliderInCreationOrder) {
  Load(R"({"objects": [
    {"name": "C", "position": [1, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "A", "position": [-1, 0, 0], "components": [{"type": "SphereCollider"}]},
    {"name": "Out", "position": [9, 0, 0], "components": [{"type": "BoxCollider"}]},
    {"name": "B", "layer": "Enemy", "position": [0, 0, 1.2], "components": [{"type": "CapsuleCollider", "radius": 0.3}]},
    {"name": "Body", "position": [0, 0, -1], "components": [{"type": "Rigidbody", "useGravity": false},
                                                            {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}]}]})");
  auto names = [](const std::vector<engine::Ref<engine::Collider>>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c->object().name());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.0f)), (V{"C", "A", "B", "Body"}));
  // The same answer after the world has stepped (bodies moved into the compound form).
  Steps(3);
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.0f)), (V{"C", "A", "B", "Body"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.0f, LayerMask::Of({"Enemy"}))), (V{"B"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 0.2f)), V{});
  EXPECT_EQ(names(Physics::OverlapSphere({9, 0, 0}, 0.1f)), (V{"Out"}));
}

TEST_F(PhysicsQueries, QueriesSeeMovedAndDisabledColliders) {
  LoadWalls();
  auto* near = Find("Near");
  near->GetComponent<engine::BoxCollider>()->SetEnabled(false);
  auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Mid");
  near->GetComponent<engine::BoxCollider>()->SetEnabled(true);
  near->transform().SetPosition({0, 0, 3});
  Physics::SyncTransforms();
  hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Near");
  EXPECT_NEAR(hit->distance, 2.5f, 1e-4f);
  // A collider added from code is found by the next query.
  auto* extra = rt().CreateObject("Extra");
  extra->transform().SetPosition({0, 0, 1});
  extra->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
  hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Extra");
  EXPECT_NEAR(hit->distance, 0.75f, 1e-4f);
}

TEST_F(PhysicsQueries, HitsOnABodyNameTheColliderAndTheBody) {
  Load(R"({"objects": [
    {"name": "Car", "tag": "Car", "position": [0, 0, 6], "components": [{"type": "Rigidbody", "isKinematic": true}],
     "children": [{"name": "Shell", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider", "size": [2, 1, 4]}]}]}]})");
  auto hit = Physics::Raycast({0, 0.5f, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Shell");
  ASSERT_TRUE(hit->rigidbody);
  EXPECT_EQ(hit->rigidbody->object().name(), "Car");
  EXPECT_EQ(hit->transform->object().tag(), "Car");
  EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
}

}  // namespace

namespace {

/// Nearest entry of a ray into axis-aligned boxes, computed directly (a reference for the world's
/// queries). Rays starting inside a box skip it, as the world's do.
struct RefBox {
  engine::Vec3 lo, hi;
  std::string name;
};
float NearestHit(const std::vector<RefBox>& boxes, engine::Vec3 o, engine::Vec3 d, float length, std::string& name) {
  float best = length + 1;
  for (const auto& b : boxes) {
    float tmin = 0, tmax = length;
    bool inside = true, miss = false;
    for (int i = 0; i < 3; ++i) {
      if (o[i] < b.lo[i] || o[i] > b.hi[i]) inside = false;
      if (std::fabs(d[i]) < 1e-9f) {
        if (o[i] < b.lo[i] || o[i] > b.hi[i]) miss = true;
        continue;
      }
      float t1 = (b.lo[i] - o[i]) / d[i], t2 = (b.hi[i] - o[i]) / d[i];
      if (t1 > t2) std::swap(t1, t2);
      tmin = std::max(tmin, t1);
      tmax = std::min(tmax, t2);
    }
    if (inside || miss || tmin > tmax) continue;
    if (tmin < best) {
      best = tmin;
      name = b.name;
    }
  }
  return best;
}

class PhysicsQueryIndex : public physics_test::PhysicsTest {};

TEST_F(PhysicsQueryIndex, RaysAgreeWithADirectComputationAsCollidersComeAndMove) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-60, 60), size(0.5f, 6), up(0, 4), angle(0, 2 * engine::kPi), tilt(-0.6f, 0.6f);
  std::vector<RefBox> boxes;
  std::vector<engine::SceneObject*> objects;
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      engine::Vec3 c{pos(rng), up(rng), pos(rng)}, s{size(rng), size(rng), size(rng)};
      if (i % 50 == 0) s = {80, 0.5f, 80};  // now and then a large slab, like a ground
      auto* o = rt().CreateObject("Box" + std::to_string(boxes.size()));
      o->transform().SetPosition(c);
      o->AddComponent<engine::BoxCollider>()->SetSize(s);
      boxes.push_back({c - s * 0.5f, c + s * 0.5f, o->name()});
      objects.push_back(o);
    }
  };
  auto check = [&](const char* stage) {
    int mismatches = 0, hits = 0;
    for (int i = 0; i < 400; ++i) {
      float a = angle(rng);
      engine::Vec3 o{pos(rng) * 1.2f, up(rng), pos(rng) * 1.2f};
      engine::Vec3 d = engine::Vec3{std::sin(a), tilt(rng), std::cos(a)}.Normalized();
      if (i % 40 == 0) d = {0, -1, 0};  // straight down
      std::string expectedName;
      float expected = NearestHit(boxes, o, d, 150, expectedName);
      auto hit = engine::Physics::Raycast(o, d, 150);
      if (expected > 150) {
        if (hit) ++mismatches;
        continue;
      }
      ++hits;
      if (!hit || std::fabs(hit->distance - expected) > 1e-3f) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << stage;
    EXPECT_GT(hits, 20) << stage;  // enough hits for the comparison to mean something
  };
  add(10);  // few colliders: no grid yet
  check("10 boxes");
  add(290);  // enough for the grid
  check("300 boxes");
  // Move a third of them (teleports), then look again.
  for (std::size_t i = 0; i < objects.size(); i += 3) {
    engine::Vec3 c{pos(rng), up(rng), pos(rng)};
    engine::Vec3 half = (boxes[i].hi - boxes[i].lo) * 0.5f;
    objects[i]->transform().SetPosition(c);
    boxes[i].lo = c - half;
    boxes[i].hi = c + half;
  }
  Steps(1);
  check("after moves");
  // Far outside the first bounds, and many more (the index is rebuilt).
  pos = std::uniform_real_distribution<float>(-150, 150);
  add(400);
  check("700 boxes");
  // Take some away.
  for (std::size_t i = 0; i < objects.size(); i += 2) {
    objects[i]->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    boxes[i].lo = boxes[i].hi = {1e9f, 1e9f, 1e9f};
  }
  check("after removals");
}

}  // namespace

namespace {

class PhysicsMoverIndex : public physics_test::PhysicsTest {};

// Characters stand in for every moving collider: rays from above and small overlaps must find each
// one where it is now, on its own layer only, after nudges (inside the index's slack), teleports
// and removals.
TEST_F(PhysicsMoverIndex, QueriesFollowMovingCollidersAndTheirLayers) {
  const int enemy = engine::NameToLayer("Enemy");
  ASSERT_GE(enemy, 0);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-40, 40), nudge(-0.04f, 0.04f);
  struct Mover {
    engine::SceneObject* object;
    Vec3 at;
    bool enemy;
    bool present = true;
  };
  std::vector<Mover> movers;
  for (int i = 0; i < 240; ++i) {
    // On a 2.5 m grid so that no two capsules (radius 0.5) overlap.
    Vec3 at{(i % 16) * 2.5f - 20, 0, (i / 16) * 2.5f - 20};
    auto* o = rt().CreateObject("M" + std::to_string(i));
    const bool isEnemy = i % 3 == 0;
    if (isEnemy) o->SetLayer(enemy);
    o->transform().SetPosition(at);
    o->AddComponent<engine::CharacterController>();  // height 2, centred: top at y + 1
    movers.push_back({o, at, isEnemy});
  }
  const LayerMask enemies = LayerMask::Of({"Enemy"});
  const LayerMask others = LayerMask::Of({"Default"});
  auto check = [&](const char* stage) {
    int wrong = 0;
    for (const auto& m : movers) {
      const Vec3 top{m.at.x, 10, m.at.z};
      const auto own = Physics::Raycast(top, {0, -1, 0}, 20, m.enemy ? enemies : others);
      const auto other = Physics::Raycast(top, {0, -1, 0}, 20, m.enemy ? others : enemies);
      if (!m.present) {
        wrong += own.has_value();
      } else if (!own || own->object != m.object || std::fabs(own->distance - (10 - m.at.y - 1)) > 1e-3f) {
        ++wrong;
      }
      wrong += other.has_value();
      const auto near = Physics::OverlapSphere(m.at, 0.1f, m.enemy ? enemies : others);
      wrong += static_cast<int>(near.size()) != (m.present ? 1 : 0);
    }
    EXPECT_EQ(wrong, 0) << stage;
  };
  check("placed");
  for (auto& m : movers) {
    m.at += Vec3{nudge(rng), nudge(rng), nudge(rng)};
    m.object->transform().SetPosition(m.at);
  }
  Physics::SyncTransforms();
  check("nudged");
  // Teleport every other one far out, onto its own grid so none overlap.
  for (std::size_t i = 0; i < movers.size(); i += 2) {
    movers[i].at = {(i % 20) * 3.0f + 100 + pos(rng) * 0.01f, 5, (i / 20) * 3.0f - 100};
    movers[i].object->transform().SetPosition(movers[i].at);
  }
  Physics::SyncTransforms();
  check("teleported");
  for (std::size_t i = 0; i < movers.size(); i += 5) {
    movers[i].object->GetComponent<engine::CharacterController>()->SetEnabled(false);
    movers[i].present = false;
  }
  check("removed");
}

}  // namespace

namespace {

// Bodies are found by the layers of their own colliders, whether all of them share one layer or
// not; a body with only a trigger is hit only by queries that ask for triggers.
TEST_F(PhysicsMoverIndex, BodiesAreFoundByTheLayersOfTheirColliders) {
  Load(R"({"objects": [
    {"name": "Crate", "layer": "Props", "position": [0, 0, 5], "components": [
      {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [1, 1, 1]}]},
    {"name": "Car", "layer": "Vehicle", "position": [0, 0, 10], "components": [{"type": "Rigidbody", "isKinematic": true}],
     "children": [{"name": "Shell", "layer": "Vehicle", "components": [{"type": "BoxCollider", "size": [2, 1, 1]}]},
                  {"name": "Roof", "layer": "Obstacle", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [2, 1, 1]}]}]},
    {"name": "Shot", "layer": "Bullet", "position": [0, 0, 2], "components": [
      {"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.2, "isTrigger": true}]}]})");
  Steps(1);
  struct Case {
    Vec3 from;
    std::vector<std::string> layers;
    bool triggers;
    std::string hit;  // empty: nothing
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {"Props", "Vehicle"}, false, "Crate"},
      {{0, 0, 0}, {"Vehicle"}, false, "Shell"},
      {{0, 0, 0}, {"Default"}, false, ""},
      {{0, 1, 0}, {"Obstacle"}, false, "Roof"},
      {{0, 1, 0}, {"Vehicle"}, false, ""},
      {{0, 0, 0}, {"Bullet", "Props"}, false, "Crate"},
      {{0, 0, 0}, {"Bullet", "Props"}, true, "Shot"},
  };
  for (const auto& c : cases) {
    LayerMask mask{};
    for (const auto& name : c.layers) mask = mask.With(engine::NameToLayer(name));
    const auto hit = Physics::Raycast(c.from, {0, 0, 1}, 50, mask, c.triggers);
    EXPECT_EQ(hit ? hit->object->name() : "", c.hit) << c.layers.front() << " from y " << c.from.y;
  }
  // Moved far away, the car is found there and no longer where it was.
  Find("Car")->transform().SetPosition({40, 0, 10});
  Steps(1);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50, LayerMask::Of({"Vehicle"})));
  const auto moved = Physics::Raycast({40, 0, 0}, {0, 0, 1}, 50, LayerMask::Of({"Vehicle"}));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->object->name(), "Shell");
}

}  // namespace
