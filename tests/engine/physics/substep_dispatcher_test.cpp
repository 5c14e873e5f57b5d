// The sub-step dispatcher against Bullet's own: two Bullet worlds with the same objects step with
// several sub-steps each, one testing every pair at every sub-step, the other leaving the pairs of
// objects Bullet does not move after the first; after every step their manifolds hold the same
// contacts (all but the points' age) and the dynamic bodies the same poses, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/physics/detail/substep_dispatcher.h"

namespace {

using engine::physics_detail::SubstepDispatcher;

constexpr int kSubsteps = 4;
constexpr float kDt = 0.02f / kSubsteps;

/// One Bullet world with its own copy of the test's objects.
struct World {
  explicit World(bool substeps) {
    if (substeps) {
      auto d = std::make_unique<SubstepDispatcher>(&config);
      substepDispatcher = d.get();
      dispatcher = std::move(d);
    } else {
      dispatcher = std::make_unique<btCollisionDispatcher>(&config);
    }
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &config);
    // A static trigger capsule (a soldier's) holding a kinematic compound box (its helmet), a
    // static trigger box holding a kinematic box (box against box: several contacts at once), a
    // static trigger sphere a kinematic sphere only grazes (near the breaking distance), and a
    // dynamic box falling on a static floor.
    capsule = std::make_unique<btCapsuleShape>(0.4f, 1.0f);
    helmetBox = std::make_unique<btBoxShape>(btVector3(0.15f, 0.07f, 0.16f));
    helmet = std::make_unique<btCompoundShape>();
    helmet->addChildShape(btTransform::getIdentity(), helmetBox.get());
    zoneBox = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
    crateBox = std::make_unique<btBoxShape>(btVector3(0.3f, 0.3f, 0.3f));
    ball = std::make_unique<btSphereShape>(0.5f);
    floorBox = std::make_unique<btBoxShape>(btVector3(10, 0.5f, 10));
    AddStatic(*capsule, {0, 1.4f, 0}, true);
    kinematicHelmet = AddKinematic(*helmet, {0, 1.83f, 0.01f});
    AddStatic(*zoneBox, {5, 1, 0}, true);
    kinematicCrate = AddKinematic(*crateBox, {5, 1.2f, 0});
    AddStatic(*ball, {-5, 1, 0}, true);
    kinematicBall = AddKinematic(*ball, {-5, 1, 1.0f + 0.015f});  // 1.5 cm apart: within the 2 cm breaking distance
    AddStatic(*floorBox, {0, -0.5f, 8}, false);
    btRigidBody::btRigidBodyConstructionInfo info(2, nullptr, crateBox.get());
    crateBox->calculateLocalInertia(2, info.m_localInertia);
    falling = std::make_unique<btRigidBody>(info);
    falling->setWorldTransform(btTransform(btQuaternion(0.1f, 0.2f, 0.3f), btVector3(0.2f, 1.5f, 8)));
    world->addRigidBody(falling.get());
  }
  ~World() {
    world->removeRigidBody(falling.get());
    for (auto& o : objects) world->removeCollisionObject(o.get());
  }
  void AddStatic(btCollisionShape& shape, btVector3 at, bool trigger) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(&shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    o->forceActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(o.get(), -1, -1);  // every group, as the physics world adds them
    objects.push_back(std::move(o));
  }
  btCollisionObject* AddKinematic(btCollisionShape& shape, btVector3 at) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(&shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    o->forceActivationState(DISABLE_DEACTIVATION);
    world->addCollisionObject(o.get(), -1, -1);
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  void Step(int step) {
    // The kinematic objects move between steps, as the scene moves them: a nodding head, a crate
    // sinking into its zone, a ball rolling along the sphere's surface.
    const float s = static_cast<float>(step);
    kinematicHelmet->setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), 0.02f * s), btVector3(0.01f * s, 1.83f, 0.01f)));
    kinematicCrate->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.05f * s), btVector3(5, 1.2f - 0.01f * s, 0)));
    kinematicBall->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(-5 + 0.002f * s, 1, 1.015f)));
    for (auto& o : objects) world->updateSingleAabb(o.get());
    for (int i = 0; i < kSubsteps; ++i) {
      if (substepDispatcher) substepDispatcher->BeginSubstep(i, kSubsteps);
      world->stepSimulation(kDt, 0, kDt);
      if (substepDispatcher && i == 0) settledAfterFirst = substepDispatcher->settledCount();
    }
    if (substepDispatcher) substepDispatcher->EndStep();
  }
  int IndexOf(const btCollisionObject* o) const {
    for (int i = 0; i < world->getNumCollisionObjects(); ++i) {
      if (world->getCollisionObjectArray()[i] == o) return i;
    }
    return -1;
  }

  btDefaultCollisionConfiguration config;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  SubstepDispatcher* substepDispatcher = nullptr;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btCollisionShape> capsule, helmetBox, zoneBox, crateBox, ball, floorBox;
  std::unique_ptr<btCompoundShape> helmet;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  btCollisionObject *kinematicHelmet = nullptr, *kinematicCrate = nullptr, *kinematicBall = nullptr;
  std::unique_ptr<btRigidBody> falling;
  std::size_t settledAfterFirst = 0;
};

bool SameVector(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; }
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

/// Every field of a contact that anything reads (not its age, nor the unused fourth lane of its vectors).
bool SamePoint(const btManifoldPoint& a, const btManifoldPoint& b) {
  return SameVector(a.m_localPointA, b.m_localPointA) && SameVector(a.m_localPointB, b.m_localPointB) &&
         SameVector(a.m_positionWorldOnA, b.m_positionWorldOnA) && SameVector(a.m_positionWorldOnB, b.m_positionWorldOnB) &&
         SameVector(a.m_normalWorldOnB, b.m_normalWorldOnB) && SameVector(a.m_lateralFrictionDir1, b.m_lateralFrictionDir1) &&
         SameVector(a.m_lateralFrictionDir2, b.m_lateralFrictionDir2) && SameBits(a.m_distance1, b.m_distance1) &&
         SameBits(a.m_combinedFriction, b.m_combinedFriction) && SameBits(a.m_combinedRestitution, b.m_combinedRestitution) &&
         a.m_partId0 == b.m_partId0 && a.m_partId1 == b.m_partId1 && a.m_index0 == b.m_index0 && a.m_index1 == b.m_index1 &&
         a.m_contactPointFlags == b.m_contactPointFlags && SameBits(a.m_appliedImpulse, b.m_appliedImpulse) &&
         SameBits(a.m_appliedImpulseLateral1, b.m_appliedImpulseLateral1) &&
         SameBits(a.m_appliedImpulseLateral2, b.m_appliedImpulseLateral2);
}

TEST(SubstepDispatcher, LeavesTheManifoldsAndPosesBulletsOwnDispatcherGives) {
  World plain(false), substeps(true);
  int touching = 0;
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    plain.Step(step);
    substeps.Step(step);
    // Some pairs settle (the capsule and the helmet), others do not (box against box, the graze).
    EXPECT_GT(substeps.settledAfterFirst, 0u);
    EXPECT_LT(substeps.settledAfterFirst, 3u);
    btDispatcher& a = *plain.dispatcher;
    btDispatcher& b = *substeps.dispatcher;
    ASSERT_EQ(a.getNumManifolds(), b.getNumManifolds());
    for (int m = 0; m < a.getNumManifolds(); ++m) {
      const btPersistentManifold& ma = *a.getManifoldByIndexInternal(m);
      const btPersistentManifold& mb = *b.getManifoldByIndexInternal(m);
      ASSERT_EQ(plain.IndexOf(ma.getBody0()), substeps.IndexOf(mb.getBody0())) << m;
      ASSERT_EQ(plain.IndexOf(ma.getBody1()), substeps.IndexOf(mb.getBody1())) << m;
      ASSERT_EQ(ma.getNumContacts(), mb.getNumContacts()) << m;
      for (int p = 0; p < ma.getNumContacts(); ++p) {
        EXPECT_TRUE(SamePoint(ma.getContactPoint(p), mb.getContactPoint(p))) << "manifold " << m << " point " << p;
        touching += ma.getContactPoint(p).getDistance() <= 0;
      }
    }
    EXPECT_TRUE(SameBits(plain.falling->getWorldTransform(), substeps.falling->getWorldTransform()));
    EXPECT_TRUE(SameBits(plain.falling->getLinearVelocity(), substeps.falling->getLinearVelocity()));
  }
  EXPECT_GT(touching, 0);  // the worlds had contacts to compare
}

}  // namespace
