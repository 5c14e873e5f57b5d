#pragma once
// Bullet's world and pair cache with removal that does not grow with the world. Bullet's own
// hashed pair cache walks every pair in the world to drop those of one object that leaves, and
// its dynamics world searches the whole list of moving bodies for the one that goes; with
// thousands of objects (bullets come and go by the hundred) that made each removal cost more the
// fuller the world was. Here each object's partners are listed beside the cache, and each body
// knows its place in the list, so a removal touches only what it must. What is removed, and the
// order the rest is left in, is what Bullet's own code gives.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::physics_detail {

class IndexedPairCache : public btHashedOverlappingPairCache {
 public:
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  /// The partners of a proxy's object, or null when it has none.
  const std::vector<btBroadphaseProxy*>* PartnerList(const btBroadphaseProxy* proxy) { return PartnersOf(proxy); }
  /// Objects with at least one pair (tests check that removals leave none behind).
  std::size_t proxiesWithPairs() const { return lists_.size() - free_.size(); }

 private:
  /// The partners of a proxy's collision object, or null when it has none. The object keeps the
  /// place of its list in its user index 1 (nothing else uses it), so that finding the list reads
  /// no table that grows with the world.
  std::vector<btBroadphaseProxy*>* PartnersOf(const btBroadphaseProxy* proxy);
  std::vector<btBroadphaseProxy*>& ListFor(btBroadphaseProxy* proxy);
  void Unlist(btBroadphaseProxy* of, btBroadphaseProxy* partner);
  struct Partners {
    const btCollisionObject* owner = nullptr;  // null: a free place
    std::vector<btBroadphaseProxy*> list;      // kept when the place is freed, to be filled again
  };
  std::vector<Partners> lists_;
  std::vector<int> free_;  // places of lists_ given up, taken again first
  std::vector<btBroadphaseProxy*> removing_;  // the partners of a proxy whose pairs all go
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
