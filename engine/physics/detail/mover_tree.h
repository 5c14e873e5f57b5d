#pragma once
// The moving collision objects of the world (bodies, characters, kinematic and trigger colliders)
// in dynamic bounding-volume trees, for queries. Soldiers, bullets and cars all cast rays every
// frame; testing each ray against every mover made the cost of a frame grow with the square of
// their number.
//
// Colliders of their own are kept in one tree per layer and trigger flag, so that a query skips
// whole layers it does not see (a soldier's sight ray passes through the other soldiers and their
// bullets without looking at them); a body goes in the tree of its colliders' layer, and bodies
// whose colliders are on several layers share one more tree. The
// trees keep slightly enlarged boxes, so an object that moves a little does not touch them at
// all; each leaf also keeps the object's exact box, which the walks hand to the caller (objects
// that Bullet is not told about have no broadphase box to read).
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include <bit>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>
#include "engine/physics/detail/box_tests.h"

namespace engine::physics_detail {

class MoverTree {
 public:
  /// Which tree an object goes in: its colliders' layer and trigger flag, or the shared tree of
  /// bodies with colliders on several layers.
  struct Group {
    int layer = 0;
    bool trigger = false;
    bool body = false;  // several layers
  };

  MoverTree() = default;
  MoverTree(const MoverTree&) = delete;
  MoverTree& operator=(const MoverTree&) = delete;

  /// Adds the object with its box lo..hi (no-op when it is already in).
  void Insert(btCollisionObject* o, Group group, const btVector3& lo, const btVector3& hi);
  void Remove(btCollisionObject* o);
  /// Follows the object's new box; cheap while the box stays inside its leaf.
  void Update(btCollisionObject* o, const btVector3& lo, const btVector3& hi);
  /// The same with the box from boxOf(lo, hi), asked only when the object is in a tree.
  template <class BoxOf>
  void UpdateIfIn(btCollisionObject* o, BoxOf&& boxOf) {
    Leaf* leaf = LeafOf(o);
    if (!leaf) return;
    btVector3 lo, hi;
    boxOf(lo, hi);
    Follow(*leaf, lo, hi);
  }
  bool Contains(const btCollisionObject* o) const { return LeafOf(o) != nullptr; }
  std::size_t size() const { return leaves_.size() - free_.size(); }

  /// Calls visit(object, lo, hi) (its exact box) for the movers of the `layers` (triggers only when
  /// `triggers`), and every body, whose leaf the ray from `from` along unit `dir` reaches within
  /// `limit`, nearer leaves first; `limit` may shrink during the walk and prunes what lies beyond it.
  template <class Visit>
  void WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t layers, bool triggers,
               Visit&& visit) const;
  /// Calls visit(object, lo, hi) for the movers of the `layers` (and every body) whose leaf overlaps lo..hi.
  template <class Visit>
  void WalkBox(const btVector3& lo, const btVector3& hi, uint32_t layers, bool triggers, Visit&& visit) const;

 private:
  static constexpr int kBodyTree = 64;
  static int TreeOf(Group g) { return g.body ? kBodyTree : (g.layer & 31) * 2 + (g.trigger ? 1 : 0); }
  /// Calls fn(tree) for each non-empty tree a query with these layers and trigger flag sees.
  template <class Fn>
  void ForTrees(uint32_t layers, bool triggers, Fn&& fn) const {
    for (uint32_t left = layers & solidLayers_; left; left &= left - 1) fn(trees_[std::countr_zero(left) * 2]);
    if (triggers) {
      for (uint32_t left = layers & triggerLayers_; left; left &= left - 1) fn(trees_[std::countr_zero(left) * 2 + 1]);
    }
    if (trees_[kBodyTree].m_root) fn(trees_[kBodyTree]);
  }
  struct Leaf;
  void Follow(Leaf& leaf, const btVector3& lo, const btVector3& hi);
  /// Keeps the bits of the layers with non-empty trees in step with tree `tree`.
  void NoteOccupancy(int tree);
  /// What a tree leaf points at.
  struct Leaf {
    btCollisionObject* object;  // null: a free place
    btVector3 lo, hi;  // the object's exact box
    int tree;
    btDbvtNode* node;
  };
  /// The leaf of an object in a tree, or null. An object keeps its leaf's place in its user index 2
  /// (nothing else uses it), so that finding it reads no table that grows with the world.
  Leaf* LeafOf(const btCollisionObject* o) const {
    const int i = o->getUserIndex2();
    if (i < 0 || static_cast<std::size_t>(i) >= leaves_.size()) return nullptr;
    Leaf& leaf = const_cast<Leaf&>(leaves_[static_cast<std::size_t>(i)]);
    return leaf.object == o ? &leaf : nullptr;
  }

  btDbvt trees_[kBodyTree + 1];
  uint32_t solidLayers_ = 0, triggerLayers_ = 0;  // layers whose tree holds something
  std::deque<Leaf> leaves_;  // a leaf's address stays while the deque grows at its end
  std::vector<int> free_;    // places of leaves_ given up, taken again first
  // Scratch for the walks (the world runs on one thread): nodes with their entry distance.
  mutable std::vector<std::pair<const btDbvtNode*, float>> rayStack_;
  mutable std::vector<const btDbvtNode*> boxStack_;
};

// ---- walks ----------------------------------------------------------------------------------------

template <class Visit>
void MoverTree::WalkRay(const btVector3& from, const btVector3& dir, const float& limit, uint32_t layers,
                       bool triggers, Visit&& visit) const {
  const btVector3 inv = InverseDirection(dir);
  ForTrees(layers, triggers, [&](const btDbvt& tree) {
    const float t = EnterBox(tree.m_root->volume.Mins(), tree.m_root->volume.Maxs(), from, inv, limit);
    if (t < 0) return;
    rayStack_.clear();
    rayStack_.emplace_back(tree.m_root, t);
    while (!rayStack_.empty()) {
      auto [node, enter] = rayStack_.back();
      rayStack_.pop_back();
      if (enter > limit) continue;  // a hit found meanwhile is nearer
      if (node->isleaf()) {
        const Leaf& leaf = *static_cast<const Leaf*>(node->data);
        visit(leaf.object, leaf.lo, leaf.hi);
        continue;
      }
      const btDbvtNode* a = node->childs[0];
      const btDbvtNode* b = node->childs[1];
      float ta = EnterBox(a->volume.Mins(), a->volume.Maxs(), from, inv, limit);
      float tb = EnterBox(b->volume.Mins(), b->volume.Maxs(), from, inv, limit);
      if (ta >= 0 && tb >= 0 && tb < ta) {
        std::swap(a, b);
        std::swap(ta, tb);
      }
      // The nearer child goes on top, so it is walked first.
      if (tb >= 0) rayStack_.emplace_back(b, tb);
      if (ta >= 0) rayStack_.emplace_back(a, ta);
    }
  });
}

template <class Visit>
void MoverTree::WalkBox(const btVector3& lo, const btVector3& hi, uint32_t layers, bool triggers,
                       Visit&& visit) const {
  ForTrees(layers, triggers, [&](const btDbvt& tree) {
    boxStack_.clear();
    boxStack_.push_back(tree.m_root);
    while (!boxStack_.empty()) {
      const btDbvtNode* node = boxStack_.back();
      boxStack_.pop_back();
      if (!BoxesOverlap(lo, hi, node->volume.Mins(), node->volume.Maxs())) continue;
      if (node->isleaf()) {
        const Leaf& leaf = *static_cast<const Leaf*>(node->data);
        visit(leaf.object, leaf.lo, leaf.hi);
      } else {
        boxStack_.push_back(node->childs[0]);
        boxStack_.push_back(node->childs[1]);
      }
    }
  });
}

}  // namespace engine::physics_detail
