// Play-scene costs. "play/bullets_1000": the play scene with 1,000 bullets in flight, each testing
// its path with one ray per frame; the figure is the cost of a whole frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"

namespace {

using engine::Runtime;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kBullets = 1000;
constexpr float kBulletLifeTime = 1.5f;  // seconds, as a weapon's bulletLifeTime
const char* const kBulletTemplate = "PlayerBullet_Ak";

// A bullet at a random place inside the play scene's walls, 0.5 to 6 m up, flying in a random horizontal direction
// tilted by up to 3 degrees: most fly their whole lifetime, some end on a box or the ground.
engine::Ref<engine::SceneObject> Fire(const engine::Template& bullet) {
  const Vec3 at{engine::random::Range(-140.0f, 140.0f), engine::random::Range(0.5f, 6.0f),
                engine::random::Range(-140.0f, 140.0f)};
  const engine::Quat aim = engine::Quat::Euler(engine::random::Range(-3.0f, 3.0f), engine::random::Range(0.0f, 360.0f), 0);
  engine::SceneObject* o = engine::Instantiate(bullet, at, aim);
  engine::Destroy(o, kBulletLifeTime * engine::random::Range(0.3f, 1.0f));
  return o;
}

// Flying: still kinematic (a bullet that hit something is left to the physics engine).
bool InFlight(const engine::Ref<engine::SceneObject>& o) {
  engine::SceneObject* p = o.get();
  if (!p) return false;
  const auto* body = p->GetComponent<engine::Rigidbody>();
  return body && body->isKinematic;
}

void BM_Bullets1000(benchmark::State& state) {
  Runtime::Reset();
  engine::random::Seed(1);
  auto& rt = Runtime::Get();
  if (!rt.LoadScene("Play")) {
    state.SkipWithError("the play scene does not load");
    return;
  }
  const engine::Template bullet = engine::FindLibraryTemplate(kBulletTemplate);
  if (!bullet) {
    state.SkipWithError("no bullet template");
    return;
  }
  std::vector<engine::Ref<engine::SceneObject>> bullets(kBullets);
  auto topUp = [&] {
    int fired = 0;
    for (auto& b : bullets) {
      if (!InFlight(b)) {
        if (b) engine::Destroy(b);
        b = Fire(bullet);
        ++fired;
      }
    }
    return fired;
  };
  topUp();
  for (int i = 0; i < 90; ++i) {  // let lifetimes and replacements spread out
    topUp();
    rt.Step(kFrame);
  }

  long newBullets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    newBullets += topUp();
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
