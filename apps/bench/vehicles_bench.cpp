// Car and grenade costs against the 16.7 ms frame.
// "vehicles/cars/20": twenty cars of the play scene's three templates driving circles on their
// wheels over the play scene (without its soldiers), their wheel drives and wheel models running;
// the cost of one frame. Goal: under 2 ms.
// "vehicles/grenades/50": fifty grenades that all go off in one frame among a hundred crates (each
// grenade's overlap query, the pushes, the effect and sound copies); the cost of that frame. Goal:
// under 3 ms.
// Each case prints frame_us, ratio_to_16.7ms and ratio_to_goal (below 1 meets the goal).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "apps/bench/play_load.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "game/enemies/radar.h"
#include "game/menu/save_load.h"
#include "game/player/grenade.h"
#include "game/vehicles/vehicle.h"
#include "game/vehicles/wheel_drive.h"

namespace {

using engine::Runtime;
using engine::Vec3;

using korvath_bench::kFrame;

/// A data directory of its own for the player's save file, for the length of a case, with the
/// runtime and the game's process-wide records reset on both sides of it.
class BenchDataDir {
 public:
  explicit BenchDataDir(const char* name) : dir_(name) {
    Korvath::SaveLoad::ResetForTests();
    Runtime::Reset();
    Korvath::Radar::RemoveRadarObject(nullptr);
    engine::random::Seed(1);
  }
  ~BenchDataDir() {
    Runtime::Reset();
    Korvath::Radar::RemoveRadarObject(nullptr);
    Korvath::SaveLoad::ResetForTests();
  }

 private:
  korvath_bench::ScratchDataDirectory dir_;
};

/// The play scene without its soldiers and their routes.
nlohmann::json PlaySceneWithoutSoldiers() {
  nlohmann::json scene = nlohmann::json::parse(engine::ReadFile(engine::ContentPath("scenes/Play.json")));
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& o : scene["objects"]) {
    const std::string name = o.value("name", "");
    if (name.rfind("Soldier_", 0) != 0 && name.rfind("Route_", 0) != 0) kept.push_back(o);
  }
  scene["objects"] = kept;
  return scene;
}

void Figures(benchmark::State& state, double seconds, double goalMs) {
  const double frameUs = state.iterations() > 0 ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0;
  state.counters["frame_us"] = frameUs;
  state.counters["ratio_to_16.7ms"] = frameUs / 16700.0;
  state.counters["ratio_to_goal"] = frameUs / (goalMs * 1000.0);
}

void BM_Cars(benchmark::State& state) {
  BenchDataDir data("korvath-bench-cars");
  nlohmann::json scene = PlaySceneWithoutSoldiers();
  // Four rows of five cars 25 m apart on the open field south of the start, clear of each other's
  // circles.
  const char* const kinds[] = {"Car_Sedan", "Car_Hatchback", "Car_Jeep"};
  nlohmann::json fleet = nlohmann::json::array();
  for (int i = 0; i < 20; ++i) {
    const float x = -50.0f + 25.0f * static_cast<float>(i % 5);
    const float z = -40.0f - 25.0f * static_cast<float>(i / 5);
    fleet.push_back({{"template", std::string("@") + kinds[i % 3]},
                     {"name", "BenchCar" + std::to_string(i)},
                     {"position", {x, 0.15, z}}});
  }
  scene["objects"].push_back({{"name", "BenchFleet"}, {"children", fleet}});
  auto& rt = Runtime::Get();
  rt.LoadSceneFromText(scene.dump(), "Play (cars)");
  rt.Step(kFrame);
  std::vector<Korvath::WheelDrive*> drives;
  for (auto* d : rt.FindObjectsOfType<Korvath::WheelDrive>()) {
    if (d->object().name().rfind("BenchCar", 0) == 0) drives.push_back(d);
  }
  if (drives.size() != 20) {
    state.SkipWithError("the twenty cars did not load");
    return;
  }
  // Nobody sits in them: the wheels are driven directly, after each frame's wheel drive update,
  // and the physics steps of the next frame read them.
  auto drive = [&drives] {
    for (Korvath::WheelDrive* d : drives) {
      for (const auto& w : d->m_Wheels) {
        const bool front = w->transform().localPosition().z > 0;
        w->steerAngle = front ? 15.0f : 0.0f;
        w->motorTorque = front && d->driveType == Korvath::DriveType::RearWheelDrive ? 0.0f : 500.0f;
        w->brakeTorque = 0;
      }
    }
  };
  for (int i = 0; i < 180; ++i) {  // up to speed and into their circles
    drive();
    rt.Step(kFrame);
  }
  double speed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    drive();
    rt.Step(kFrame);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (Korvath::WheelDrive* d : drives) speed += d->GetComponent<engine::Rigidbody>()->velocity().Length();
  state.counters["cars"] = static_cast<double>(drives.size());
  state.counters["mean_speed_mps"] = speed / static_cast<double>(drives.size());
  Figures(state, seconds, 2.0);
}

const char* const kYard = R"({"name": "grenades_bench", "navigation": {"bake": false},
  "objects": [
    {"name": "Ground", "tag": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
    {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]}]})";

void BM_Grenades(benchmark::State& state) {
  BenchDataDir data("korvath-bench-grenades");
  auto& rt = Runtime::Get();
  const engine::Template grenade = engine::FindLibraryTemplate("HandGrenade");
  if (!grenade) {
    state.SkipWithError("no HandGrenade template");
    return;
  }
  // A hundred 1 m crates on a 10 x 10 grid 2 m apart, and fifty grenades among them.
  std::string crates;
  for (int i = 0; i < 100; ++i) {
    crates += R"(, {"name": "Crate", "position": [)" + std::to_string(2 * (i % 10) - 9) + ", 0.5, " +
              std::to_string(2 * (i / 10) - 9) +
              R"(], "components": [{"type": "Rigidbody", "mass": 20}, {"type": "BoxCollider"}]})";
  }
  std::string scene = kYard;
  scene.insert(scene.rfind("]}"), crates);

  const int before = Korvath::Grenade::ExplodedCount();
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rt.LoadSceneFromText(scene, "grenades_bench");
    rt.Step(kFrame);
    for (int g = 0; g < 50; ++g) {
      const Vec3 at{static_cast<float>(2 * (g % 10) - 8), 0.3f, static_cast<float>(4 * (g / 10) - 8)};
      engine::SceneObject* o = rt.Instantiate(grenade, at, engine::Quat::Identity());
      auto* fuse = o->GetComponent<Korvath::Grenade>();
      fuse->delay = 0;  // goes off in its first frame
      o->GetComponent<engine::Rigidbody>()->SetIsKinematic(false);
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rt.Step(kFrame);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["grenades_per_frame"] =
      rounds > 0 ? static_cast<double>(Korvath::Grenade::ExplodedCount() - before) / rounds : 0;
  state.counters["bodies"] = 100;
  Figures(state, seconds, 3.0);
}

}  // namespace

BENCHMARK(BM_Cars)->Name("vehicles/cars")->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Grenades)->Name("vehicles/grenades")->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();
