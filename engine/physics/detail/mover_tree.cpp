#include "engine/physics/detail/mover_tree.h"

#include "engine/physics/detail/free_places.h"

namespace engine::physics_detail {
namespace {
// How far a leaf reaches past its object's box: a walking soldier crosses it in a few frames, so
// most frames leave the tree as it is.
constexpr btScalar kLeafMargin = 0.15f;
}  // namespace

void MoverTree::Insert(btCollisionObject* o, Group group, const btVector3& lo, const btVector3& hi) {
  if (LeafOf(o)) return;
  const int place = TakePlace(leaves_, free_);
  Leaf& leaf = leaves_[static_cast<std::size_t>(place)];
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  box.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
  leaf.object = o;
  leaf.lo = lo;
  leaf.hi = hi;
  leaf.tree = TreeOf(group);
  leaf.node = trees_[leaf.tree].insert(box, &leaf);
  o->setUserIndex2(place);
  NoteOccupancy(leaf.tree);
}

void MoverTree::Remove(btCollisionObject* o) {
  Leaf* leaf = LeafOf(o);
  if (!leaf) return;
  const int tree = leaf->tree;
  trees_[tree].remove(leaf->node);
  leaf->object = nullptr;
  leaf->node = nullptr;
  free_.push_back(o->getUserIndex2());
  o->setUserIndex2(-1);
  NoteOccupancy(tree);
}

void MoverTree::NoteOccupancy(int tree) {
  if (tree == kBodyTree) return;
  uint32_t& bits = tree % 2 ? triggerLayers_ : solidLayers_;
  const uint32_t bit = 1u << (tree / 2);
  bits = trees_[tree].m_root ? bits | bit : bits & ~bit;
}

void MoverTree::Update(btCollisionObject* o, const btVector3& lo, const btVector3& hi) {
  if (Leaf* leaf = LeafOf(o)) Follow(*leaf, lo, hi);
}

void MoverTree::Follow(Leaf& leaf, const btVector3& lo, const btVector3& hi) {
  leaf.lo = lo;
  leaf.hi = hi;
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  trees_[leaf.tree].update(leaf.node, box, kLeafMargin);  // re-inserts only when the box left the leaf
}

}  // namespace engine::physics_detail
