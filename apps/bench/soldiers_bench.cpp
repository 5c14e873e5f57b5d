// Soldier costs. "soldiers/frame/N": N soldiers of the library template, all hearing and seeing the
// player and shooting at it (the player cannot be hurt, so they never stop), with the radar
// drawing a dot for each. Figures: the cost of a whole frame, the cost per soldier per frame, and
// on every case the ratio of its per-soldier cost to that with 50 soldiers ("vs_50"): flat means
// the total grows linearly with the number of soldiers. When both ran, a last line gives the
// per-soldier cost at 800 over that at 50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "apps/bench/play_load.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/radar.h"
#include "game/player/player_behaviour.h"

namespace {

using engine::Runtime;
using engine::Vec3;

using korvath_bench::kFrame;
constexpr float kSpacing = 2.2f;  // metres between neighbouring soldiers
constexpr float kInner = 8.0f;    // metres: the nearest ring around the player
constexpr float kOuter = 37.0f;   // metres: inside the soldiers' shootRadius of 40

// Per-soldier cost of each case, microseconds, for the ratios.
std::map<int, double>& PerSoldier() {
  static std::map<int, double> figures;
  return figures;
}

const char* const kScene = R"({"name": "soldiers_bench",
  "physics": {"ignoreLayerCollisions": [["Bullet", "Bullet"]]},
  "objects": [
    {"name": "Ground", "tag": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [120, 1, 120]}]},
    {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Player", "id": "player", "tag": "Player", "layer": "Player",
     "components": [{"type": "CharacterController", "height": 1.8, "radius": 0.35, "center": [0, 0.9, 0]},
                    {"type": "PlayerBehaviour", "enabled": false, "armor": 1}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Radar", "components": [{"type": "RectTransform", "sizeDelta": [180, 180]},
                                      {"type": "Radar", "playerPos": "#player", "mapScale": 0.6}]}]}]})";

/// Grid points of the ring between kInner and kOuter, nearest first: N soldiers fill it from the
/// inside at the same density whatever N is.
std::vector<Vec3> Places(int n) {
  std::vector<Vec3> out;
  const int cells = static_cast<int>(kOuter / kSpacing) + 1;
  for (int i = -cells; i <= cells; ++i) {
    for (int j = -cells; j <= cells; ++j) {
      const Vec3 p{i * kSpacing, 0, j * kSpacing};
      const float r = p.Length();
      if (r >= kInner && r <= kOuter) out.push_back(p);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](Vec3 a, Vec3 b) { return a.SqrLength() < b.SqrLength(); });
  if (static_cast<int>(out.size()) > n) out.resize(static_cast<std::size_t>(n));
  return out;
}

void BM_Soldiers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const korvath_bench::ScratchDataDirectory dataDirectory("korvath-bench-soldiers");
  Runtime::Reset();
  Korvath::Radar::RemoveRadarObject(nullptr);
  engine::random::Seed(1);
  auto& rt = Runtime::Get();
  rt.LoadSceneFromText(kScene, "soldiers_bench");
  const engine::Template soldier = engine::FindLibraryTemplate("Soldier");
  const std::vector<Vec3> places = Places(n);
  if (!soldier || static_cast<int>(places.size()) < n) {
    state.SkipWithError("no soldier template, or not enough room");
    return;
  }
  for (const Vec3& p : places) {
    // Facing the player at the centre.
    const float yaw = std::atan2(-p.x, -p.z) * engine::kRad2Deg;
    rt.Instantiate(soldier, p, engine::Quat::Euler(0, yaw, 0));
  }
  auto* player = rt.FindWithTag("Player")->GetComponent<Korvath::PlayerBehaviour>();
  player->noise = 100;  // heard by all, so each one casts its sight ray every frame
  for (int i = 0; i < 120; ++i) rt.Step(kFrame);

  int attacking = 0;
  for (auto* s : rt.FindObjectsOfType<Korvath::EnemyBehaviour>()) attacking += s->state == Korvath::EnemyState::Attack;

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) rt.Step(kFrame);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const double frameUs = state.iterations() > 0 ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0;
  const double perSoldierUs = frameUs / n;
  PerSoldier()[n] = perSoldierUs;
  state.counters["soldiers"] = n;
  state.counters["attacking"] = attacking;
  state.counters["bullets"] = static_cast<double>(rt.FindAllWithTag("EnemyBullet").size());
  state.counters["frame_us"] = frameUs;
  state.counters["per_soldier_us"] = perSoldierUs;
  if (PerSoldier().count(50) && PerSoldier()[50] > 0) {
    // At 800 this is the figure asked for: per-soldier cost at 800 over that at 50.
    state.counters["vs_50"] = perSoldierUs / PerSoldier()[50];
  }
  Runtime::Reset();
  Korvath::Radar::RemoveRadarObject(nullptr);
}

const korvath_bench::SummaryRegistrar kRatio([]() -> std::string {
  const auto& f = PerSoldier();
  if (!f.count(50) || !f.count(800) || f.at(50) <= 0) return "";
  char line[160];
  std::snprintf(line, sizeof line, "soldiers: per-soldier cost %.1f us at 50, %.1f us at 800; ratio 800/50 = %.2f",
                f.at(50), f.at(800), f.at(800) / f.at(50));
  return line;
});

}  // namespace

BENCHMARK(BM_Soldiers)
    ->Name("soldiers/frame")
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
