#pragma once
// A room of the maze generator: on a template, which of its four sides are open as modelled; on a
// placed room, also its grid cell, its quarter turns, how many of its openings are connected to a
// neighbour and its distance from the start room.
//
// Directions: 0 north (+y on the grid, +z in the world), 1 east (+x), 2 south, 3 west; the opposite
// of d is d ^ 2. A room turned by `rotated` quarter turns (each −90° about the vertical axis) shows
// its modelled side (rotated + d) mod 4 towards direction d.
#include <string>

#include "engine/core/runtime.h"

namespace Korvath {

class MGMazeRoom : public engine::Component {
  KORVATH_COMPONENT(MGMazeRoom)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  /// Open sides as modelled, before any turn.
  bool north = false, east = false, south = false, west = false;
  /// Grid cell of a placed room.
  int genPosX = 0, genPosY = 0;
  /// Quarter turns of a placed room, 0..3.
  int rotated = 0;
  /// Openings connected to a neighbour.
  int attached = 0;
  /// Steps from the start room; the generator sets −1 on a room it places until a neighbour gives
  /// it one. A start room template normally leaves it at 0.
  int distance = 0;

  // ---- set by the generator on a placed room ----------------------------------------------------
  /// Name of the template the room was copied from.
  std::string templateName;

  /// Number of open sides.
  int exits() const { return north + east + south + west; }
  /// Some opening is not connected yet.
  bool isOpen() const { return attached < exits(); }
  int openEnds() const { return exits() - attached; }
  /// Whether the modelled side `side` (0 north .. 3 west) is open.
  bool SideOpen(int side) const;
  /// Whether the placed room is open towards direction `d`.
  bool HasDirection(int d) const { return SideOpen((rotated & 3) + (d & 3)); }
  /// Does nothing; kept for scenes that call it.
  void InitMaze() {}

  /// Whether the template fits a side mask (per direction: 0 either, 1 must be open, 2 must be
  /// closed) in some quarter turn. Tries the four turns from a random one (one draw of the global
  /// random generator) and gives the first that fits in `turn`.
  bool fitsMask(const int entrances[4], int& turn) const;
  /// Whether the template fits the mask with `turn` quarter turns (no random draw).
  bool FitsInTurn(const int entrances[4], int turn) const;
};

}  // namespace Korvath
