#pragma once
// Puts its scene object on the radar: registers it on its first frame with its own dot template,
// and unregisters it when told to (an enemy's death) or when destroyed.
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace Korvath {

class RadarableObject : public engine::Component {
  KORVATH_COMPONENT(RadarableObject)
 public:
  /// The template of this object's dot: a UI object with an Image.
  engine::Template image;

  /// Takes this object's dot off the radar (nothing happens when it is not registered).
  void DestroyRadarObject();

  void Start() override;
  void OnDestroy() override;
};

}  // namespace Korvath
