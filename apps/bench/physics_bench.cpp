// Physics costs: ray casts and sphere overlaps against a level of static boxes, and the cost of
// adding and removing colliders as the world grows.
#include <benchmark/benchmark.h>

#include <chrono>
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
std::map<int, double>& AddRemoveCost() {
  static std::map<int, double> figures;
  return figures;
}

/// One collider of kind `i % 5` at a random place.
engine::SceneObject* AddCollider(int i, std::mt19937& rng) {
  std::uniform_real_distribution<float> pos(-95, 95);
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

void BM_AddRemove(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kBatch = 100;
  Runtime::Reset();
  auto& rt = Runtime::Get();
  std::mt19937 rng(7);
  auto* ground = rt.CreateObject("Ground");
  ground->AddComponent<engine::BoxCollider>()->SetSize({200, 1, 200});
  ground->transform().SetPosition({0, -0.5f, 0});
  for (int i = 0; i < n; ++i) AddCollider(i, rng);
  for (int i = 0; i < 60; ++i) rt.Step(1.0f / 60);  // taken in; the dynamic bodies come to rest
  auto takeIn = [] { engine::Physics::Raycast({0, 50, 0}, {0, 1, 0}, 0.1f); };
  std::vector<engine::SceneObject*> batch;
  double total = 0;
  for (auto _ : state) {
    Timed(total, [&] {
      batch.clear();
      for (int i = 0; i < kBatch; ++i) batch.push_back(AddCollider(i, rng));
      takeIn();
      for (auto* o : batch) rt.DestroyNow(o);
      takeIn();
    });
    state.PauseTiming();
    rt.Step(1.0f / 60);  // the destroyed objects' memory goes at the end of a frame
    state.ResumeTiming();
  }
  const double perCollider = state.iterations() > 0 ? total * 1000.0 / (static_cast<double>(state.iterations()) * kBatch) : 0;
  AddRemoveCost()[n] = perCollider;
  state.counters["colliders"] = n;
  state.counters["us_per_add_and_remove"] = perCollider;
  if (AddRemoveCost().count(100) && AddRemoveCost()[100] > 0) state.counters["vs_100"] = perCollider / AddRemoveCost()[100];
  Runtime::Reset();
}
BENCHMARK(BM_AddRemove)->Name("physics/add_remove")->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

const korvath_bench::SummaryRegistrar kAddRemoveRatio([]() -> std::string {
  const auto& f = AddRemoveCost();
  if (!f.count(100) || !f.count(10000) || f.at(100) <= 0) return "";
  char line[200];
  std::snprintf(line, sizeof line,
                "physics: adding and removing a collider costs %.1f us among 100 colliders, %.1f us among 10000; ratio = %.2f",
                f.at(100), f.at(10000), f.at(10000) / f.at(100));
  return line;
});

}  // namespace
