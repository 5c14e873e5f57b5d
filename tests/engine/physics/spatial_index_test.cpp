// The spatial index against a direct computation: colliders of every kind (static, kinematic,
// dynamic, trigger, character mover) come, move and go, and after each step every query kind
// (Raycast with and without triggers, RaycastAll, SphereCast, OverlapSphere) agrees with the
// answer computed from the shapes alone. And a long churn of colliders leaves every index empty.
#include <algorithm>
#include <functional>
#include <cmath>
#include <random>
#include <set>

#include "engine/physics/detail/census.h"
#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::Vec3;
namespace Physics = engine::Physics;

// BodyTrigger: a trigger on a kinematic body (as a flying bullet's), which Bullet's world does not hold.
enum class Kind { Static, Kinematic, Dynamic, Trigger, Mover, BodyTrigger };
const char* const kKindNames[] = {"static", "kinematic", "dynamic", "trigger", "mover", "bodytrigger"};

/// One collider as the reference sees it: an axis-aligned box, or an upright capsule (a mover).
struct Shape {
  engine::SceneObject* object = nullptr;
  Kind kind = Kind::Static;
  Vec3 centre, half;       // box: centre and half extents; capsule: centre, (radius, half height, -)
  bool present = true;

  bool trigger() const { return kind == Kind::Trigger || kind == Kind::BodyTrigger; }
  Vec3 Closest(Vec3 p) const {
    if (kind == Kind::Mover) {
      const float r = half.x, core = half.y - r;
      const Vec3 axis{centre.x, std::clamp(p.y, centre.y - core, centre.y + core), centre.z};
      const Vec3 off = p - axis;
      const float len = off.Length();
      return len <= r ? p : axis + off * (r / len);
    }
    return {std::clamp(p.x, centre.x - half.x, centre.x + half.x), std::clamp(p.y, centre.y - half.y, centre.y + half.y),
            std::clamp(p.z, centre.z - half.z, centre.z + half.z)};
  }
  float DistanceTo(Vec3 p) const { return engine::Distance(Closest(p), p); }
};

/// The first t in [0, length] at which a sphere of `radius` centred on o + d t touches the shape,
/// or a negative number: a march over the shape's grown box, refined by bisection. A sphere that
/// overlaps the shape at t = 0 finds nothing (the world's casts skip such colliders).
float SweepTo(const Shape& s, Vec3 o, Vec3 d, float length, float radius) {
  if (s.DistanceTo(o) <= radius) return -1;
  const Vec3 reach = (s.kind == Kind::Mover ? Vec3{s.half.x, s.half.y, s.half.x} : s.half) + Vec3{radius, radius, radius};
  float t0 = 0, t1 = length;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-9f) {
      if (std::fabs(o[i] - s.centre[i]) > reach[i]) return -1;
      continue;
    }
    float a = (s.centre[i] - reach[i] - o[i]) / d[i], b = (s.centre[i] + reach[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 > t1) return -1;
  constexpr float kStep = 0.01f;
  for (float t = t0; t <= t1 + kStep; t += kStep) {
    const float at = std::min(t, t1);
    if (s.DistanceTo(o + d * at) <= radius) {
      float lo = std::max(t0, at - kStep), hi = at;
      for (int k = 0; k < 30; ++k) {
        const float mid = (lo + hi) / 2;
        (s.DistanceTo(o + d * mid) <= radius ? hi : lo) = mid;
      }
      return hi;
    }
  }
  return -1;
}

class SpatialIndexTable : public physics_test::PhysicsTest {
 protected:
  std::mt19937 rng{2024};
  std::vector<Shape> shapes;
  // The body triggers have their own list and random numbers, so that the other shapes and the
  // queries are the same with them as without.
  std::mt19937 bodyTriggerRng{7};
  std::vector<Shape> bodyTriggers;

  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  float Uniform(Kind kind, float a, float b) {
    return std::uniform_real_distribution<float>(a, b)(kind == Kind::BodyTrigger ? bodyTriggerRng : rng);
  }

  void Add(Kind kind) { Add(kind, {Uniform(kind, -30, 30), Uniform(kind, 0.5f, 4), Uniform(kind, -30, 30)}, {}); }
  /// A collider at `centre`; a box of `size` (random when zero).
  void Add(Kind kind, Vec3 centre, Vec3 boxSize) {
    Shape s;
    s.kind = kind;
    std::vector<Shape>& list = kind == Kind::BodyTrigger ? bodyTriggers : shapes;
    s.centre = centre;
    auto* o = rt().CreateObject(std::string(kKindNames[static_cast<int>(kind)]) + std::to_string(list.size()));
    o->transform().SetPosition(s.centre);
    if (kind == Kind::Mover) {
      auto* cc = o->AddComponent<engine::CharacterController>();
      cc->radius = Uniform(0.3f, 0.8f);
      cc->height = cc->radius * 2 + Uniform(0.2f, 1.5f);
      cc->center = {};
      s.half = {cc->radius, cc->height / 2, 0};
    } else {
      const Vec3 size = boxSize.SqrLength() > 0 ? boxSize
                                                 : Vec3{Uniform(kind, 0.5f, 4), Uniform(kind, 0.5f, 3), Uniform(kind, 0.5f, 4)};
      auto* box = o->AddComponent<engine::BoxCollider>();
      box->SetSize(size);
      if (kind == Kind::Trigger || kind == Kind::BodyTrigger) box->SetIsTrigger(true);
      if (kind == Kind::Kinematic || kind == Kind::Dynamic || kind == Kind::BodyTrigger) {
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->SetIsKinematic(kind != Kind::Dynamic);
        if (kind == Kind::Dynamic) {  // held in place, so that the reference knows where it is
          rb->SetUseGravity(false);
          rb->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
        }
      }
      s.half = size * 0.5f;
    }
    s.object = o;
    list.push_back(s);
  }

  void Move(Shape& s) {
    s.centre = {Uniform(s.kind, -30, 30), Uniform(s.kind, 0.5f, 4), Uniform(s.kind, -30, 30)};
    s.object->transform().SetPosition(s.centre);
  }

  void Remove(Shape& s, bool destroy) {
    if (destroy) rt().DestroyNow(s.object);
    else s.object->SetActive(false);
    s.present = false;
  }

  /// Adds `n` of each kind (a body trigger with each round).
  template <std::size_t N>
  void Add(int n, const Kind (&kinds)[N]) {
    for (int i = 0; i < n; ++i) {
      for (Kind k : kinds) Add(k);
      Add(Kind::BodyTrigger);
    }
  }

  /// Calls fn on every `step`-th shape from `first`, of each list.
  void Each(std::size_t first, std::size_t step, const std::function<void(Shape&)>& fn) {
    for (std::size_t i = first; i < shapes.size(); i += step) fn(shapes[i]);
    for (std::size_t i = first; i < bodyTriggers.size(); i += step) fn(bodyTriggers[i]);
  }

  /// Every query kind from random places against the reference; returns a description of the first
  /// disagreement, or "" when all agree.
  std::string Check(int queries) {
    std::vector<Shape> every = shapes;
    every.insert(every.end(), bodyTriggers.begin(), bodyTriggers.end());
    for (int q = 0; q < queries; ++q) {
      const Vec3 o{Uniform(-35, 35), Uniform(0, 5), Uniform(-35, 35)};
      const float a = Uniform(0, 2 * engine::kPi);
      const Vec3 d = Vec3{std::sin(a), Uniform(-0.3f, 0.3f), std::cos(a)}.Normalized();
      // Every fourth ray is endless (the reference's 1 km leaves everything behind).
      const bool endless = q % 4 == 0;
      const float length = endless ? 1000 : 60;
      const float asked = endless ? engine::kInfinity : length;
      for (bool triggers : {false, true}) {
        // Nearest ray hit, and every hit.
        float best = length + 1;
        std::string bestName;
        std::vector<std::pair<float, std::string>> all;
        for (const Shape& s : every) {
          if (!s.present || (s.trigger() && !triggers)) continue;
          const float t = SweepTo(s, o, d, length, 0);
          if (t < 0) continue;
          all.emplace_back(t, s.object->name());
          if (t < best) {
            best = t;
            bestName = s.object->name();
          }
        }
        auto hit = Physics::Raycast(o, d, asked, engine::LayerMask::All(), triggers);
        if (best > length) {
          if (hit) return "ray " + std::to_string(q) + " hit " + hit->object->name() + "; the reference misses";
        } else if (!hit || std::fabs(hit->distance - best) > 2e-3f) {
          return "ray " + std::to_string(q) + ": expected " + bestName + " at " + std::to_string(best) + ", got " +
                 (hit ? hit->object->name() + " at " + std::to_string(hit->distance) : std::string("nothing"));
        }
        std::sort(all.begin(), all.end());
        auto hits = Physics::RaycastAll(o, d, asked, engine::LayerMask::All(), triggers);
        if (hits.size() != all.size()) {
          return "RaycastAll " + std::to_string(q) + ": " + std::to_string(hits.size()) + " hits, expected " +
                 std::to_string(all.size());
        }
        for (std::size_t i = 0; i < hits.size(); ++i) {
          if (std::fabs(hits[i].distance - all[i].first) > 2e-3f) return "RaycastAll " + std::to_string(q) + ": distance";
        }
      }
      // Sphere cast (solid colliders): the nearest, unless two are too close to tell apart at
      // Bullet's margins (its boxes have rounded edges), or the sphere starts within a margin of
      // the surface of something (whether it counts as overlapping at the start is then a matter
      // of those margins), or the nearest is only grazed: a sphere a few centimetres thinner would
      // pass it by, and Bullet's sweep, which stops within its margins, may find no touch at all.
      const float radius = Uniform(0.2f, 1);
      constexpr float kGraze = 0.05f;
      struct Sweep {
        float t;
        std::string name;
        bool grazed;
        bool operator<(const Sweep& o) const { return t < o.t; }
      };
      std::vector<Sweep> sweeps;
      bool grazesAtStart = false;
      for (const Shape& s : every) {
        if (!s.present || s.trigger()) continue;
        const float gap = s.DistanceTo(o) - radius;
        grazesAtStart |= std::fabs(gap) < 0.1f;
        const float t = SweepTo(s, o, d, length, radius);
        if (t >= 0) sweeps.push_back({t, s.object->name(), SweepTo(s, o, d, length, radius - kGraze) < 0});
      }
      std::sort(sweeps.begin(), sweeps.end());
      auto cast = Physics::SphereCast(o, radius, d, length);
      if (grazesAtStart || (!sweeps.empty() && sweeps[0].grazed)) {
      } else if (sweeps.empty()) {
        // A cast that only grazes a shape may still find it at Bullet's margins.
        if (cast && cast->distance < length - 0.1f) {
          const Shape* other = nullptr;
          for (const Shape& s : every) {
            if (s.object->name() == cast->object->name()) other = &s;
          }
          if (!other || other->DistanceTo(o + d * cast->distance) > radius + 0.05f) {
            return "sphere cast " + std::to_string(q) + " hit " + cast->object->name() + "; the reference misses";
          }
        }
      } else if (sweeps.size() < 2 || sweeps[1].t - sweeps[0].t > 0.2f) {
        if (!cast || cast->object->name() != sweeps[0].name || std::fabs(cast->distance - sweeps[0].t) > 0.1f) {
          return "sphere cast " + std::to_string(q) + ": expected " + sweeps[0].name + " at " +
                 std::to_string(sweeps[0].t) + ", got " +
                 (cast ? cast->object->name() + " at " + std::to_string(cast->distance) : std::string("nothing"));
        }
      }
      // Overlap: every collider within the radius, leaving out those at the very edge.
      const float overlapRadius = Uniform(0.5f, 6);
      std::set<std::string> expected, edge;
      for (const Shape& s : every) {
        if (!s.present || s.trigger()) continue;
        const float gap = s.DistanceTo(o) - overlapRadius;
        if (std::fabs(gap) < 2e-3f) edge.insert(s.object->name());
        else if (gap < 0) expected.insert(s.object->name());
      }
      std::set<std::string> found;
      for (const auto& c : Physics::OverlapSphere(o, overlapRadius)) {
        if (!edge.count(c->object().name())) found.insert(c->object().name());
      }
      if (found != expected) return "overlap " + std::to_string(q) + ": sets differ";
    }
    return "";
  }
};

TEST_F(SpatialIndexTable, EveryQueryAgreesWithTheShapesAsCollidersComeMoveAndGo) {
  Load(R"({"objects": []})");
  const Kind kinds[] = {Kind::Static, Kind::Kinematic, Kind::Dynamic, Kind::Trigger, Kind::Mover};
  struct Stage {
    const char* name;
    std::function<void()> apply;
  };
  const Stage stages[] = {
      {"a few of each kind", [&] { Add(4, kinds); }},
      {"many of each kind", [&] { Add(60, kinds); }},
      {"a third moved", [&] { Each(0, 3, [&](Shape& s) { Move(s); }); }},
      {"a quarter deactivated", [&] { Each(1, 4, [&](Shape& s) { Remove(s, false); }); }},
      {"colliders larger than the grids take in whole, and long ones across many cells",
       [&] {
         Add(Kind::Kinematic, {0, -3, 0}, {300, 1, 300});
         Add(Kind::Trigger, {5, 2, -5}, {1, 200, 1});
         Add(Kind::Static, {-10, 6, 10}, {250, 0.5f, 2});
         Add(Kind::Kinematic, {8, 1, 3}, {38, 1.5f, 0.5f});
         Add(Kind::Dynamic, {-6, 2, -12}, {0.5f, 1, 30});
         Add(Kind::Trigger, {12, 1, 12}, {20, 2, 2});
       }},
      {"a quarter destroyed", [&] { Each(2, 4, [&](Shape& s) { Remove(s, true); }); }},
      {"more added among the gaps", [&] { Add(20, kinds); }},
      {"the rest moved", [&] { Each(0, 1, [&](Shape& s) { if (s.present) Move(s); }); }},
  };
  for (const Stage& stage : stages) {
    stage.apply();
    Steps(1);  // moved transforms are taken in by the step
    EXPECT_EQ(Check(60), "") << stage.name;
  }
  EXPECT_EQ(PhysicsErrors(), 0u);
}

// 10,000 colliders over 1,000 frames: ten of mixed kinds come each frame (dynamic ones fall on a
// ground and touch it and each other, triggers overlap them) and each lives 40 frames. At the end
// every record, every index and every pair table is empty.
TEST_F(SpatialIndexTable, ChurnOfTenThousandCollidersLeavesEveryIndexEmpty) {
  Load(R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]}]})");
  std::vector<std::pair<int, engine::SceneObject*>> alive;  // frame of birth, object
  std::size_t most = 0, mostBodyTriggers = 0;
  for (int frame = 0; frame < 1000; ++frame) {
    for (int i = 0; i < 10; ++i) {
      auto* o = rt().CreateObject("C");
      o->transform().SetPosition({Uniform(-20, 20), Uniform(0.3f, 3), Uniform(-20, 20)});
      switch ((frame * 10 + i) % 5) {
        case 0: o->AddComponent<engine::BoxCollider>(); break;
        case 1:  // every other one moves with a kinematic body, as a flying bullet's does
          o->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
          if (frame % 2) o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
          break;
        case 2:
          o->AddComponent<engine::BoxCollider>();
          o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
          break;
        case 3:
          o->AddComponent<engine::SphereCollider>();
          o->AddComponent<engine::Rigidbody>();
          break;
        default: o->AddComponent<engine::CharacterController>(); break;
      }
      alive.emplace_back(frame, o);
    }
    while (!alive.empty() && alive.front().first <= frame - 40) {
      rt().Destroy(alive.front().second);
      alive.erase(alive.begin());
    }
    rt().Step(1.0f / 60);
    const auto census = engine::physics_detail::TakeCensus();
    most = std::max(most, census.touchingPairs + census.triggerPairs);
    mostBodyTriggers = std::max(mostBodyTriggers, census.bodyTriggers);
  }
  EXPECT_GT(mostBodyTriggers, 0u) << "triggers moving with bodies came and went";
  EXPECT_GT(most, 0u) << "the churn made contacts and overlaps, so the pair tables were used";
  for (auto& [born, o] : alive) rt().Destroy(o);
  rt().Destroy(Find("Ground"));
  rt().Step(1.0f / 60);
  rt().Step(1.0f / 60);
  const auto census = engine::physics_detail::TakeCensus();
  EXPECT_GT(most, 0u);
  EXPECT_EQ(census.colliders, 0u);
  EXPECT_EQ(census.bodies, 0u);
  EXPECT_EQ(census.toPlace, 0u);
  EXPECT_EQ(census.staticIndexed, 0u);
  EXPECT_EQ(census.moversIndexed, 0u);
  EXPECT_EQ(census.broadphaseProxies, 0u);
  EXPECT_EQ(census.broadphaseCells, 0u);
  EXPECT_EQ(census.bulletObjects, 0);
  EXPECT_EQ(census.bulletMovingBodies, 0);
  EXPECT_EQ(census.bulletPairs, 0);
  EXPECT_EQ(census.proxiesWithPairs, 0u);
  EXPECT_EQ(census.bodyTriggers, 0u);
  EXPECT_EQ(census.triggerPairs, 0u);
  EXPECT_EQ(census.touchingPairs, 0u);
  EXPECT_EQ(PhysicsErrors(), 0u);
}

}  // namespace
