// Core runtime costs: frame-update dispatch, routines, scheduled calls.
#include <benchmark/benchmark.h>

#include "engine/core/runtime.h"

namespace {

using engine::Runtime;

class BenchTicker : public engine::Component {
  KORVATH_COMPONENT(BenchTicker)
 public:
  void Update() override { ++count; }
  void Tick() { ++count; }
  engine::Routine WaitLoop() {
    while (true) {
      co_await engine::Wait(0.001f);
      ++count;
    }
  }
  long count = 0;
};

class BenchIdle : public engine::Component {
  KORVATH_COMPONENT(BenchIdle)
};

}  // namespace

KORVATH_REGISTER(BenchTicker) { t.Op("Tick", &BenchTicker::Tick); }
KORVATH_REGISTER(BenchIdle) {}

namespace {

void Populate(int n, bool idle = false) {
  Runtime::Reset();
  auto& rt = Runtime::Get();
  for (int i = 0; i < n; ++i) {
    auto* o = rt.CreateObject("o");
    if (idle) o->AddComponent<BenchIdle>();
    else o->AddComponent<BenchTicker>();
  }
  rt.Step(1.0f / 60);  // first frame: Start hooks
}

// One frame with 100,000 live components that each have a frame update. Goal: under 2 ms per frame.
void BM_FrameDispatch100k(benchmark::State& state) {
  Populate(100000);
  auto& rt = Runtime::Get();
  for (auto _ : state) rt.Step(1.0f / 60);
  state.counters["ns_per_component"] =
      benchmark::Counter(100000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["goal_ms"] = 2.0;
  // Frame time divided by the 2 ms goal (below 1 meets it).
  state.counters["ratio_to_goal"] =
      benchmark::Counter(0.002, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Runtime::Reset();
}
BENCHMARK(BM_FrameDispatch100k)->Name("core/frame_dispatch_100k")->Unit(benchmark::kMicrosecond);

// 10,000 routines that wait and resume every frame.
void BM_Routines10k(benchmark::State& state) {
  Populate(10000);
  auto& rt = Runtime::Get();
  for (auto* o : rt.objects()) {
    auto* c = o->GetComponent<BenchTicker>();
    c->SetEnabled(false);  // measure the routines, not the updates
    c->StartRoutine(c->WaitLoop());
  }
  for (auto _ : state) rt.Step(1.0f / 60);
  state.counters["ns_per_routine"] =
      benchmark::Counter(10000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Runtime::Reset();
}
BENCHMARK(BM_Routines10k)->Name("core/routines_10k")->Unit(benchmark::kMicrosecond);

// 10,000 scheduled calls that fall due every frame (repeating).
void BM_ScheduledCalls10k(benchmark::State& state) {
  Populate(10000);
  auto& rt = Runtime::Get();
  for (auto* o : rt.objects()) {
    auto* c = o->GetComponent<BenchTicker>();
    c->SetEnabled(false);
    c->ScheduleCall("Tick", 0.0f, 1.0f / 60);
  }
  for (auto _ : state) rt.Step(1.0f / 60);
  state.counters["ns_per_call"] =
      benchmark::Counter(10000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Runtime::Reset();
}
BENCHMARK(BM_ScheduledCalls10k)->Name("core/scheduled_calls_10k")->Unit(benchmark::kMicrosecond);

}  // namespace
