#pragma once
// A door of the maze generator: on a template, whether it is modelled for an opening in a north or
// south side; on a placed door, its cell on the door grid (twice the room grid, so the cell between
// two rooms is the same seen from either) and whether it was turned by −90° to fit.
#include <string>

#include "engine/core/runtime.h"

namespace Korvath {

class MGDoor : public engine::Component {
  KORVATH_COMPONENT(MGDoor)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  int posX = 0, posY = 0;
  bool rotated = false;
  bool north_SouthOrentation = false;

  // ---- set by the generator on a placed door ----------------------------------------------------
  std::string templateName;
};

}  // namespace Korvath
