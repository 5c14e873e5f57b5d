/*
 * Answers whether a maze room template can satisfy a mask of required and forbidden openings.
 * `fitsMask` picks a random first turn and tries up to four turns through `FitsInTurn`, which
 * reads each side with `SideOpen`.
 */
#include "game/props/mg_maze_room.h"

#include "engine/platform/random.h"

namespace Korvath {

KORVATH_REGISTER(MGMazeRoom) {
  t.Field("north", &MGMazeRoom::north)
      .Field("east", &MGMazeRoom::east)
      .Field("south", &MGMazeRoom::south)
      .Field("west", &MGMazeRoom::west)
      .Field("genPosX", &MGMazeRoom::genPosX)
      .Field("genPosY", &MGMazeRoom::genPosY)
      .Field("rotated", &MGMazeRoom::rotated)
      .Field("attached", &MGMazeRoom::attached)
      .Field("distance", &MGMazeRoom::distance)
      .Op("InitMaze", &MGMazeRoom::InitMaze);
}

bool MGMazeRoom::SideOpen(int side) const {
  switch (side & 3) {
    case 0: return north;
    case 1: return east;
    case 2: return south;
    default: return west;
  }
}

bool MGMazeRoom::FitsInTurn(const int entrances[4], int turn) const {
  for (int i = 0; i < 4; ++i) {
    // Direction i shows modelled side (turn + rotated + i) mod 4: with turn 3, rotated 0 and i 2,
    // the sum 5 selects side 1, east.
    const bool open = SideOpen((turn & 3) + i + (rotated & 3));  // & 3: any stored turn counts modulo 4
    if ((entrances[i] == 1 && !open) || (entrances[i] == 2 && open)) return false;
  }
  return true;
}

bool MGMazeRoom::fitsMask(const int entrances[4], int& turn) const {
  turn = 0;
  const int start = engine::random::Range(0, 4);
  for (int a = 0; a < 4; ++a) {
    if (FitsInTurn(entrances, start + a)) {
      // start + a can reach 6, so it is reduced to 0..3 before the caller gets it.
      turn = (start + a) & 3;
      return true;
    }
  }
  return false;
}

}  // namespace Korvath
