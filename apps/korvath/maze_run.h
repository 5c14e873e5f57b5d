#pragma once
// The maze in runs of sim and play: --seed N gives the scene's maze generators that seed, and the
// run report gains mazeRooms and mazeHash (see maze_run.cpp).
#include <optional>

namespace korvath_app {

/// Before the first frame of a loaded scene: every MGMazeGenerator takes `seed` as its randomSeed
/// and draws none from the clock. A seed outside 0..2147483647 is refused with a line on stderr
/// (false) when the scene has a generator; without a seed or a generator nothing changes.
bool ApplyMazeSeed(const std::optional<unsigned long long>& seed);

}  // namespace korvath_app
