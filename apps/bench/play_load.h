#pragma once
// The load of the play-scene benchmarks ("play", "full"): the play scene loaded fresh, and bullets
// kept in flight over it; and the scratch data directory every scene benchmark plays in.
#include <filesystem>
#include <vector>

#include "engine/core/runtime.h"

namespace korvath_bench {

/// A 60 Hz frame, seconds.
constexpr float kFrame = 1.0f / 60.0f;

/// An empty data directory of its own while it lives (the player's component reads the save file
/// on creation), removed afterwards.
class ScratchDataDirectory {
 public:
  explicit ScratchDataDirectory(const char* name);
  ~ScratchDataDirectory();
  ScratchDataDirectory(const ScratchDataDirectory&) = delete;
  ScratchDataDirectory& operator=(const ScratchDataDirectory&) = delete;

 private:
  std::filesystem::path dir_;
};

/// Resets the runtime, seeds the random numbers with 1 and loads the play scene. False when it
/// does not load.
bool LoadPlayScene();

/// Bullets of one template kept in flight over the play scene. Each starts at a random place inside
/// the walls, 0.5 to 6 m up, flying in a random horizontal direction tilted by up to 3 degrees,
/// and lives 0.3 to 1 times a weapon's bullet lifetime of 1.5 s: most fly their whole life, some
/// end on a box or the ground.
class BulletsInFlight {
 public:
  BulletsInFlight(engine::Template bullet, int count);
  /// Replaces every bullet that is gone, or whose body is no longer kinematic, with a new one.
  /// A bullet that hits something rests on the hit point (still kinematic) until it is destroyed
  /// 0.1 s later, and is replaced then. Returns how many it fired.
  int TopUp();
  int count() const { return static_cast<int>(bullets_.size()); }

 private:
  engine::Template bullet_;
  std::vector<engine::Ref<engine::SceneObject>> bullets_;
};

}  // namespace korvath_bench
