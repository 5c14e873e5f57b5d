#include "engine/physics/detail/mover_tree.h"

namespace engine::physics_detail {
namespace {
// How far a leaf reaches past its object's box: a walking soldier crosses it in a few frames, so
// most frames leave the tree as it is.
constexpr btScalar kLeafMargin = 0.15f;
}  // namespace

btDbvtVolume MoverTree::BoxOf(const btCollisionObject* o) {
  if (const btBroadphaseProxy* p = o->getBroadphaseHandle()) return btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  return btDbvtVolume::FromMM(lo, hi);
}

void MoverTree::Insert(btCollisionObject* o, Group group) {
  if (leaves_.count(o)) return;
  btDbvtVolume box = BoxOf(o);
  box.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
  const int tree = TreeOf(group);
  leaves_.emplace(o, std::make_pair(tree, trees_[tree].insert(box, o)));
  NoteOccupancy(tree);
}

void MoverTree::Remove(btCollisionObject* o) {
  auto it = leaves_.find(o);
  if (it == leaves_.end()) return;
  const int tree = it->second.first;
  trees_[tree].remove(it->second.second);
  leaves_.erase(it);
  NoteOccupancy(tree);
}

void MoverTree::NoteOccupancy(int tree) {
  if (tree == kBodyTree) return;
  uint32_t& bits = tree % 2 ? triggerLayers_ : solidLayers_;
  const uint32_t bit = 1u << (tree / 2);
  bits = trees_[tree].m_root ? bits | bit : bits & ~bit;
}

void MoverTree::Update(btCollisionObject* o) {
  auto it = leaves_.find(o);
  if (it == leaves_.end()) return;
  btDbvtVolume box = BoxOf(o);
  trees_[it->second.first].update(it->second.second, box, kLeafMargin);  // re-inserts only when the box left the leaf
}

}  // namespace engine::physics_detail
