#include "engine/physics/detail/mover_tree.h"

namespace engine::physics_detail {
namespace {
// How far a leaf reaches past its object's box: a walking soldier crosses it in a few frames, so
// most frames leave the tree as it is.
constexpr btScalar kLeafMargin = 0.15f;
}  // namespace

void MoverTree::Insert(btCollisionObject* o, Group group, const btVector3& lo, const btVector3& hi) {
  auto [it, fresh] = leaves_.try_emplace(o);
  if (!fresh) return;
  Leaf& leaf = it->second;
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  box.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
  leaf.object = o;
  leaf.lo = lo;
  leaf.hi = hi;
  leaf.tree = TreeOf(group);
  leaf.node = trees_[leaf.tree].insert(box, &leaf);
  NoteOccupancy(leaf.tree);
}

void MoverTree::Remove(btCollisionObject* o) {
  auto it = leaves_.find(o);
  if (it == leaves_.end()) return;
  const int tree = it->second.tree;
  trees_[tree].remove(it->second.node);
  leaves_.erase(it);
  NoteOccupancy(tree);
}

void MoverTree::NoteOccupancy(int tree) {
  if (tree == kBodyTree) return;
  uint32_t& bits = tree % 2 ? triggerLayers_ : solidLayers_;
  const uint32_t bit = 1u << (tree / 2);
  bits = trees_[tree].m_root ? bits | bit : bits & ~bit;
}

void MoverTree::Update(btCollisionObject* o, const btVector3& lo, const btVector3& hi) {
  auto it = leaves_.find(o);
  if (it != leaves_.end()) Follow(it->second, lo, hi);
}

void MoverTree::Follow(Leaf& leaf, const btVector3& lo, const btVector3& hi) {
  leaf.lo = lo;
  leaf.hi = hi;
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  trees_[leaf.tree].update(leaf.node, box, kLeafMargin);  // re-inserts only when the box left the leaf
}

}  // namespace engine::physics_detail
