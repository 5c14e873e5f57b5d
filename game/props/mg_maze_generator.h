#pragma once
// Builds a maze of room templates on a square grid on its first frame (with `generateOnRuntime`):
//  1. seeds the global random generator with `randomSeed` (drawn from the clock first with
//     `newSeedOnGenerate`) and places a copy of `startRoom` at cell (0, 0);
//  2. grows the maze `roomsCountToGenerate` times by one room at the first free opening, choosing
//     a template and a quarter turn at random that agree with the neighbouring rooms, then up to
//     5 × `minDistanceToFinish` times more until the finish room is placed;
//  3. closes every open end with a room that is walled wherever it has no neighbour;
//  4. puts up to `doorsCount` doors into openings of rooms taken in a random order, one per room
//     at most and one per opening.
// One seed with the same templates and settings gives the same maze.
//
// The finish room: while no finish room stands yet and the new room's nearest neighbour is at
// least `minDistanceToFinish` steps from the start (or the maze already holds
// `roomsCountToGenerate` rooms), the first template tried for a new room is `finishRoom`. It
// obeys the same rules as the other templates except that it may have a single opening, so it
// usually ends a corridor; once it stands the second growth phase stops. Without a `finishRoom`
// no finish is placed. The closing pass tries it too, so a maze that grew without one still gets
// one at a dead end when it fits.
//
// Limits: `roomsCountToGenerate` + 5 × `minDistanceToFinish` may not exceed kMaxGrowthSteps; a
// larger or negative setting is refused with one error line and no maze. Open ends that no
// template can close are counted in one error line. Templates without their component are left
// out with one error line each.
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "game/props/mg_door.h"
#include "game/props/mg_maze_room.h"

namespace Korvath {

class MGMazeGenerator : public engine::Component {
  KORVATH_COMPONENT(MGMazeGenerator)
 public:
  /// Largest number of growth steps a generation takes.
  static constexpr int kMaxGrowthSteps = 250000;
  /// Largest distance of the start room's cell from the origin, in cells.
  static constexpr int kMaxGridCell = 100000000;

  // ---- scene data -------------------------------------------------------------------------------
  engine::Template startRoom;
  engine::Template finishRoom;
  int roomsCountToGenerate = 0;
  int minDistanceToFinish = 0;
  int doorsCount = 0;
  /// Side of a grid cell, world units.
  int roomWallLength = 0;
  std::vector<engine::Template> rooms;
  std::vector<engine::Template> doors;
  bool newSeedOnGenerate = false;
  int randomSeed = 0;
  bool generateOnRuntime = true;

  // ---- runtime state ----------------------------------------------------------------------------
  /// Placed rooms in placement order (the start room first).
  std::vector<engine::Ref<MGMazeRoom>> map;
  /// Placed doors in placement order.
  std::vector<engine::Ref<MGDoor>> doormap;
  bool finishPut = false;

  void Start() override;
  /// Builds the maze. Throws std::runtime_error for a start room without MGMazeRoom or a room
  /// list that lacks a room with 1, 2, 3 or 4 openings (the maze then stays unbuilt).
  void Generate();

  /// A hash of every placed room's template, cell and turn and every door's template, cell and
  /// turn, in placement order: equal for equal mazes.
  uint64_t MazeHash() const;
  /// The seed `newSeedOnGenerate` draws: the current UTC time as 100-nanosecond ticks since
  /// 1 January of year 1 with bit 62 set, modulo 2147483647.
  static int ClockSeed(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  /// The door-phase order of `count` room indices: from (0), index i goes to a random position
  /// in [0, i] of the list built so far. Draws count − 1 random integers.
  static std::vector<int> RandomOrder(int count);

  /// Grid neighbour of a cell in direction d (0 north, 1 east, 2 south, 3 west).
  static void Step(int d, int& x, int& y);

 private:
  struct Candidate {
    engine::Template tmpl;
    MGMazeRoom* probe = nullptr;  // a copy under the inactive probe holder, alive during Generate
  };
  /// Side masks (per direction 0 either, 1 open, 2 closed) as numbers 0..80.
  static constexpr int kMaskCodes = 81;

  void addNewRoom();
  bool putRoomAt(int x, int y, bool deadEnd);
  void finalizeMaze();
  bool putDoor(MGMazeRoom& room, int dir);
  void removeRoomAt(int x, int y);
  MGMazeRoom* getRoomAt(int x, int y) const;
  bool emptySlotInMap(int x, int y) const { return getRoomAt(x, y) == nullptr; }
  static int entranceAt(const MGMazeRoom* room, int dir);

  void AddRoom(MGMazeRoom& room);
  void Attach(MGMazeRoom& room, int count);
  static uint64_t Cell(int x, int y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  }
  /// The side mask of an empty cell from its neighbours (0s become 2 for a dead end), its number,
  /// and the smallest distance among the neighbours (−1 without any).
  int MaskAt(int x, int y, bool deadEnd, int mask[4], MGMazeRoom* neighbours[4], int& minDist) const;
  /// Whether the finish room is tried first at a cell whose neighbours are that near the start.
  bool FinishTurn(int minDist) const;
  /// A growth step at this empty cell cannot succeed: no room with two or more openings fits it
  /// in any turn, nor the finish room when it is due there.
  bool Hopeless(int x, int y) const;
  /// Keeps room `index` in the growth candidates exactly while it is open towards an empty cell
  /// that is not hopeless.
  void RefreshGrowthCandidate(std::size_t index);
  /// After a room was placed at (x, y): the candidates whose cells it touched.
  void RefreshAround(int x, int y);

  // Generation state (valid during Generate).
  std::vector<Candidate> roomCandidates_;
  Candidate finishCandidate_;
  std::vector<Candidate> doorCandidates_;
  bool growingFits_[kMaskCodes] = {};                // some room with 2+ openings fits the mask
  bool finishFits_[kMaskCodes] = {};                 // the finish room fits the mask
  std::vector<MGMazeRoom*> placed_;                  // the rooms of `map`, as pointers
  std::unordered_map<uint64_t, MGMazeRoom*> cells_;  // room by grid cell
  std::unordered_map<const MGMazeRoom*, std::size_t> indexOf_;  // map index by room (growth phases)
  std::set<std::size_t> growthCandidates_;           // map indices of rooms a growth step may extend
  bool growing_ = false;
  bool countReached_ = false;                        // the maze held roomsCountToGenerate rooms
  std::unordered_set<uint64_t> doorCells_;           // door-grid cells with a door
  long long openEndsTotal_ = 0;                      // sum of exits − attached over `map`
};

}  // namespace Korvath
