// Zombie costs. "zombies/chase/N": N plain zombies of the scenario, awake and chasing the player
// over a baked navigation mesh (pose draws, clip cross-fades, footsteps, agents steering), from a
// ring between 8 and 37 metres. Every case measures the same 600 frames (10 s of game time) after
// one second of warm-up, so that each size is timed at the same stage of the chase. Figures: the cost of a whole frame, the cost per zombie per frame
// and, on every case, its ratio to the per-zombie cost with 50 ("vs_50"). When both ran, a last
// line gives the per-zombie cost at 400 over that at 50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "engine/core/runtime.h"
#include "engine/platform/random.h"
#include "game/zombie/zombie_logic.h"

namespace {

using engine::Runtime;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpacing = 1.6f;
constexpr float kInner = 8.0f;
constexpr float kOuter = 37.0f;

std::map<int, double>& PerZombie() {
  static std::map<int, double> figures;
  return figures;
}

std::vector<Vec3> Places(int n) {
  std::vector<Vec3> out;
  const int cells = static_cast<int>(kOuter / kSpacing) + 1;
  for (int i = -cells; i <= cells; ++i)
    for (int j = -cells; j <= cells; ++j) {
      const Vec3 p{i * kSpacing, 0, j * kSpacing};
      if (p.Length() >= kInner && p.Length() <= kOuter) out.push_back(p);
    }
  std::stable_sort(out.begin(), out.end(), [](Vec3 a, Vec3 b) { return a.SqrLength() < b.SqrLength(); });
  if (static_cast<int>(out.size()) > n) out.resize(static_cast<std::size_t>(n));
  return out;
}

const char* const kClips =
    R"([{"name": "Walk", "length": 1.2, "wrap": "loop", "curves": [{"path": "LegL", "property": "localEulerAngles.x", "keys": [[0, 20], [0.6, -20], [1.2, 20]]}]},
        {"name": "Run", "length": 0.6, "wrap": "loop", "curves": [{"path": "LegL", "property": "localEulerAngles.x", "keys": [[0, 40], [0.3, -40], [0.6, 40]]}]},
        {"name": "Attack", "length": 1.1, "wrap": "loop", "curves": [{"path": "ArmR", "property": "localEulerAngles.x", "keys": [[0, -150], [0.5, -30], [1.1, -150]]}]},
        {"name": "Kick", "length": 1, "wrap": "loop"}, {"name": "Idle2", "length": 2, "wrap": "loop"}])";

std::string Scene(const std::vector<Vec3>& places) {
  std::string s = R"({"name": "zombies_bench", "navigation": {"walkableLayers": ["Ground"], "cellSize": 0.5},
    "objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [120, 1, 120]}]},
      {"name": "Main Camera", "components": [{"type": "PlayerControl"}]},
      {"name": "SFX", "components": [{"type": "AudioSource", "playOnAwake": false}]},
      {"name": "Player", "tag": "Player"})";
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Vec3 p = places[i];
    s += R"(, {"name": "Zombie)" + std::to_string(i) + R"(", "position": [)" + std::to_string(p.x) + ", 0, " +
         std::to_string(p.z) + R"(], "components": [
        {"type": "NavMeshAgent", "radius": 0.35, "height": 1.8, "stoppingDistance": 1.3},
        {"type": "ClipPlayer", "clip": "Idle2", "clips": )" + kClips + R"(},
        {"type": "AudioSource", "playOnAwake": false},
        {"type": "ZombieLogic", "free": true, "RandomMoves": true, "ZombieFoot": "Footstep"}],
      "children": [{"name": "LegL"}, {"name": "ArmR"}]})";
  }
  return s + "]}";
}

void BM_Zombies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime::Reset();
  engine::random::Seed(1);
  auto& rt = Runtime::Get();
  rt.LoadSceneFromText(Scene(Places(n)), "zombies_bench");
  for (int i = 0; i < 60; ++i) rt.Step(kFrame);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) rt.Step(kFrame);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int chasing = 0;
  for (auto* z : rt.FindObjectsOfType<Korvath::ZombieLogic>()) chasing += z->free && !z->Dead;
  const double frameUs = state.iterations() > 0 ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0;
  const double perZombieUs = frameUs / n;
  PerZombie()[n] = perZombieUs;
  state.counters["zombies"] = n;
  state.counters["chasing"] = chasing;
  state.counters["frame_us"] = frameUs;
  state.counters["per_zombie_us"] = perZombieUs;
  if (PerZombie().count(50) && PerZombie()[50] > 0) state.counters["vs_50"] = perZombieUs / PerZombie()[50];
  Runtime::Reset();
}

const korvath_bench::SummaryRegistrar kRatio([]() -> std::string {
  const auto& f = PerZombie();
  if (!f.count(50) || !f.count(400) || f.at(50) <= 0) return "";
  char line[160];
  std::snprintf(line, sizeof line, "zombies: per-zombie cost %.1f us at 50, %.1f us at 400; ratio 400/50 = %.2f (goal <= 1.3)",
                f.at(50), f.at(400), f.at(400) / f.at(50));
  return line;
});

}  // namespace

BENCHMARK(BM_Zombies)->Name("zombies/chase")->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Iterations(600)->Unit(benchmark::kMicrosecond)->UseRealTime();
