#include "engine/physics/detail/bullet_world.h"

#include <algorithm>

namespace engine::physics_detail {

btBroadphasePair* IndexedPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  const int before = getNumOverlappingPairs();
  btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
  if (pair && getNumOverlappingPairs() > before) {
    partners_[a].push_back(b);
    partners_[b].push_back(a);
  }
  return pair;
}

void* IndexedPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
  const int before = getNumOverlappingPairs();
  void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
  if (getNumOverlappingPairs() < before) {
    Unlist(a, b);
    Unlist(b, a);
  }
  return info;
}

void IndexedPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  auto it = partners_.find(proxy);
  if (it == partners_.end()) return;
  const std::vector<btBroadphaseProxy*> others = it->second;  // removal edits the list
  for (btBroadphaseProxy* other : others) removeOverlappingPair(proxy, other, dispatcher);
}

void IndexedPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  auto it = partners_.find(proxy);
  if (it == partners_.end()) return;
  for (btBroadphaseProxy* other : it->second) {
    if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
  }
}

void IndexedPairCache::Unlist(btBroadphaseProxy* of, btBroadphaseProxy* partner) {
  auto it = partners_.find(of);
  if (it == partners_.end()) return;
  auto& list = it->second;
  list.erase(std::find(list.begin(), list.end(), partner));
  if (list.empty()) partners_.erase(it);
}

// A body's place in m_nonStaticRigidBodies is kept in its user index 3 (nothing else uses it).
// A body Bullet treats as static (a kinematic one has mass 0, which Bullet marks static) is not in
// the list, and its index stays -1, so that its removal does not search the list for it.
void DynamicsWorld::NoteAdded(btRigidBody* body) {
  const int last = m_nonStaticRigidBodies.size() - 1;
  body->setUserIndex3(last >= 0 && m_nonStaticRigidBodies[last] == body ? last : -1);
}

void DynamicsWorld::addRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::addRigidBody(body);
  NoteAdded(body);
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  NoteAdded(body);
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  // As btAlignedObjectArray::remove does it (the last one takes the gap), without the search.
  const int i = body->getUserIndex3();
  const int last = m_nonStaticRigidBodies.size() - 1;
  if (i >= 0 && i <= last && m_nonStaticRigidBodies[i] == body) {
    m_nonStaticRigidBodies.swap(i, last);
    m_nonStaticRigidBodies.pop_back();
    if (i < last) m_nonStaticRigidBodies[i]->setUserIndex3(i);
  } else if (i >= 0) {
    m_nonStaticRigidBodies.remove(body);
  }
  body->setUserIndex3(-1);
  btCollisionWorld::removeCollisionObject(body);
}

void DynamicsWorld::updateAabbs() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isActive() && !body->isStaticOrKinematicObject()) updateSingleAabb(body);
  }
}

}  // namespace engine::physics_detail
