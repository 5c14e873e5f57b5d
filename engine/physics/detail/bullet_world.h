#pragma once
// Bullet's world and pair cache with removal that does not grow with the world. Bullet's own
// hashed pair cache walks every pair in the world to drop those of one object that leaves, and
// its dynamics world searches the whole list of moving bodies for the one that goes; with
// thousands of objects (bullets come and go by the hundred) that made each removal cost more the
// fuller the world was. Here each object's partners are listed beside the cache, and each body
// knows its place in the list, so a removal touches only what it must. What is removed, and the
// order the rest is left in, is what Bullet's own code gives.
#include <btBulletDynamicsCommon.h>

#include <unordered_map>
#include <vector>

namespace engine::physics_detail {

class IndexedPairCache : public btHashedOverlappingPairCache {
 public:
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  /// Objects with at least one pair (tests check that removals leave none behind).
  std::size_t proxiesWithPairs() const { return partners_.size(); }

 private:
  void Unlist(btBroadphaseProxy* of, btBroadphaseProxy* partner);
  std::unordered_map<btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;
  /// Only the active dynamic bodies: Bullet moves nothing else, and the world brings every other
  /// object's box up to date when it moves it.
  void updateAabbs() override;
  int movingBodyCount() const { return m_nonStaticRigidBodies.size(); }

 private:
  void NoteAdded(btRigidBody* body);
};

}  // namespace engine::physics_detail
