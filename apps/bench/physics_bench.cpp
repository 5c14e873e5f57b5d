// Physics costs: ray casts and sphere overlaps against a level of static boxes, and the cost of
// adding and removing colliders as the world grows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace {

using engine::Runtime;
using engine::Vec3;

/// A 200 m x 200 m level: a ground slab and `boxes` static boxes of 1..4 m sides and 1..6 m height.
void BuildLevel(int boxes) {
  Runtime::Reset();
  auto& rt = Runtime::Get();
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-100, 100), side(1, 4), height(1, 6), yaw(0, 90);
  auto* ground = rt.CreateObject("Ground");
  ground->AddComponent<engine::BoxCollider>()->SetSize({200, 1, 200});
  ground->transform().SetPosition({0, -0.5f, 0});
  for (int i = 0; i < boxes; ++i) {
    auto* o = rt.CreateObject("Box");
    float h = height(rng);
    o->transform().SetPosition({pos(rng), h / 2, pos(rng)});
    o->transform().SetRotation(engine::Quat::Euler(0, yaw(rng), 0));
    o->AddComponent<engine::BoxCollider>()->SetSize({side(rng), h, side(rng)});
  }
  rt.Step(1.0f / 60);  // the world takes the colliders in
}

/// Wall time of one pass of `body`, in milliseconds, added to `total`.
template <class Body>
void Timed(double& total, Body&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The figure and its ratio to the goal (below 1 meets it), as plain numbers.
void Report(benchmark::State& state, double totalMs, double goalMs) {
  double ms = state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
  state.counters["ms_per_frame"] = ms;
  state.counters["goal_ms"] = goalMs;
  state.counters["ratio_to_goal"] = ms / goalMs;
}

struct RayCase {
  Vec3 origin, direction;
};

/// Rays like aim and sight rays: from 0.5..2 m above the ground, mostly level, 100 m long.
std::vector<RayCase> MakeRays(int n) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> pos(-100, 100), up(0.5f, 2), angle(0, 2 * engine::kPi), tilt(-0.1f, 0.1f);
  std::vector<RayCase> rays;
  for (int i = 0; i < n; ++i) {
    float a = angle(rng);
    rays.push_back({{pos(rng), up(rng), pos(rng)}, Vec3{std::sin(a), tilt(rng), std::cos(a)}.Normalized()});
  }
  return rays;
}

// 10,000 ray casts (100 m, every layer) in one frame against 1,000 static boxes. Goal: under 5 ms.
void BM_Raycast10kAgainst1000Boxes(benchmark::State& state) {
  BuildLevel(1000);
  auto rays = MakeRays(10000);
  long hits = 0;
  double total = 0;
  for (auto _ : state) {
    Timed(total, [&] {
      for (const auto& r : rays) {
        if (engine::Physics::Raycast(r.origin, r.direction, 100.0f, engine::LayerMask::All())) ++hits;
      }
    });
  }
  benchmark::DoNotOptimize(hits);
  Report(state, total, 5.0);
  state.counters["hit_share"] = static_cast<double>(hits) / (static_cast<double>(state.iterations()) * rays.size());
  Runtime::Reset();
}
BENCHMARK(BM_Raycast10kAgainst1000Boxes)->Name("physics/raycast_10k_1000_boxes")->Unit(benchmark::kMillisecond);

// 500 overlap-sphere queries of 5 m radius (a grenade's blast) in one frame against the same
// level. Goal: under 1 ms (a sixteenth of a 60 Hz frame).
void BM_OverlapSphere500(benchmark::State& state) {
  BuildLevel(1000);
  auto rays = MakeRays(500);
  long found = 0;
  double total = 0;
  for (auto _ : state) {
    Timed(total, [&] {
      for (const auto& r : rays) found += static_cast<long>(engine::Physics::OverlapSphere(r.origin, 5.0f).size());
    });
  }
  benchmark::DoNotOptimize(found);
  Report(state, total, 1.0);
  state.counters["colliders_per_query"] =
      static_cast<double>(found) / (static_cast<double>(state.iterations()) * rays.size());
  Runtime::Reset();
}
BENCHMARK(BM_OverlapSphere500)->Name("physics/overlap_sphere_500")->Unit(benchmark::kMillisecond);

// "physics/add_remove/N": a world of N colliders of every kind (static boxes, static triggers,
// kinematic bodies, dynamic bodies resting on the ground, character movers) spread over a
// 200 m x 200 m level; each pass adds 100 more of the same kinds, lets the world take them in
// (a short ray), and removes them again. The figure is the cost of one collider coming and going,
// in microseconds; flat from 100 to 10,000 means it does not grow with the world.
//
// "physics/add_remove_spread/N" is the same with the level grown with the count (100 colliders on
// 200 m x 200 m, 10,000 on 2 km x 2 km): the colliders stand as far apart at both sizes, so a new
// one overlaps as many others, and the figures differ only by the size of the world. In the first
// case a collider added among 10,000 overlaps about one other where among 100 it overlaps none,
// and the pairs that makes are work that grows with the crowding, not with the world.
struct AddRemoveFigures {
  std::map<int, double> packed, spread;
};
AddRemoveFigures& AddRemoveCost() {
  static AddRemoveFigures figures;
  return figures;
}

/// One collider of kind `i % 5` at a random place within `half` metres of the centre.
engine::SceneObject* AddCollider(int i, float half, std::mt19937& rng) {
  std::uniform_real_distribution<float> pos(-half, half);
  auto* o = Runtime::Get().CreateObject("Collider");
  o->transform().SetPosition({pos(rng), 0.5f + static_cast<float>(i % 3), pos(rng)});
  switch (i % 5) {
    case 0: o->AddComponent<engine::BoxCollider>(); break;
    case 1: o->AddComponent<engine::BoxCollider>()->SetIsTrigger(true); break;
    case 2:
      o->AddComponent<engine::BoxCollider>();
      o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
      break;
    case 3:
      o->transform().SetPosition({o->transform().position().x, 0.5f, o->transform().position().z});
      o->AddComponent<engine::SphereCollider>();
      o->AddComponent<engine::Rigidbody>();
      break;
    default: o->AddComponent<engine::CharacterController>(); break;
  }
  return o;
}

/// The add/remove passes over a world of `n` colliders on a level `side` metres across; returns
/// the cost of one collider coming and going, in microseconds.
double AddRemovePasses(benchmark::State& state, int n, float side) {
  constexpr int kBatch = 100;
  const float half = side / 2 - 5;
  Runtime::Reset();
  auto& rt = Runtime::Get();
  std::mt19937 rng(7);
  auto* ground = rt.CreateObject("Ground");
  ground->AddComponent<engine::BoxCollider>()->SetSize({side, 1, side});
  ground->transform().SetPosition({0, -0.5f, 0});
  for (int i = 0; i < n; ++i) AddCollider(i, half, rng);
  for (int i = 0; i < 60; ++i) rt.Step(1.0f / 60);  // taken in; the dynamic bodies come to rest
  auto takeIn = [] { engine::Physics::Raycast({0, 50, 0}, {0, 1, 0}, 0.1f); };
  std::vector<engine::SceneObject*> batch;
  double total = 0;
  for (auto _ : state) {
    Timed(total, [&] {
      batch.clear();
      for (int i = 0; i < kBatch; ++i) batch.push_back(AddCollider(i, half, rng));
      takeIn();
      for (auto* o : batch) rt.DestroyNow(o);
      takeIn();
    });
    state.PauseTiming();
    rt.Step(1.0f / 60);  // the destroyed objects' memory goes at the end of a frame
    state.ResumeTiming();
  }
  Runtime::Reset();
  const double perCollider = state.iterations() > 0 ? total * 1000.0 / (static_cast<double>(state.iterations()) * kBatch) : 0;
  state.counters["colliders"] = n;
  state.counters["us_per_add_and_remove"] = perCollider;
  return perCollider;
}

void ReportVs100(benchmark::State& state, std::map<int, double>& figures, int n, double perCollider) {
  figures[n] = perCollider;
  if (figures.count(100) && figures[100] > 0) state.counters["vs_100"] = perCollider / figures[100];
}

void BM_AddRemove(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ReportVs100(state, AddRemoveCost().packed, n, AddRemovePasses(state, n, 200));
}
BENCHMARK(BM_AddRemove)->Name("physics/add_remove")->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AddRemoveSpread(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float side = 200 * std::sqrt(static_cast<float>(n) / 100);
  ReportVs100(state, AddRemoveCost().spread, n, AddRemovePasses(state, n, side));
}
BENCHMARK(BM_AddRemoveSpread)->Name("physics/add_remove_spread")->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string AddRemoveLine(const std::map<int, double>& f, const char* what) {
  if (!f.count(100) || !f.count(10000) || f.at(100) <= 0) return "";
  char line[240];
  std::snprintf(line, sizeof line,
                "physics: adding and removing a collider costs %.1f us among 100 colliders, %.1f us among 10000%s; ratio = %.2f",
                f.at(100), f.at(10000), what, f.at(10000) / f.at(100));
  return line;
}

const korvath_bench::SummaryRegistrar kAddRemoveRatio([]() { return AddRemoveLine(AddRemoveCost().packed, ""); });
const korvath_bench::SummaryRegistrar kAddRemoveSpreadRatio(
    []() { return AddRemoveLine(AddRemoveCost().spread, " standing as far apart (a level 10 times as wide)"); });

}  // namespace
