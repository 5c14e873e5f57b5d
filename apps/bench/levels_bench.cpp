// Level costs. "levels/N": the play scene with level N's content and its enemies at their peak:
// the placed soldiers, every location's soldiers (the player is moved from location to location
// without crossing open ground, so none is removed) and one wave; the figure is a whole frame.
#include <benchmark/benchmark.h>

#include "engine/core/runtime.h"
#include "engine/platform/random.h"
#include "game/bridge/ui_data.h"
#include "game/enemies/dynamic_enemy_generator.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/static_enemy_generator.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_Level(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  engine::Runtime::Reset();
  engine::random::Seed(1);
  auto& rt = engine::Runtime::Get();
  if (!rt.LoadScene("Play") || !Korvath::UIData::_Instance) {
    state.SkipWithError("the play scene does not load");
    return;
  }
  Korvath::UIData::_Instance->TheCurrentlevel = level;
  rt.Step(kFrame);
  engine::SceneObject* player = rt.FindWithTag("Player");
  const engine::Vec3 start = player->transform().position();
  for (Korvath::StaticEnemyGenerator* g : rt.FindObjectsOfType<Korvath::StaticEnemyGenerator>()) {
    for (const Korvath::Location& l : g->locationList) {
      const engine::Vec2 c = (l.minCoordinates() + l.maxCoordinates()) * 0.5f;
      player->transform().SetPosition({c.x, start.y, c.y});
      rt.Step(kFrame);
    }
  }
  player->transform().SetPosition(start);
  for (Korvath::DynamicEnemyGenerator* g : rt.FindObjectsOfType<Korvath::DynamicEnemyGenerator>()) g->GenerateEnemies();
  for (int i = 0; i < 30; ++i) rt.Step(kFrame);

  for (auto _ : state) rt.Step(kFrame);
  state.counters["soldiers"] = static_cast<double>(rt.FindObjectsOfType<Korvath::EnemyBehaviour>().size());
}
BENCHMARK(BM_Level)->Name("levels")->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace
