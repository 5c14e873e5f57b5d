// The maze's part of a run: the seed from the command line and the report fields
//   "mazeRooms": the rooms placed (the start room included), and
//   "mazeHash": a hex text of the generator's hash of every room's template, cell and turn and
//               every door's template, cell and turn; equal texts mean equal mazes.
// Both are null in a scene without a maze generator.
#include "apps/korvath/maze_run.h"

#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "apps/korvath/run_report.h"
#include "engine/core/runtime.h"
#include "game/props/mg_maze_generator.h"

namespace korvath_app {

bool ApplyMazeSeed(const std::optional<unsigned long long>& seed) {
  if (!seed) return true;
  const auto generators = engine::RT().FindObjectsOfType<Korvath::MGMazeGenerator>(true);
  if (generators.empty()) return true;
  if (*seed > static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
    std::fprintf(stderr, "korvath: --seed %llu: a maze seed is at most %d\n", *seed, std::numeric_limits<int>::max());
    return false;
  }
  for (Korvath::MGMazeGenerator* g : generators) {
    g->randomSeed = static_cast<int>(*seed);
    g->newSeedOnGenerate = false;
  }
  return true;
}

namespace {

const Korvath::MGMazeGenerator* Maze() { return engine::RT().FindObjectOfType<Korvath::MGMazeGenerator>(true); }

const ReportFieldRegistrar kMazeRooms{{"mazeRooms", [] {
                                         const auto* maze = Maze();
                                         return maze ? nlohmann::json(maze->map.size()) : nlohmann::json();
                                       }}};

const ReportFieldRegistrar kMazeHash{{"mazeHash", [] {
                                        const auto* maze = Maze();
                                        if (!maze) return nlohmann::json();
                                        char text[17];
                                        std::snprintf(text, sizeof text, "%016llx",
                                                      static_cast<unsigned long long>(maze->MazeHash()));
                                        return nlohmann::json(text);
                                      }}};

}  // namespace
}  // namespace korvath_app
