// Character costs. "characters/frame/N": N soldiers' animators and figures, headless: every frame
// each animator steps its controller and each figure blends its pose clips, places its bones, turns
// its chest to the aim and bends its arms to the gun. A quarter stand, the others walk, run or
// strafe at different speeds, and every tenth one is dying. Figures: the frame, the cost per
// character, and its ratio to that with 50 ("vs_50": flat means the cost grows linearly). When both
// ran, a last line gives the per-character cost at 400 over that at 50.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "apps/bench/bench_summary.h"
#include "engine/anim/animator.h"
#include "engine/anim/character_figure.h"
#include "engine/core/runtime.h"

namespace {

using engine::Runtime;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

std::map<int, double>& PerCharacter() {
  static std::map<int, double> figures;
  return figures;
}

void BM_Characters(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime::Reset();
  Runtime& rt = Runtime::Get();
  rt.LoadSceneFromText(R"({"name": "characters_bench", "objects": []})", "characters_bench");
  for (int i = 0; i < n; ++i) {
    engine::SceneObject* root = rt.CreateObject("Character" + std::to_string(i));
    root->transform().SetPosition({static_cast<float>(i % 20) * 2.0f, 0, static_cast<float>(i / 20) * 2.0f});
    auto* animator = root->AddComponent<engine::Animator>();
    animator->applyRootMotion = false;
    animator->SetController("soldier");
    engine::SceneObject* gun = rt.CreateObject("Gun", &root->transform());
    gun->transform().SetLocalPosition({0.12f, 1.3f, 0.25f});
    engine::SceneObject* grip = rt.CreateObject("LeftGrip", &gun->transform());
    grip->transform().SetLocalPosition({0, -0.03f, 0.2f});
    engine::SceneObject* aim = rt.CreateObject("Aim", &root->transform());
    aim->transform().SetLocalPosition({0, 1.3f, 0});
    aim->transform().SetLocalEulerAngles({static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 11) * 3.0f, 0});
    engine::SceneObject* skin = rt.CreateObject("Body", &root->transform());
    auto* figure = skin->AddComponent<engine::CharacterFigure>();
    figure->rightHandGrip = &gun->transform();
    figure->leftHandGrip = &grip->transform();
    figure->aimSpine = &aim->transform();
    const int kind = i % 4;
    animator->SetFloat("Forward", kind == 0 ? 0.0f : kind == 1 ? 0.9f : kind == 2 ? 2.0f : 0.0f);
    animator->SetFloat("Strafe", kind == 3 ? 1.0f : 0.0f);
  }
  for (int i = 0; i < 30; ++i) rt.Step(kFrame);
  int dying = 0;
  for (auto* a : rt.FindObjectsOfType<engine::Animator>()) {
    if (dying * 10 < n && (a->object().name().back() - '0') % 10 == 0) {
      a->SetTrigger("Die");
      ++dying;
    }
  }

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) rt.Step(kFrame);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const double frameUs = state.iterations() > 0 ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0;
  const double perCharacterUs = frameUs / n;
  PerCharacter()[n] = perCharacterUs;
  state.counters["characters"] = n;
  state.counters["dying"] = dying;
  state.counters["frame_us"] = frameUs;
  state.counters["per_character_us"] = perCharacterUs;
  if (PerCharacter().count(50) && PerCharacter()[50] > 0) state.counters["vs_50"] = perCharacterUs / PerCharacter()[50];
  Runtime::Reset();
}

const korvath_bench::SummaryRegistrar kRatio([]() -> std::string {
  const auto& f = PerCharacter();
  if (!f.count(50) || !f.count(400) || f.at(50) <= 0) return "";
  char line[160];
  std::snprintf(line, sizeof line, "characters: per-character cost %.2f us at 50, %.2f us at 400; ratio 400/50 = %.2f",
                f.at(50), f.at(400), f.at(400) / f.at(50));
  return line;
});

}  // namespace

BENCHMARK(BM_Characters)
    ->Name("characters/frame")
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
