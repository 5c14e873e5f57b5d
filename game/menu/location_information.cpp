/*
 * Registers the three fields of LocationInformation under their own names; the component has no
 * logic of its own.
 */
#include "game/menu/location_information.h"

namespace Korvath {

KORVATH_REGISTER(LocationInformation) {
  t.Field("availableSceneImage", &LocationInformation::availableSceneImage)
      .Field("SceneIndex", &LocationInformation::SceneIndex)
      .Field("information", &LocationInformation::information);
}

}  // namespace Korvath
