#pragma once
// One location of the menu's location list: its picture, the build index of its play scene and
// the description shown under it.
#include <string>

#include "engine/core/runtime.h"

namespace Korvath {

class LocationInformation : public engine::Component {
  KORVATH_COMPONENT(LocationInformation)
 public:
  engine::Ref<engine::SceneObject> availableSceneImage;  // shown whenever the location is shown
  int32_t SceneIndex = 0;                                 // build index of the location's play scene
  std::string information;                                // the description
};

}  // namespace Korvath
