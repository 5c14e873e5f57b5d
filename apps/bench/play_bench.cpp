// Play-scene costs. "play/bullets_1000": the play scene with 1,000 bullets in flight, each testing
// its path with one ray per frame; the figure is the cost of a whole frame. "play/fire_bullet": the
// cost of building one bullet from its template in the play scene, as every shot does (its wake
// included: the physics engine learns of its body and colliders); the figure is per bullet.
#include <benchmark/benchmark.h>

#include <vector>

#include "apps/bench/play_load.h"
#include "engine/core/runtime.h"

namespace {

using engine::Runtime;
using korvath_bench::kFrame;

constexpr int kBullets = 1000;
const char* const kBulletTemplate = "PlayerBullet_Ak";

/// Loads the play scene and finds the player's bullet template; on failure the case is skipped
/// with the reason and the template is empty.
engine::Template LoadSceneAndBullet(benchmark::State& state) {
  if (!korvath_bench::LoadPlayScene()) {
    state.SkipWithError("the play scene does not load");
    return {};
  }
  engine::Template bullet = engine::FindLibraryTemplate(kBulletTemplate);
  if (!bullet) state.SkipWithError("no bullet template");
  return bullet;
}

void BM_Bullets1000(benchmark::State& state) {
  const engine::Template bullet = LoadSceneAndBullet(state);
  if (!bullet) return;
  auto& rt = Runtime::Get();
  korvath_bench::BulletsInFlight bullets(bullet, kBullets);
  bullets.TopUp();
  for (int i = 0; i < 90; ++i) {  // let lifetimes and replacements spread out
    bullets.TopUp();
    rt.Step(kFrame);
  }

  long newBullets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    newBullets += bullets.TopUp();
    state.ResumeTiming();
    rt.Step(kFrame);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["bullets"] = kBullets;
  // A new bullet's first frame covers no distance and casts no ray.
  state.counters["rays_per_frame"] = frames > 0 ? kBullets - static_cast<double>(newBullets) / frames : 0;
  state.counters["frame_us"] =
      benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // Frame cost over a 60 Hz frame (16.7 ms); below 1 fits.
  state.counters["ratio_to_16.7ms"] =
      benchmark::Counter(0.0167, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Runtime::Reset();
}
BENCHMARK(BM_Bullets1000)->Name("play/bullets_1000")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FireBullet(benchmark::State& state) {
  const engine::Template bullet = LoadSceneAndBullet(state);
  if (!bullet) return;
  auto& rt = Runtime::Get();
  constexpr int kPerFrame = 100;  // bullets built between two frames, which then take them away
  std::vector<engine::SceneObject*> fired;
  fired.reserve(kPerFrame);
  const engine::Quat aim = engine::Quat::Euler(0, 90, 0);
  for (auto _ : state) {
    fired.push_back(rt.Instantiate(bullet, engine::Vec3{0, 1.5f, static_cast<float>(fired.size()) * 0.5f}, aim));
    if (static_cast<int>(fired.size()) == kPerFrame) {
      state.PauseTiming();
      for (engine::SceneObject* o : fired) rt.Destroy(o);
      fired.clear();
      rt.Step(kFrame);
      state.ResumeTiming();
    }
  }
  state.counters["bullet_us"] =
      benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Runtime::Reset();
}
BENCHMARK(BM_FireBullet)->Name("play/fire_bullet")->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
