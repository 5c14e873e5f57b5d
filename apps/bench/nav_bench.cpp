// Navigation costs: baking a level's mesh, and agents planning every frame. Listed under
// `korvath bench physics`.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/platform/random.h"

namespace {

using engine::Vec3;

struct Level {
  std::vector<Vec3> vertices;
  std::vector<int> indices;

  void Box(Vec3 lo, Vec3 hi) {
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) vertices.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    static const int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
      indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
    }
  }
};

/// A 200 m x 200 m ground with 300 boxes of 1-6 m a side and 0.5-4 m high, the same every run.
Level MakeLevel() {
  Level level;
  level.Box({-100, -1, -100}, {100, 0, 100});
  engine::random::Seed(1234);
  for (int i = 0; i < 300; ++i) {
    const float x = engine::random::Range(-95.0f, 95.0f), z = engine::random::Range(-95.0f, 95.0f);
    const float w = engine::random::Range(1.0f, 6.0f), d = engine::random::Range(1.0f, 6.0f);
    const float h = engine::random::Range(0.5f, 4.0f);
    level.Box({x - w / 2, 0, z - d / 2}, {x + w / 2, h, z + d / 2});
  }
  return level;
}

engine::NavigationSystem& Nav() { return *engine::Runtime::Get().GetSystem<engine::NavigationSystem>(); }

/// Scene defaults: 0.3 m cells, 0.5 m agents, monotone regions. Goal: under 300 ms.
void BM_Bake200mLevel(benchmark::State& state) {
  engine::Runtime::Reset();
  engine::Runtime::Get().LoadSceneFromText(R"({"name": "bench", "navigation": {"bake": false}, "objects": []})");
  const Level level = MakeLevel();
  double total = 0;
  int polygons = 0;
  for (auto _ : state) {
    if (!Nav().Bake(level.vertices, level.indices, engine::NavMeshSettings{})) state.SkipWithError("bake failed");
    total += Nav().lastBake().milliseconds;
    polygons = Nav().lastBake().polygons;
  }
  const double ms = total / static_cast<double>(state.iterations());
  state.counters["bake_ms"] = ms;
  state.counters["goal_ms"] = 300;
  state.counters["goal_ratio"] = ms / 300.0;
  state.counters["polygons"] = polygons;
  engine::Runtime::Reset();
}
BENCHMARK(BM_Bake200mLevel)->Name("physics/navmesh_bake_200m_300_boxes")->Unit(benchmark::kMillisecond)->Iterations(5);

/// 100 agents on that level, each given a new far destination every frame (a full plan each).
/// `chase`: the destinations creep instead (3 m/s, back to the start every 200 frames), the common
/// case of enemies following the player. Time per frame for all 100, agents walking at 3.5 m/s.
void AgentsReplanning(benchmark::State& state, bool chase) {
  engine::Runtime::Reset();
  auto& rt = engine::Runtime::Get();
  rt.LoadSceneFromText(R"({"name": "bench", "navigation": {"bake": false}, "objects": []})");
  const Level level = MakeLevel();
  if (!Nav().Bake(level.vertices, level.indices, engine::NavMeshSettings{})) {
    state.SkipWithError("bake failed");
    return;
  }
  std::vector<engine::NavMeshAgent*> agents;
  std::vector<Vec3> targets;
  for (int i = 0; i < 100; ++i) {
    Vec3 start;
    Vec3 probe{engine::random::Range(-90.0f, 90.0f), 0, engine::random::Range(-90.0f, 90.0f)};
    if (!Nav().SamplePosition(probe, start)) continue;  // inside a box: skip this one
    auto* o = rt.CreateObject("Agent");
    o->transform().SetPosition(start);
    auto* a = o->AddComponent<engine::NavMeshAgent>();
    a->speed = 3.5f;
    agents.push_back(a);
    targets.push_back({engine::random::Range(-90.0f, 90.0f), 0, engine::random::Range(-90.0f, 90.0f)});
  }
  rt.Step(1.0f / 60);
  long frame = 0, planned = 0;
  for (auto _ : state) {
    ++frame;
    for (std::size_t i = 0; i < agents.size(); ++i) {
      Vec3 t = targets[i];
      if (chase) {
        t.x += 0.05f * static_cast<float>(frame % 200) * (i % 2 ? 1.0f : -1.0f);
      } else {
        t = {engine::random::Range(-90.0f, 90.0f), 0, engine::random::Range(-90.0f, 90.0f)};
      }
      planned += agents[i]->SetDestination(t) ? 1 : 0;
    }
    rt.Step(1.0f / 60);
  }
  state.counters["agents"] = static_cast<double>(agents.size());
  state.counters["planned_per_frame"] = static_cast<double>(planned) / static_cast<double>(state.iterations());
  engine::Runtime::Reset();
}
void BM_AgentsReplanFar(benchmark::State& state) { AgentsReplanning(state, false); }
void BM_AgentsChase(benchmark::State& state) { AgentsReplanning(state, true); }
BENCHMARK(BM_AgentsReplanFar)->Name("physics/nav_100_agents_replan_far")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentsChase)->Name("physics/nav_100_agents_chase")->Unit(benchmark::kMillisecond);

}  // namespace
