// The whole play scene under load. "full/play_scene": the play scene with 30 soldiers attacking the
// player (the scene's own and more from the library template, in a ring 10 to 30 m out; the
// player takes no damage, so they never stop), its 3 cars driving in circles (full throttle on the
// driven wheels, the front wheels steered), and 1,000 bullets in flight. The figure is the cost of a
// whole frame, and its ratio to the 16.7 ms of a 60 Hz frame (goal: under 0.06, 1 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "apps/bench/play_load.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle.h"

namespace {

using engine::Runtime;
using engine::Vec3;
using korvath_bench::kFrame;

constexpr int kSoldiers = 30;
constexpr int kBullets = 1000;

double g_frameUs = 0;

/// Every car drives: full throttle, the wheels ahead of the car's centre steered to one side.
void Drive(const std::vector<engine::Ref<engine::SceneObject>>& cars) {
  for (const auto& car : cars) {
    engine::SceneObject* c = car.get();
    if (!c) continue;
    const Vec3 centre = c->transform().position();
    const Vec3 forward = c->transform().forward();
    for (engine::WheelCollider* w : c->GetComponentsInChildren<engine::WheelCollider>()) {
      const bool front = engine::Dot(w->transform().position() - centre, forward) > 0;
      w->motorTorque = 300;
      w->brakeTorque = 0;
      w->steerAngle = front ? 20.0f : 0.0f;
    }
  }
}

void BM_FullScene(benchmark::State& state) {
  const korvath_bench::ScratchDataDirectory dataDirectory("korvath-bench-full");
  const bool loaded = korvath_bench::LoadPlayScene();
  auto& rt = Runtime::Get();
  const engine::Template soldier = engine::FindLibraryTemplate("Soldier");
  const engine::Template bullet = engine::FindLibraryTemplate("PlayerBullet_Ak");
  if (!loaded || !soldier || !bullet) {
    state.SkipWithError("the play scene, the soldier or the bullet template does not load");
    return;
  }
  engine::SceneObject* playerObject = rt.FindWithTag("Player");
  auto* player = playerObject ? playerObject->GetComponent<Korvath::PlayerBehaviour>() : nullptr;
  if (!player) {
    state.SkipWithError("the play scene has no player");
    return;
  }
  player->armor = 1;    // takes no damage: the soldiers keep attacking
  player->noise = 100;  // heard by every soldier
  const Vec3 centre = playerObject->transform().position();
  int placed = 0;
  for (int have = static_cast<int>(rt.FindObjectsOfType<Korvath::EnemyBehaviour>().size()); have < kSoldiers; ++have) {
    const float angle = 2.0f * engine::kPi * static_cast<float>(placed) / static_cast<float>(kSoldiers);
    const float radius = 10.0f + 20.0f * static_cast<float>(placed % 5) / 4.0f;
    const Vec3 at = centre + Vec3{std::sin(angle) * radius, 0, std::cos(angle) * radius};
    const float yaw = std::atan2(centre.x - at.x, centre.z - at.z) * engine::kRad2Deg;
    rt.Instantiate(soldier, at, engine::Quat::Euler(0, yaw, 0));
    ++placed;
  }
  std::vector<engine::Ref<engine::SceneObject>> cars;
  for (auto* v : rt.FindObjectsOfType<Korvath::Vehicle>()) cars.emplace_back(&v->object());

  korvath_bench::BulletsInFlight bullets(bullet, kBullets);
  for (int i = 0; i < 120; ++i) {  // soldiers find the player, cars get going, lifetimes spread out
    bullets.TopUp();
    Drive(cars);
    rt.Step(kFrame);
  }
  int attacking = 0;
  for (auto* s : rt.FindObjectsOfType<Korvath::EnemyBehaviour>()) attacking += s->state == Korvath::EnemyState::Attack;
  std::vector<Vec3> carStart;
  for (const auto& c : cars) carStart.push_back(c ? c->transform().position() : Vec3{});

  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bullets.TopUp();
    Drive(cars);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rt.Step(kFrame);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double carMetres = 0;
  int carsDriving = 0;  // cars that went a metre or more while timed
  for (std::size_t i = 0; i < cars.size(); ++i) {
    const double metres = cars[i] ? engine::Distance(cars[i]->transform().position(), carStart[i]) : 0;
    carMetres += metres;
    carsDriving += metres >= 1.0;
  }
  const double frames = static_cast<double>(state.iterations());
  g_frameUs = frames > 0 ? seconds * 1e6 / frames : 0;
  state.counters["soldiers"] = static_cast<double>(rt.FindObjectsOfType<Korvath::EnemyBehaviour>().size());
  state.counters["attacking"] = attacking;
  state.counters["cars"] = static_cast<double>(cars.size());
  state.counters["car_metres"] = carMetres;  // how far the cars went while timed: they drive
  state.counters["cars_driving"] = carsDriving;
  state.counters["bullets"] = kBullets;
  state.counters["frame_us"] = g_frameUs;
  state.counters["ratio_to_16.7ms"] = g_frameUs / 16700.0;
  Runtime::Reset();
}
BENCHMARK(BM_FullScene)->Name("full/play_scene")->Unit(benchmark::kMicrosecond)->UseRealTime();

const korvath_bench::SummaryRegistrar kRatio([]() -> std::string {
  if (g_frameUs <= 0) return "";
  char line[200];
  std::snprintf(line, sizeof line,
                "full: play scene, 30 soldiers, 3 cars, 1000 bullets: %.0f us per frame; ratio to 16.7 ms = %.3f (goal 0.06)",
                g_frameUs, g_frameUs / 16700.0);
  return line;
});

}  // namespace
