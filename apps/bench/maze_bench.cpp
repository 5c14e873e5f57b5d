// Maze generation. "maze/generate/N": a maze of N × N rooms (roomsCountToGenerate = N²) and N²/8
// doors from bare room templates (a MGMazeRoom each, so the figures are the generator's own cost
// and the copying of one object per room). Figures: the whole generation, the cost per placed
// room, and on every case the ratio of its per-room cost to that at N = 10 ("vs_10"): flat means
// the generation grows linearly with the number of rooms. A last line gives the per-room cost at
// 200 over that at 10.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "apps/bench/bench_summary.h"
#include "engine/core/runtime.h"
#include "game/props/mg_maze_generator.h"

namespace {

using engine::Runtime;

std::map<int, double>& PerRoom() {
  static std::map<int, double> figures;
  return figures;
}

const char* const kScene = R"({"name": "maze_bench",
  "templates": {
    "Start": {"name": "Start", "components": [{"type": "MGMazeRoom", "north": true, "east": true, "south": true, "west": true}]},
    "End": {"name": "End", "components": [{"type": "MGMazeRoom", "north": true}]},
    "Straight": {"name": "Straight", "components": [{"type": "MGMazeRoom", "north": true, "south": true}]},
    "Corner": {"name": "Corner", "components": [{"type": "MGMazeRoom", "north": true, "east": true}]},
    "Tee": {"name": "Tee", "components": [{"type": "MGMazeRoom", "north": true, "east": true, "west": true}]},
    "Cross": {"name": "Cross", "components": [{"type": "MGMazeRoom", "north": true, "east": true, "south": true, "west": true}]},
    "Door": {"name": "Door", "components": [{"type": "MGDoor", "north_SouthOrentation": true}]}
  },
  "objects": [{"name": "Maze", "components": [{"type": "MGMazeGenerator", "generateOnRuntime": false,
    "startRoom": "@Start", "roomWallLength": 10, "randomSeed": 7,
    "rooms": ["@End", "@Straight", "@Corner", "@Tee", "@Cross"], "doors": ["@Door"]}]}]})";

void BM_MazeGenerate(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  double seconds = 0;
  std::size_t rooms = 0, doors = 0;
  for (auto _ : state) {
    Runtime::Reset();
    auto& rt = Runtime::Get();
    rt.LoadSceneFromText(kScene, "maze_bench");
    auto* maze = rt.FindObjectOfType<Korvath::MGMazeGenerator>();
    maze->roomsCountToGenerate = side * side;
    maze->doorsCount = side * side / 8;
    const auto start = std::chrono::steady_clock::now();
    maze->Generate();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
    rooms = maze->map.size();
    doors = maze->doormap.size();
  }
  Runtime::Reset();
  const double runUs = state.iterations() > 0 ? seconds * 1e6 / static_cast<double>(state.iterations()) : 0;
  const double perRoomUs = rooms > 0 ? runUs / static_cast<double>(rooms) : 0;
  PerRoom()[side] = perRoomUs;
  state.counters["rooms"] = static_cast<double>(rooms);
  state.counters["doors"] = static_cast<double>(doors);
  state.counters["per_room_us"] = perRoomUs;
  if (PerRoom().count(10) && PerRoom()[10] > 0) state.counters["vs_10"] = perRoomUs / PerRoom()[10];
}

const korvath_bench::SummaryRegistrar kRatio([]() -> std::string {
  const auto& f = PerRoom();
  if (!f.count(10) || !f.count(200) || f.at(10) <= 0) return "";
  char line[160];
  std::snprintf(line, sizeof line, "maze: per-room cost %.2f us at 10 x 10, %.2f us at 200 x 200; ratio 200/10 = %.2f",
                f.at(10), f.at(200), f.at(200) / f.at(10));
  return line;
});

}  // namespace

BENCHMARK(BM_MazeGenerate)
    ->Name("maze/generate")
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
