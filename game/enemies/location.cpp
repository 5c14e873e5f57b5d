/*
 * Reduces a scaled marker to a ground rectangle for point tests.
 */
#include "game/enemies/location.h"

namespace Korvath {

Location::Location(const engine::SceneObject& locationObj) {
  const engine::Vec3 p = locationObj.transform().position();
  const engine::Vec3 s = locationObj.transform().localScale();
  // The Vec2's y holds world z; a marker at x 10 with scale 4 spans 8 to 12.
  min_ = {p.x - s.x * 0.5f, p.z - s.z * 0.5f};
  max_ = {p.x + s.x * 0.5f, p.z + s.z * 0.5f};
}

bool Location::AtThisLocation(float x, float z) const { return min_.x <= x && x <= max_.x && min_.y <= z && z <= max_.y; }

}  // namespace Korvath
