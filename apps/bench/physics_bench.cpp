// Physics query costs: ray casts and sphere overlaps against a level of static boxes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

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

}  // namespace
