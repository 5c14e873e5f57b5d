/*
 * Registers a maze door's cell, turn and orientation as scene data; templateName is not
 * registered.
 */
#include "game/props/mg_door.h"

namespace Korvath {

KORVATH_REGISTER(MGDoor) {
  t.Field("posX", &MGDoor::posX)
      .Field("posY", &MGDoor::posY)
      .Field("rotated", &MGDoor::rotated)
      .Field("north_SouthOrentation", &MGDoor::north_SouthOrentation);
}

}  // namespace Korvath
