/*
 * Decides whether two collision objects may pair, from their entries, a table of layer bits and a
 * set of ignored collider pairs. Bullet's broadphase reaches ShouldPair through a filter that
 * holds a reference to the rules, so it sees table changes at once. The setters change only the
 * tables and leave alone the pairs Bullet already keeps.
 */
#include "engine/physics/detail/pair_rules.h"

#include <cstring>

namespace engine::physics_detail {
namespace {

const SceneObject* ObjectOf(const Entry& e) {
  if (e.kind == Entry::kBody) return &e.body->rb->object();
  return &e.collider->collider->object();
}

int LayerOf(const Entry& e) { return e.kind == Entry::kBody ? e.body->layer : e.collider->layer; }

/// Calls fn(collider) for each collider an entry stands for: a body's solid children, else its own.
template <class Fn>
bool AnyCollider(const Entry& e, Fn&& fn) {
  if (e.kind != Entry::kBody) return fn(e.collider);
  for (const ColliderState* c : e.body->children) {
    if (fn(c)) return true;
  }
  return false;
}

/// Bullet's broadphase asks it before it keeps a pair of overlapping boxes.
struct BroadphaseFilter : btOverlapFilterCallback {
  explicit BroadphaseFilter(const PairRules& r) : rules(r) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    Entry* a = EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Entry* b = EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    // An object without an entry pairs with nothing.
    return a && b && rules.ShouldPair(*a, *b);
  }
  const PairRules& rules;
};

}  // namespace

bool PairRules::ShouldPair(const Entry& a, const Entry& b) const {
  if (!a.detect || !b.detect) return false;
  // The null test keeps two entries without a body from comparing equal here.
  if (a.body && a.body == b.body) return false;
  if (ObjectOf(a) == ObjectOf(b)) return false;
  if (LayersIgnored(LayerOf(a), LayerOf(b))) return false;
  bool triggerA = a.kind != Entry::kBody && a.collider->trigger;
  bool triggerB = b.kind != Entry::kBody && b.collider->trigger;
  bool dynamicA = a.kind == Entry::kBody && !a.body->kinematic;
  bool dynamicB = b.kind == Entry::kBody && !b.body->kinematic;
  bool movesA = a.kind != Entry::kStatic, movesB = b.kind != Entry::kStatic;
  if (!movesA && !movesB) return false;
  // A kinematic body moves but is not dynamic, so against a solid static collider it stops here;
  // against a static trigger it goes on.
  if (!triggerA && !triggerB && !dynamicA && !dynamicB) return false;
  // Comes last because it may test every collider of one against every collider of the other. One
  // ignored match drops the whole pair, even when a body has other children.
  if (!ignoredPairs_.empty()) {
    bool ignored = AnyCollider(a, [&](const ColliderState* x) {
      return AnyCollider(b, [&](const ColliderState* y) { return ignoredPairs_.count(MakeKey(x->serial, y->serial)) > 0; });
    });
    if (ignored) return false;
  }
  return true;
}

bool PairRules::LayersIgnored(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return (layerIgnore_[a] >> b) & 1u;
}

bool PairRules::SetLayersIgnored(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  bool before = LayersIgnored(a, b);
  if (ignore) {
    // Both rows are written so that argument order does not matter: layers 3 and 5 set bit 5 of
    // row 3 and bit 3 of row 5.
    layerIgnore_[a] |= 1u << b;
    layerIgnore_[b] |= 1u << a;
  } else {
    layerIgnore_[a] &= ~(1u << b);
    layerIgnore_[b] &= ~(1u << a);
  }
  return before != ignore;
}

bool PairRules::SetLayerTable(const uint32_t (&table)[32]) {
  if (std::memcmp(table, layerIgnore_, sizeof layerIgnore_) == 0) return false;
  // Rows are copied as given, and LayersIgnored reads only row a, so the caller must pass a
  // symmetric table.
  std::memcpy(layerIgnore_, table, sizeof layerIgnore_);
  return true;
}

bool PairRules::IsIgnored(const Collider& a, const Collider& b) const {
  return ignoredPairs_.count(MakeKey(a.serial(), b.serial())) > 0;
}

bool PairRules::SetIgnored(const Collider& a, const Collider& b, bool ignore) {
  PairKey key = MakeKey(a.serial(), b.serial());
  bool before = ignoredPairs_.count(key) > 0;
  if (ignore) ignoredPairs_.insert(key);
  else ignoredPairs_.erase(key);
  return before != ignore;
}

std::unique_ptr<btOverlapFilterCallback> PairRules::MakeBroadphaseFilter() const {
  return std::make_unique<BroadphaseFilter>(*this);
}

}  // namespace engine::physics_detail
