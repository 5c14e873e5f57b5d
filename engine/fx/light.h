#pragma once
// Lights: headless they are values (kind, colour, intensity, range) that the window renderer uses
// and game code switches; the component's enabled flag turns the light on and off.
#include <utility>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {

enum class LightType { Point, Spot, Directional };
template <>
struct EnumNames<LightType> {
  static const std::vector<std::pair<const char*, LightType>>& list();
};

/// Scene data: {"type": "Light", "lightType": "point", "color": [1, 0.9, 0.7], "intensity": 2, "range": 8}
class Light : public Component {
  KORVATH_COMPONENT(Light)
 public:
  LightType lightType = LightType::Point;
  Color color = Color::White();
  float intensity = 1;   // 0 is dark
  float range = 10;      // metres (point and spot)
  float spotAngle = 30;  // degrees (spot)
};

}  // namespace engine
