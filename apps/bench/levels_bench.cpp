// Level costs. "levels/N": the play scene with level N's content and its enemies at their peak:
// the placed soldiers, every location's soldiers (the player is moved from location to location
// without a frame in open ground, so none is removed, and stays in the last one) and one full wave
// around it; the figure is a whole frame.
#include <benchmark/benchmark.h>

#include "engine/core/runtime.h"
#include "engine/platform/random.h"
#include "game/bridge/ui_data.h"
#include "game/enemies/dynamic_enemy_generator.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/enemies/static_enemy_generator.h"
#include "game/player/player_behaviour.h"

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
  rt.Step(kFrame);  // the level's content is created
  rt.Step(kFrame);  // and its generators read their locations
  engine::SceneObject* player = rt.FindWithTag("Player");
  // The player cannot be hurt, so the soldiers never stop shooting and the run never ends.
  if (auto* behaviour = player->GetComponent<Korvath::PlayerBehaviour>()) behaviour->armor = 1;
  const engine::Vec3 start = player->transform().position();
  for (Korvath::StaticEnemyGenerator* g : rt.FindObjectsOfType<Korvath::StaticEnemyGenerator>()) {
    for (const Korvath::Location& l : g->locationList) {
      const engine::Vec2 c = (l.minCoordinates() + l.maxCoordinates()) * 0.5f;
      player->transform().SetPosition({c.x, start.y, c.y});
      rt.Step(kFrame);
    }
  }
  for (Korvath::DynamicEnemyGenerator* g : rt.FindObjectsOfType<Korvath::DynamicEnemyGenerator>()) {
    // A wave of the largest size (a wave draws its size, and a blocked spawn point is skipped).
    for (int tries = 0; tries < 20 && static_cast<int>(g->enemiesList.size()) < g->maxNpcCount; ++tries) g->GenerateEnemies();
    while (static_cast<int>(g->enemiesList.size()) > g->maxNpcCount) {
      engine::Destroy(g->enemiesList.back().get());
      g->enemiesList.pop_back();
    }
  }
  for (int i = 0; i < 30; ++i) rt.Step(kFrame);
  state.counters["soldiers"] = static_cast<double>(rt.FindObjectsOfType<Korvath::EnemyBehaviour>().size());

  for (auto _ : state) rt.Step(kFrame);
}
BENCHMARK(BM_Level)->Name("levels")->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace
