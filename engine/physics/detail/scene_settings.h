#pragma once
// The scene's physics settings (all optional):
//   "physics": {"gravity": [0, -9.81, 0],
//               "ignoreLayerCollisions": [["Player", "Bullet"], ...]}   // layer pairs that never touch
// A bad value is logged ("Physics: scene: physics.key: problem") and the default kept.
#include <nlohmann/json.hpp>

#include <cstdint>

#include "engine/core/math.h"

namespace engine::physics_detail {

struct PhysicsSettings {
  Vec3 gravity{0, -9.81f, 0};
  uint32_t ignoreLayers[32] = {};  // bit j of row i: layers i and j never touch
};

PhysicsSettings ReadPhysicsSettings(const nlohmann::json& scene);

}  // namespace engine::physics_detail
