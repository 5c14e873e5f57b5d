// The whole play scene under load. "full/play_scene": the play scene with 30 soldiers attacking the
// player (the scene's own, moved in, and more from the library template, on places 10 to 30 m out
// from which they see the player; neither the player nor the soldiers can be killed, so they never
// stop), its 3 cars driving in circles (full throttle on the driven wheels, the front wheels
// steered), and 1,000 bullets in flight. The figure is the cost of a whole frame, and its ratio to
// the 16.7 ms of a 60 Hz frame (goal: under 0.06, 1 ms). "attacking" counts the soldiers attacking
// when the timing starts, "attacking_mean" over the timed frames (a car driving past hides the
// player from a soldier for a moment).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/bench/bench_summary.h"
#include "apps/bench/play_load.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_agent.h"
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

/// Height of a soldier's eyes above its feet and of the player's chest, metres.
constexpr float kEyeHeight = 1.6f;
constexpr float kChestHeight = 1.0f;
/// How far to each side of its place a soldier must still see the player, metres.
constexpr float kStrafeRoom = 3.0f;

/// True when `at` is open ground at the player's level (nothing stands on it, no ramp or crate
/// top) from which a soldier's eyes see the player's chest.
bool SeesPlayerFrom(Vec3 at, Vec3 player) {
  const auto below = engine::Physics::Raycast(at + Vec3{0, 10, 0}, Vec3{0, -1, 0}, 12.0f);
  const bool ground = below && below->object.get() && below->object->CompareTag("Ground");
  if (!ground || std::fabs(below->point.y - player.y) > 0.3f) return false;
  const Vec3 eye = at + Vec3{0, kEyeHeight, 0};
  const Vec3 chest = player + Vec3{0, kChestHeight, 0};
  const auto seen = engine::Physics::Raycast(eye, (chest - eye).Normalized(), engine::Distance(eye, chest) + 1.0f);
  return seen && seen->object.get() && seen->object->CompareTag("Player");
}

/// `count` places around `centre` from which a soldier sees the player: rings of 10, 15, 20, 25
/// and 30 m, a place every 12 degrees, the rings taken in turn so that the soldiers spread out.
/// Each further round turns by a fraction of the step, so that no soldier stands in the line of
/// sight of another.
std::vector<Vec3> AttackPlaces(Vec3 centre, int count) {
  std::vector<Vec3> places;
  constexpr int kAngles = 30;
  constexpr int kRounds = 5;
  for (int i = 0; i < kAngles * kRounds && static_cast<int>(places.size()) < count; ++i) {
    const float step = static_cast<float>(i % kAngles) + static_cast<float>(i / kAngles) / kRounds;
    const float angle = 2.0f * engine::kPi * step / kAngles;
    const float radius = 10.0f + 5.0f * static_cast<float>((i + i / kAngles) % kRounds);
    const Vec3 at = centre + Vec3{std::sin(angle) * radius, 0, std::cos(angle) * radius};
    // Soldiers strafe while they shoot: they must see the player from a few metres to each side too.
    const Vec3 side = Vec3{std::cos(angle), 0, -std::sin(angle)} * kStrafeRoom;
    if (SeesPlayerFrom(at, centre) && SeesPlayerFrom(at + side, centre) && SeesPlayerFrom(at - side, centre)) {
      places.push_back(at);
    }
  }
  return places;
}

/// Turns a soldier placed at `at` towards the player at `centre`.
engine::Quat Facing(Vec3 at, Vec3 centre) {
  return engine::Quat::Euler(0, std::atan2(centre.x - at.x, centre.z - at.z) * engine::kRad2Deg, 0);
}

int CountAttacking() {
  int attacking = 0;
  for (auto* s : Runtime::Get().FindObjectsOfType<Korvath::EnemyBehaviour>()) {
    attacking += s->isAlive && s->state == Korvath::EnemyState::Attack;
  }
  return attacking;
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
  player->armor = 1;  // takes no damage: the soldiers keep attacking
  const Vec3 centre = playerObject->transform().position();
  const std::vector<Vec3> places = AttackPlaces(centre, kSoldiers);
  if (static_cast<int>(places.size()) < kSoldiers) {
    state.SkipWithError("the play scene has too few places from which a soldier sees the player");
    return;
  }
  // The scene's own soldiers patrol far off: they are moved in first, the library's fill the rest.
  std::vector<Korvath::EnemyBehaviour*> soldiers = rt.FindObjectsOfType<Korvath::EnemyBehaviour>();
  for (std::size_t i = 0; i < soldiers.size() && i < places.size(); ++i) {
    engine::Transform& t = soldiers[i]->transform();
    t.SetPositionAndRotation(places[i], Facing(places[i], centre));
    if (auto* agent = soldiers[i]->GetComponent<engine::NavMeshAgent>()) agent->Warp(places[i]);
  }
  for (std::size_t i = soldiers.size(); i < places.size(); ++i) {
    rt.Instantiate(soldier, places[i], Facing(places[i], centre));
  }
  // The bullets in flight hit soldiers too: none of them may die of it.
  for (auto* s : rt.FindObjectsOfType<Korvath::EnemyBehaviour>()) s->HP = 1e30f;
  std::vector<engine::Ref<engine::SceneObject>> cars;
  for (auto* v : rt.FindObjectsOfType<Korvath::Vehicle>()) cars.emplace_back(&v->object());

  korvath_bench::BulletsInFlight bullets(bullet, kBullets);
  for (int i = 0; i < 120; ++i) {  // soldiers find the player, cars get going, lifetimes spread out
    bullets.TopUp();
    Drive(cars);
    rt.Step(kFrame);
  }
  const int attacking = CountAttacking();
  std::vector<Vec3> carStart;
  for (const auto& c : cars) carStart.push_back(c ? c->transform().position() : Vec3{});

  double seconds = 0;
  double attackingFrames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    attackingFrames += CountAttacking();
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
  state.counters["attacking_mean"] = frames > 0 ? attackingFrames / frames : 0;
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
