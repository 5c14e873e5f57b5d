// The plain box test of a trigger's capsule or sphere against a box, held against Bullet's exact
// test: wherever the plain test answers, Bullet's test gives the same answer, and it answers the
// plain cases (a bullet deep inside a zone, or well off a face).
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "engine/physics/detail/plain_touch.h"

namespace {

using engine::physics_detail::kTouchDistance;
using engine::physics_detail::PlainTouch;

/// Bullet's answer as the world asks it: a contact point at the threshold or nearer.
struct AnyTouch : btCollisionWorld::ContactResultCallback {
  AnyTouch() { m_closestDistanceThreshold = kTouchDistance; }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                           int, int) override {
    if (cp.getDistance() <= kTouchDistance) touched = true;
    return 0;
  }
  bool touched = false;
};

class PlainTouchTest : public ::testing::Test {
 protected:
  bool BulletTouch(btCollisionObject& a, btCollisionObject& b) {
    AnyTouch t;
    world_.contactPairTest(&a, &b, t);
    return t.touched;
  }
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
};

TEST_F(PlainTouchTest, AgreesWithBulletWhereverItAnswers) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1), u01(0, 1);
  auto turn = [&] { return btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), u(rng) * 3.14f); };
  long samples = 0, answered = 0, yes = 0;
  // Boxes from a few centimetres to hundreds of metres, cubes to long thin walls; capsules and
  // spheres from a bullet's to a soldier's; poses anywhere in and around the box, and many near a face.
  for (float proportion : {2.0f, 16.0f, 400.0f}) {
    for (int b = 0; b < 60; ++b) {
      const float base = 0.1f * std::exp(u01(rng) * std::log(200.0f));
      auto side = [&] { return base * (1 + u01(rng) * (proportion - 1)); };
      const btVector3 half(side(), side(), side());
      btBoxShape box(half);
      box.setMargin(std::min({0.04f, half.x(), half.y(), half.z()}));
      const float r = 0.01f + u01(rng) * 0.3f, h = u01(rng);
      btCapsuleShapeZ capsuleZ(r, h);
      btCapsuleShape capsuleY(r, h);
      btSphereShape sphere(r);
      for (btConvexShape* shape : {static_cast<btConvexShape*>(&capsuleZ), static_cast<btConvexShape*>(&capsuleY),
                                   static_cast<btConvexShape*>(&sphere)}) {
        btCollisionObject boxObject, trigger;
        boxObject.setCollisionShape(&box);
        trigger.setCollisionShape(shape);
        for (int i = 0; i < 300; ++i) {
          boxObject.setWorldTransform(btTransform(i % 2 ? btQuaternion::getIdentity() : turn(),
                                                  btVector3(u(rng) * 50, u(rng) * 5, u(rng) * 50)));
          btVector3 local(u(rng) * half.x() * 1.1f, u(rng) * half.y() * 1.1f, u(rng) * half.z() * 1.1f);
          if (i % 3) {
            const int axis = i % 3;
            local[axis] = (u(rng) > 0 ? 1 : -1) * (half[axis] + u(rng) * (r + 0.2f));
          }
          trigger.setWorldTransform(btTransform(turn(), boxObject.getWorldTransform() * local));
          ++samples;
          const std::optional<bool> plain = PlainTouch(trigger, boxObject);
          if (!plain) continue;
          ++answered;
          yes += *plain;
          ASSERT_EQ(*plain, BulletTouch(trigger, boxObject))
              << "box half extents " << half.x() << " " << half.y() << " " << half.z() << ", shape " << shape->getShapeType()
              << " radius " << r << ", at " << local.x() << " " << local.y() << " " << local.z() << " in the box's frame";
        }
      }
    }
  }
  // It answers most pairs, both ways (a test that answered nothing would agree trivially).
  EXPECT_GT(answered, samples / 2);
  EXPECT_GT(yes, answered / 4);
  EXPECT_GT(answered - yes, answered / 4);
}

TEST_F(PlainTouchTest, AnswersThePlainCasesAndLeavesTheRest) {
  // A flying bullet's trigger (capsule along z) against a zone 22 x 8 x 22 m and a wall 350 m long.
  btCapsuleShapeZ bullet(0.03f, 0.14f);
  btBoxShape zone(btVector3(11, 4, 11));
  btBoxShape wall(btVector3(0.5f, 2, 175));
  btSphereShape ball(1);
  struct Case {
    const char* name;
    btCollisionShape* other;
    btVector3 at;  // the bullet's centre in the other's frame
    std::optional<bool> plain;
  };
  const Case cases[] = {
      {"deep inside the zone", &zone, {2, 1, -3}, true},
      {"well above the zone", &zone, {2, 4.5f, -3}, false},
      {"well off a side of the zone", &zone, {-11.3f, 1, 0}, false},
      {"on a face of the zone", &zone, {0, 4, 0}, std::nullopt},
      {"just inside a face of the zone", &zone, {0, 3.99f, 0}, std::nullopt},
      {"off an edge of the zone, within its boxes", &zone, {11.02f, 4.02f, 0}, std::nullopt},
      {"deep inside a long wall", &wall, {0, 0, 100}, std::nullopt},
      {"well off a long wall", &wall, {0.7f, 0, 100}, false},
      {"inside a sphere (not a box)", &ball, {0, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    btCollisionObject other, trigger;
    other.setCollisionShape(c.other);
    trigger.setCollisionShape(&bullet);
    other.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(-45, 4, -3)));
    trigger.setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), 0.2f), other.getWorldTransform() * c.at));
    EXPECT_EQ(PlainTouch(trigger, other), c.plain) << c.name;
    if (c.plain) {
      EXPECT_EQ(BulletTouch(trigger, other), *c.plain) << c.name;
    }
  }
}

}  // namespace
