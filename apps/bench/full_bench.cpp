// The whole play scene under load. "full/play_scene": the play scene with 30 soldiers attacking the
// player (the scene's own and more from the library template, in a ring 10 to 30 m out; the
// player takes no damage, so they never stop), its 3 cars driving in circles (full throttle on the
// driven wheels, the front wheels steered), and 1,000 bullets in flight. The figure is the cost of a
// whole frame, and its ratio to the 16.7 ms of a 60 Hz frame (goal: under 0.06, 1 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/platform/paths.h"
#include "engine/platform/random.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle.h"

namespace {

using engine::Runtime;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSoldiers = 30;
constexpr int kBullets = 1000;
constexpr float kBulletLifeTime = 1.5f;  // seconds, as a weapon's bulletLifeTime

double g_frameUs = 0;

// A bullet at a random place inside the play scene's walls, 0.5 to 6 m up, flying in a random
// horizontal direction tilted by up to 3 degrees.
engine::Ref<engine::SceneObject> Fire(const engine::Template& bullet) {
  const Vec3 at{engine::random::Range(-140.0f, 140.0f), engine::random::Range(0.5f, 6.0f),
                engine::random::Range(-140.0f, 140.0f)};
  const engine::Quat aim = engine::Quat::Euler(engine::random::Range(-3.0f, 3.0f), engine::random::Range(0.0f, 360.0f), 0);
  engine::SceneObject* o = engine::Instantiate(bullet, at, aim);
  engine::Destroy(o, kBulletLifeTime * engine::random::Range(0.3f, 1.0f));
  return o;
}

bool InFlight(const engine::Ref<engine::SceneObject>& o) {
  engine::SceneObject* p = o.get();
  if (!p) return false;
  const auto* body = p->GetComponent<engine::Rigidbody>();
  return body && body->isKinematic;
}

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
  // The player's component reads the save file on creation: give it an empty data directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvath-bench-full-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  engine::SetDataDirectory(dir);
  Runtime::Reset();
  engine::random::Seed(1);
  auto& rt = Runtime::Get();
  const engine::Template soldier = engine::FindLibraryTemplate("Soldier");
  const engine::Template bullet = engine::FindLibraryTemplate("PlayerBullet_Ak");
  if (!rt.LoadScene("Play") || !soldier || !bullet) {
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

  std::vector<engine::Ref<engine::SceneObject>> bullets(kBullets);
  auto topUp = [&] {
    for (auto& b : bullets) {
      if (!InFlight(b)) {
        if (b) engine::Destroy(b);
        b = Fire(bullet);
      }
    }
  };
  for (int i = 0; i < 120; ++i) {  // soldiers find the player, cars get going, lifetimes spread out
    topUp();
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
    topUp();
    Drive(cars);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rt.Step(kFrame);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double carMetres = 0;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    if (cars[i]) carMetres += engine::Distance(cars[i]->transform().position(), carStart[i]);
  }
  const double frames = static_cast<double>(state.iterations());
  g_frameUs = frames > 0 ? seconds * 1e6 / frames : 0;
  state.counters["soldiers"] = static_cast<double>(rt.FindObjectsOfType<Korvath::EnemyBehaviour>().size());
  state.counters["attacking"] = attacking;
  state.counters["cars"] = static_cast<double>(cars.size());
  state.counters["car_metres"] = carMetres;  // how far the cars went while timed: they drive
  state.counters["bullets"] = kBullets;
  state.counters["frame_us"] = g_frameUs;
  state.counters["ratio_to_16.7ms"] = g_frameUs / 16700.0;
  Runtime::Reset();
  engine::SetDataDirectory({});
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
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
