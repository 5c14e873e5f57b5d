// Soldier costs. Every soldier is of the library template and hears, sees and shoots at its target
// (a player that cannot be hurt, so they never stop), with the radar drawing a dot for each.
//
// "soldiers/frame/N": N soldiers in squads of 50, each squad in a ring around a target of its own,
// the squads side by side. Every soldier then stands as near its target, sees along as short a
// ray and fires bullets as far as in the 50 case, so the cost per soldier is flat exactly when the
// engine's cost grows linearly with the number of soldiers.
// "soldiers/crowd/N": N soldiers around the one player, filling the ring from the inside: the
// crowd grows outwards, so at 800 the sight rays and the bullets' flights are about twice as long
// and the bullets cross the soldiers in front; it shows what a deep crowd costs.
//
// Soldiers fire together every shootFrequency, so the frames are run in whole firing cycles.
// Figures: the cost of a whole frame, the cost per soldier per frame, the bullets in flight on the
// average frame, and the ratio of the per-soldier cost to that with 50 soldiers ("vs_50"). When both
// ran, last lines give the per-soldier cost at 800 over that at 50.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "apps/bench/play_load.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/enemy_weapon.h"
#include "game/enemies/radar.h"
#include "game/player/player_behaviour.h"

namespace {

using engine::Runtime;
using engine::Vec3;

using korvath_bench::kFrame;
constexpr float kSpacing = 2.2f;      // metres between neighbouring soldiers
constexpr float kInner = 8.0f;        // metres: the nearest ring around a target
constexpr float kOuter = 37.0f;       // metres: inside the soldiers' shootRadius of 40
constexpr int kSquad = 50;            // soldiers around each target of "soldiers/frame"
constexpr float kSquadSpacing = 34;   // metres between targets: a squad's ring ends 12 m out

enum class Layout { Squads, Crowd };

// Per-soldier cost of each case, microseconds, for the ratios.
std::map<int, double>& PerSoldier(Layout layout) {
  static std::map<int, double> figures[2];
  return figures[static_cast<int>(layout)];
}

// The player, and the targets of the other squads: the same body on the same layer and tag, so
// that the soldiers' sight rays and bullets stop on them as on the player.
const char* const kTarget = R"({"name": "Target", "tag": "Player", "layer": "Player", "position": [%g, 0, %g],
     "components": [{"type": "CharacterController", "height": 1.8, "radius": 0.35, "center": [0, 0.9, 0]}]})";

std::string SceneText(const std::vector<Vec3>& targets) {
  std::string extra;
  for (std::size_t i = 1; i < targets.size(); ++i) {
    char line[400];
    std::snprintf(line, sizeof line, kTarget, static_cast<double>(targets[i].x), static_cast<double>(targets[i].z));
    extra += ",\n    ";
    extra += line;
  }
  return R"({"name": "soldiers_bench",
  "physics": {"ignoreLayerCollisions": [["Bullet", "Bullet"]]},
  "objects": [
    {"name": "Ground", "tag": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
    {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Player", "id": "player", "tag": "Player", "layer": "Player",
     "components": [{"type": "CharacterController", "height": 1.8, "radius": 0.35, "center": [0, 0.9, 0]},
                    {"type": "PlayerBehaviour", "enabled": false, "armor": 1}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Radar", "components": [{"type": "RectTransform", "sizeDelta": [180, 180]},
                                      {"type": "Radar", "playerPos": "#player", "mapScale": 0.6}]}]})" +
         extra + "]}";
}

/// Grid points of the ring between kInner and kOuter around the origin, nearest first: N soldiers
/// fill it from the inside at the same density whatever N is.
std::vector<Vec3> Ring(int n) {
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

/// The targets' places: one for the crowd; for squads a square of them, the player's at the origin.
std::vector<Vec3> Targets(Layout layout, int n) {
  if (layout == Layout::Crowd) return {Vec3{}};
  const int squads = (n + kSquad - 1) / kSquad;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(squads))));
  std::vector<Vec3> out;
  for (int i = 0; i < squads; ++i) {
    out.push_back(Vec3{(i % side) * kSquadSpacing, 0, (i / side) * kSquadSpacing});
  }
  return out;
}

void RunSoldiers(benchmark::State& state, Layout layout) {
  const int n = static_cast<int>(state.range(0));
  const korvath_bench::ScratchDataDirectory dataDirectory("korvath-bench-soldiers");
  Runtime::Reset();
  Korvath::Radar::RemoveRadarObject(nullptr);
  engine::random::Seed(1);
  auto& rt = Runtime::Get();
  const std::vector<Vec3> targetPlaces = Targets(layout, n);
  rt.LoadSceneFromText(SceneText(targetPlaces), "soldiers_bench");
  const engine::Template soldier = engine::FindLibraryTemplate("Soldier");
  const int perTarget = layout == Layout::Crowd ? n : kSquad;
  const std::vector<Vec3> ring = Ring(perTarget);
  if (!soldier || static_cast<int>(ring.size()) < perTarget) {
    state.SkipWithError("no soldier template, or not enough room");
    return;
  }
  auto* player = rt.FindWithTag("Player")->GetComponent<Korvath::PlayerBehaviour>();
  player->noise = 100;  // heard by all, so each one casts its sight ray every frame
  std::vector<engine::SceneObject*> targets = rt.FindAllWithTag("Player");
  std::sort(targets.begin(), targets.end(), [](engine::SceneObject* a, engine::SceneObject* b) {
    const Vec3 p = a->transform().position(), q = b->transform().position();
    return p.z != q.z ? p.z < q.z : p.x < q.x;
  });

  // Soldiers of squad k are handed target k once their first frame found the player.
  std::vector<std::pair<engine::SceneObject*, engine::SceneObject*>> soldierTargets;
  for (int i = 0; i < n; ++i) {
    const std::size_t squad = static_cast<std::size_t>(i / perTarget);
    const Vec3 centre = targetPlaces[squad];
    const Vec3 p = ring[static_cast<std::size_t>(i % perTarget)];
    const float yaw = std::atan2(-p.x, -p.z) * engine::kRad2Deg;  // facing the target
    engine::SceneObject* s = rt.Instantiate(soldier, centre + p, engine::Quat::Euler(0, yaw, 0));
    if (s) soldierTargets.emplace_back(s, targets[squad]);
  }
  rt.Step(kFrame);
  for (auto [s, target] : soldierTargets) {
    if (auto* enemy = s->GetComponent<Korvath::EnemyBehaviour>()) enemy->player = target;
  }
  // Longer than a bullet lives: the shots of the first frame, at the player, are gone.
  for (int i = 0; i < 120; ++i) rt.Step(kFrame);

  int attacking = 0;
  float shootFrequency = 0;
  for (auto* s : rt.FindObjectsOfType<Korvath::EnemyBehaviour>()) {
    attacking += s->state == Korvath::EnemyState::Attack;
    if (const Korvath::EnemyWeapon* gun = s->weaponSettings.weapon.get()) shootFrequency = gun->shootFrequency;
  }
  const int cycle = std::max(1, static_cast<int>(std::lround(shootFrequency / kFrame)));

  double seconds = 0;
  long bulletSamples = 0, bulletsSeen = 0;
  long frames = 0;
  while (state.KeepRunningBatch(cycle)) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < cycle; ++f) {
      rt.Step(kFrame);
      if (f % 8 == 0) {
        // Counted outside the timed frames.
        const auto paused = std::chrono::steady_clock::now();
        bulletsSeen += static_cast<long>(rt.FindAllWithTag("EnemyBullet").size());
        ++bulletSamples;
        seconds -= std::chrono::duration<double>(std::chrono::steady_clock::now() - paused).count();
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frames += cycle;
  }

  const double frameUs = frames > 0 ? seconds * 1e6 / static_cast<double>(frames) : 0;
  const double perSoldierUs = frameUs / n;
  auto& figures = PerSoldier(layout);
  figures[n] = perSoldierUs;
  state.counters["soldiers"] = n;
  state.counters["attacking"] = attacking;
  state.counters["bullets"] = bulletSamples > 0 ? static_cast<double>(bulletsSeen) / bulletSamples : 0;
  state.counters["frame_us"] = frameUs;
  state.counters["per_soldier_us"] = perSoldierUs;
  if (figures.count(kSquad) && figures[kSquad] > 0) {
    // At 800 this is the figure asked for: per-soldier cost at 800 over that at 50.
    state.counters["vs_50"] = perSoldierUs / figures[kSquad];
  }
  Runtime::Reset();
  Korvath::Radar::RemoveRadarObject(nullptr);
}

void BM_Soldiers(benchmark::State& state) { RunSoldiers(state, Layout::Squads); }
void BM_Crowd(benchmark::State& state) { RunSoldiers(state, Layout::Crowd); }

std::string RatioLine(Layout layout, const char* name) {
  const auto& f = PerSoldier(layout);
  if (!f.count(50) || !f.count(800) || f.at(50) <= 0) return "";
  char line[200];
  std::snprintf(line, sizeof line, "%s: per-soldier cost %.1f us at 50, %.1f us at 800; ratio 800/50 = %.2f", name,
                f.at(50), f.at(800), f.at(800) / f.at(50));
  return line;
}

const korvath_bench::SummaryRegistrar kRatio([] { return RatioLine(Layout::Squads, "soldiers"); });
const korvath_bench::SummaryRegistrar kCrowdRatio([] { return RatioLine(Layout::Crowd, "soldiers in one crowd"); });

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
BENCHMARK(BM_Crowd)->Name("soldiers/crowd")->Arg(50)->Arg(800)->Unit(benchmark::kMicrosecond)->UseRealTime();
