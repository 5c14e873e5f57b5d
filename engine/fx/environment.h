#pragma once
// Environment: the sky, the distance fog and the sun's shadows of a scene, for the window
// renderer (headless it is only values). The first enabled one counts; without one the renderer
// clears to the camera's background colour, draws no fog and casts shadows with its defaults.
//
// Scene data: {"type": "Environment", "skyColor": [0.3, 0.5, 0.8], "horizonColor": [0.75, 0.82, 0.9],
//              "fogDensity": 0.008, "shadows": true, "shadowDistance": 30, "shadowResolution": 1024}
#include "engine/core/runtime.h"

namespace engine {

class Environment : public Component {
  KORVATH_COMPONENT(Environment)
 public:
  Color skyColor{0.3f, 0.5f, 0.8f, 1};          // straight up
  Color horizonColor{0.75f, 0.82f, 0.9f, 1};    // at the horizon; also the fog's colour
  Color skyAmbient{0.42f, 0.45f, 0.52f, 1};     // light from above on surfaces
  Color groundAmbient{0.24f, 0.22f, 0.2f, 1};   // light from below
  float fogDensity = 0.008f;  // per metre: a share of exp(-(density x distance)^2) stays clear; 0: no fog
  bool shadows = true;        // the sun casts shadows
  float shadowDistance = 30;  // metres round the camera's view that the shadow map covers (radius)
  int shadowResolution = 1024;  // texels each way

  /// The first enabled environment of the scene, or nullptr.
  static Environment* Current();
};

}  // namespace engine
