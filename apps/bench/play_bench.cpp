// Play-scene costs. "play/bullets_1000": the play scene with 1,000 bullets in flight, each testing
// its path with one ray per frame; the figure is the cost of a whole frame.
#include <benchmark/benchmark.h>

#include "apps/bench/play_load.h"
#include "engine/core/runtime.h"

namespace {

using engine::Runtime;
using korvath_bench::kFrame;

constexpr int kBullets = 1000;
const char* const kBulletTemplate = "PlayerBullet_Ak";

void BM_Bullets1000(benchmark::State& state) {
  if (!korvath_bench::LoadPlayScene()) {
    state.SkipWithError("the play scene does not load");
    return;
  }
  auto& rt = Runtime::Get();
  const engine::Template bullet = engine::FindLibraryTemplate(kBulletTemplate);
  if (!bullet) {
    state.SkipWithError("no bullet template");
    return;
  }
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

}  // namespace
