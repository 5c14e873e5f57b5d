// The grid broadphase against a direct computation: boxes of every size (small ones, ones that
// cross many cells, ones too large for the grid) come, move a little, move across cells, jump
// and go, and after each stage the pair cache holds exactly the pairs whose walked boxes overlap,
// and box tests and ray tests (short, long, through empty cells, with a swept box) report exactly
// the boxes they meet, once each. The same calls on a second grid, whose objects lie elsewhere in
// memory, give the same pairs and visits in the same order.
#include "engine/physics/detail/grid_broadphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/detail/box_tests.h"
#include "engine/physics/detail/bullet_world.h"

namespace {

using engine::physics_detail::BoxesOverlap;
using engine::physics_detail::GridBroadphase;
using engine::physics_detail::IndexedPairCache;

/// A grid with its pair cache and the objects it holds, driven by one stream of random numbers.
struct Grid {
  IndexedPairCache pairs;
  GridBroadphase broadphase{pairs};
  std::deque<btCollisionObject> objects;  // the proxies' client objects (the pair cache needs them)
  std::vector<btBroadphaseProxy*> proxies;  // null: removed
  std::mt19937 rng{11};

  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  btVector3 Point(float half) { return {Uniform(-half, half), Uniform(0, 6), Uniform(-half, half)}; }

  void Add(const btVector3& lo, const btVector3& hi) {
    btCollisionObject& o = objects.emplace_back();
    proxies.push_back(broadphase.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, &o, -1, -1, nullptr));
  }
  void AddSmall(int n, float half) {
    for (int i = 0; i < n; ++i) {
      const btVector3 c = Point(half), e(Uniform(0.2f, 2), Uniform(0.2f, 2), Uniform(0.2f, 2));
      Add(c - e, c + e);
    }
  }
  /// Moves every `every`-th live proxy by `by` (its box keeps its size).
  void Move(int every, const std::function<btVector3()>& by) {
    for (std::size_t i = 0; i < proxies.size(); i += static_cast<std::size_t>(every)) {
      if (!proxies[i]) continue;
      const btVector3 d = by();
      broadphase.setAabb(proxies[i], proxies[i]->m_aabbMin + d, proxies[i]->m_aabbMax + d, nullptr);
    }
  }
  void Remove(int every, int first) {
    for (std::size_t i = static_cast<std::size_t>(first); i < proxies.size(); i += static_cast<std::size_t>(every)) {
      if (!proxies[i]) continue;
      broadphase.destroyProxy(proxies[i], nullptr);
      proxies[i] = nullptr;
    }
  }
};

std::pair<int, int> Ids(const btBroadphasePair& p) {
  return std::minmax(p.m_pProxy0->getUid(), p.m_pProxy1->getUid());
}

/// The proxies a box test reports, by id, in the order reported.
struct Visits : btBroadphaseRayCallback {
  std::vector<int> ids;
  bool process(const btBroadphaseProxy* proxy) override {
    ids.push_back(proxy->getUid());
    return true;
  }
};

struct Ray {
  btVector3 from, to, castLo, castHi;
};

std::vector<int> RayVisits(Grid& g, const Ray& r) {
  Visits v;
  btVector3 dir = r.to - r.from;
  const btScalar length = dir.length();
  dir = length > 0 ? dir / length : btVector3(0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    v.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    v.m_signs[i] = v.m_rayDirectionInverse[i] < 0;
  }
  v.m_lambda_max = dir.dot(r.to - r.from);
  g.broadphase.rayTest(r.from, r.to, v, r.castLo, r.castHi);
  return v.ids;
}

/// Empty when the grid agrees with the direct computation, else what differs.
std::string Check(Grid& g, const std::vector<Ray>& rays) {
  std::vector<std::pair<int, btBroadphaseProxy*>> live;
  for (btBroadphaseProxy* p : g.proxies) {
    if (p) live.emplace_back(p->getUid(), p);
  }
  auto walked = [](const btBroadphaseProxy* p) {
    std::pair<btVector3, btVector3> box;
    GridBroadphase::WalkedBox(p, box.first, box.second);
    return box;
  };
  // Every walked box holds the object's own box.
  for (auto& [id, p] : live) {
    auto [lo, hi] = walked(p);
    for (int i = 0; i < 3; ++i) {
      if (lo[i] > p->m_aabbMin[i] || hi[i] < p->m_aabbMax[i]) return "proxy " + std::to_string(id) + " outside its walked box";
    }
  }
  // The pairs.
  std::set<std::pair<int, int>> expected, found;
  for (std::size_t a = 0; a < live.size(); ++a) {
    for (std::size_t b = a + 1; b < live.size(); ++b) {
      auto [aLo, aHi] = walked(live[a].second);
      auto [bLo, bHi] = walked(live[b].second);
      if (BoxesOverlap(aLo, aHi, bLo, bHi)) expected.insert(std::minmax(live[a].first, live[b].first));
    }
  }
  const btBroadphasePairArray& array = g.pairs.getOverlappingPairArray();
  for (int i = 0; i < array.size(); ++i) {
    if (!found.insert(Ids(array[i])).second) return "a pair held twice";
  }
  if (found != expected) {
    return "pairs: " + std::to_string(found.size()) + " held, " + std::to_string(expected.size()) + " overlap";
  }
  if (g.broadphase.size() != live.size()) return "proxy count";
  // Box tests.
  for (int q = 0; q < 40; ++q) {
    const btVector3 c = g.Point(120), e(g.Uniform(0.1f, 12), g.Uniform(0.1f, 4), g.Uniform(0.1f, 12));
    Visits v;
    g.broadphase.aabbTest(c - e, c + e, v);
    std::multiset<int> got(v.ids.begin(), v.ids.end());
    std::multiset<int> want;
    for (auto& [id, p] : live) {
      auto [lo, hi] = walked(p);
      if (BoxesOverlap(c - e, c + e, lo, hi)) want.insert(id);
    }
    if (got != want) return "box test " + std::to_string(q);
  }
  // Ray tests: the boxes Bullet's own test says the ray meets. Besides the given rays, short ones
  // (a few cells) at objects from a few metres away, some sweeping a box.
  std::vector<Ray> all = rays;
  for (int i = 0; i < 12 && !live.empty(); ++i) {
    const btBroadphaseProxy* target = live[static_cast<std::size_t>(g.Uniform(0, 0.999f) * live.size())].second;
    const btVector3 at = (target->m_aabbMin + target->m_aabbMax) / 2;
    const btVector3 from = at + btVector3(g.Uniform(-4, 4), g.Uniform(-1, 1), g.Uniform(-4, 4));
    const btVector3 cast = i % 2 ? btVector3(0.3f, 0.8f, 0.3f) : btVector3(0, 0, 0);
    all.push_back({from, at, -cast, cast});
  }
  for (std::size_t r = 0; r < all.size(); ++r) {
    const Ray& ray = all[r];
    const std::vector<int> ids = RayVisits(g, ray);
    std::multiset<int> got(ids.begin(), ids.end());
    std::multiset<int> want;
    btVector3 dir = ray.to - ray.from;
    dir = dir.length() > 0 ? dir.normalized() : btVector3(0, 0, 0);
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
      inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      signs[i] = inverse[i] < 0;
    }
    for (auto& [id, p] : live) {
      auto [lo, hi] = walked(p);
      const btVector3 bounds[2] = {lo - ray.castHi, hi - ray.castLo};
      btScalar tmin = 1;
      if (btRayAabb2(ray.from, inverse, signs, bounds, tmin, 0, dir.dot(ray.to - ray.from))) want.insert(id);
    }
    if (got != want) {
      return "ray " + std::to_string(r) + ": " + std::to_string(got.size()) + " reported, " +
             std::to_string(want.size()) + " met";
    }
  }
  return "";
}

const std::vector<Ray>& Rays() {
  const btVector3 zero(0, 0, 0), cast(0.4f, 0.9f, 0.4f);
  static const std::vector<Ray> rays = {
      {{0, 2, 0}, {3, 2, 1}, zero, zero},                 // short, within a few cells
      {{-150, 1, -150}, {150, 3, 150}, zero, zero},      // across the whole level
      {{-2000, 2, 5}, {2000, 2.5f, -5}, zero, zero},     // far longer than the level
      {{500, 2, 500}, {800, 2, 800}, zero, zero},        // through empty cells only
      {{0, 300, -100}, {0, 300, 100}, zero, zero},       // above everything but the tall boxes
      {{10, 10, 10}, {10, -10, 10}, zero, zero},         // straight down
      {{-20, 1, 0}, {20, 1, 0}, -cast, cast},            // a swept capsule's box
      {{5, 1, 5}, {5, 1, 5}, -cast, cast},               // a sweep that does not move
      {{-100, 3, 40}, {100, 0.5f, 40}, -cast * 3, cast * 3},
  };
  return rays;
}

/// The stages every grid goes through; `check` runs after each.
void RunStages(Grid& g, const std::function<void(const char*)>& check) {
  struct Stage {
    const char* name;
    std::function<void()> apply;
  };
  const Stage stages[] = {
      {"small boxes", [&] { g.AddSmall(400, 100); }},
      {"a ground slab and a tall tower, too large for the grid",
       [&] {
         g.Add({-200, -1, -200}, {200, 0, 200});
         g.Add({30, 0, 30}, {34, 400, 34});
       }},
      {"walls across many cells, below the big-box threshold",
       [&] {
         for (int i = 0; i < 6; ++i) {
           const btVector3 c = g.Point(90);
           g.Add(c - btVector3(13, 1, 0.3f), c + btVector3(13, 1, 0.3f));
         }
       }},
      {"small moves within the walked boxes and just past them",
       [&] { g.Move(1, [&] { return btVector3(g.Uniform(-0.08f, 0.08f), 0, g.Uniform(-0.08f, 0.08f)); }); }},
      {"moves across cells", [&] { g.Move(3, [&] { return btVector3(g.Uniform(-9, 9), 0, g.Uniform(-9, 9)); }); }},
      {"jumps far away and back into the level",
       [&] {
         g.Move(7, [&] { return btVector3(g.Uniform(300, 400), 0, 0); });
         g.Move(14, [&] { return btVector3(g.Uniform(-400, -300), 0, g.Uniform(-50, 50)); });
       }},
      {"a third removed", [&] { g.Remove(3, 1); }},
      {"more added among the gaps", [&] { g.AddSmall(150, 110); }},
  };
  for (const Stage& stage : stages) {
    stage.apply();
    check(stage.name);
  }
  // The big boxes moved (a ground slab dropped, the tower shifted over cells of others).
  for (btBroadphaseProxy* p : g.proxies) {
    if (p && (p->m_aabbMax - p->m_aabbMin).length() > 300) {
      g.broadphase.setAabb(p, p->m_aabbMin + btVector3(5, -0.5f, 0), p->m_aabbMax + btVector3(5, -0.5f, 0), nullptr);
    }
  }
  check("the big boxes moved across the level");
}

TEST(GridBroadphase, PairsAndWalksAgreeWithTheBoxesAsTheyComeMoveAndGo) {
  Grid g;
  RunStages(g, [&](const char* stage) { EXPECT_EQ(Check(g, Rays()), "") << stage; });
  EXPECT_GT(g.broadphase.bigCount(), 0u) << "the slab and the tower are in the big list";
  g.Remove(1, 0);
  EXPECT_EQ(g.broadphase.size(), 0u);
  EXPECT_EQ(g.broadphase.cellCount(), 0u);
  EXPECT_EQ(g.broadphase.bigCount(), 0u);
  EXPECT_EQ(g.pairs.getNumOverlappingPairs(), 0);
  EXPECT_EQ(g.pairs.proxiesWithPairs(), 0u);
  btVector3 lo, hi;
  g.broadphase.getBroadphaseAabb(lo, hi);
  EXPECT_EQ(lo, btVector3(0, 0, 0));
  EXPECT_EQ(hi, btVector3(0, 0, 0));
}

/// Leaves the heap full of holes of many sizes, freed in a shuffled order, so that what is
/// allocated next lands at addresses in no particular order.
void ScatterHeap() {
  std::vector<void*> chunks;
  for (int i = 0; i < 4000; ++i) chunks.push_back(std::malloc(static_cast<std::size_t>(16 * (2 + i % 70))));
  std::shuffle(chunks.begin(), chunks.end(), std::mt19937(5));
  for (void* c : chunks) std::free(c);
}

// The order pairs are made in and objects are visited in follows the calls alone.
TEST(GridBroadphase, OrderOfPairsAndVisitsDoesNotDependOnAddresses) {
  Grid a;
  ScatterHeap();
  Grid b;
  std::vector<std::string> trace[2];
  auto record = [](Grid& g, std::vector<std::string>& out) {
    std::string pairs;
    const btBroadphasePairArray& array = g.pairs.getOverlappingPairArray();
    for (int i = 0; i < array.size(); ++i) {
      auto [x, y] = Ids(array[i]);
      pairs += std::to_string(x) + "-" + std::to_string(y) + " ";
    }
    out.push_back(pairs);
    for (const Ray& r : Rays()) {
      std::string visits;
      for (int id : RayVisits(g, r)) visits += std::to_string(id) + " ";
      out.push_back(visits);
    }
    Visits v;
    g.broadphase.aabbTest({-60, 0, -60}, {60, 3, 60}, v);
    std::string box;
    for (int id : v.ids) box += std::to_string(id) + " ";
    out.push_back(box);
  };
  RunStages(a, [&](const char*) { record(a, trace[0]); });
  RunStages(b, [&](const char*) { record(b, trace[1]); });
  ASSERT_EQ(trace[0].size(), trace[1].size());
  for (std::size_t i = 0; i < trace[0].size(); ++i) EXPECT_EQ(trace[0][i], trace[1][i]) << "record " << i;
}

}  // namespace
