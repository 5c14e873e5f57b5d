#include "engine/physics/detail/bullet_world.h"

#include <algorithm>

#include "engine/physics/detail/free_places.h"

namespace engine::physics_detail {

namespace {
const btCollisionObject* OwnerOf(const btBroadphaseProxy* proxy) {
  return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}
}  // namespace

std::vector<btBroadphaseProxy*>* IndexedPairCache::PartnersOf(const btBroadphaseProxy* proxy) {
  const btCollisionObject* owner = OwnerOf(proxy);
  const int i = owner->getUserIndex();
  if (i < 0 || static_cast<std::size_t>(i) >= lists_.size() || lists_[static_cast<std::size_t>(i)].owner != owner) {
    return nullptr;
  }
  return &lists_[static_cast<std::size_t>(i)].list;
}

std::vector<btBroadphaseProxy*>& IndexedPairCache::ListFor(btBroadphaseProxy* proxy) {
  if (auto* list = PartnersOf(proxy)) return *list;
  const int place = TakePlace(lists_, free_);
  const_cast<btCollisionObject*>(OwnerOf(proxy))->setUserIndex(place);
  Partners& p = lists_[static_cast<std::size_t>(place)];
  p.owner = OwnerOf(proxy);
  return p.list;
}

btBroadphasePair* IndexedPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  const int before = getNumOverlappingPairs();
  btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
  if (pair && getNumOverlappingPairs() > before) {
    ListFor(a).push_back(b);
    ListFor(b).push_back(a);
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
  auto* list = PartnersOf(proxy);
  if (!list) return;
  removing_.assign(list->begin(), list->end());  // removal edits the list
  for (btBroadphaseProxy* other : removing_) removeOverlappingPair(proxy, other, dispatcher);
}

void IndexedPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  auto* list = PartnersOf(proxy);
  if (!list) return;
  for (btBroadphaseProxy* other : *list) {
    if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
  }
}

void IndexedPairCache::Unlist(btBroadphaseProxy* of, btBroadphaseProxy* partner) {
  auto* list = PartnersOf(of);
  if (!list) return;
  // Searched from the end: the partner that goes is most often one of the last to come (the
  // ground's list holds everything standing on it, and grows with the world).
  list->erase(std::next(std::find(list->rbegin(), list->rend(), partner)).base());
  if (!list->empty()) return;
  btCollisionObject* owner = const_cast<btCollisionObject*>(OwnerOf(of));
  const int place = owner->getUserIndex();
  lists_[static_cast<std::size_t>(place)].owner = nullptr;
  free_.push_back(place);
  owner->setUserIndex(-1);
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
