// The scene's "physics" settings, read once at scene load.
#include "engine/physics/detail/scene_settings.h"

#include "engine/core/layers.h"
#include "engine/core/scene_json.h"
#include "engine/physics/detail/shape.h"
#include "engine/platform/log.h"

namespace engine::physics_detail {

// Starts from the defaults in PhysicsSettings and overwrites only what passes its checks, so a
// scene that isn't an object or has no "physics" key yields the defaults. Each problem is logged
// and skipped, and the remaining keys are still read.
PhysicsSettings ReadPhysicsSettings(const nlohmann::json& scene) {
  PhysicsSettings s;
  std::string name = scene.is_object() ? scene.value("name", std::string("scene")) : std::string("scene");
  if (scene.is_object() && scene.contains("physics")) {
    const auto& p = scene["physics"];
    auto error = [&name](const std::string& key, const std::string& what) {
      log::Error("Physics: " + name + ": physics." + key + ": " + what);
    };
    if (!p.is_object()) {
      error("", "must be an object {\"gravity\": [x, y, z], \"ignoreLayerCollisions\": [[a, b], ...]}");
    } else {
      for (auto it = p.begin(); it != p.end(); ++it) {
        if (it.key() == "gravity") {
          const auto& v = it.value();
          // The array and size tests come first so that v[0] to v[2] exist when they are read.
          // Finiteness is tested after narrowing to float, because a number that fits a double can
          // be too large for a float.
          if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number() &&
              Finite(Vec3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()})) {
            s.gravity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
          } else {
            error("gravity", "must be three finite numbers [x, y, z]; using (0, -9.81, 0)");
          }
        } else if (it.key() == "ignoreLayerCollisions") {
          const auto& list = it.value();
          if (!list.is_array()) {
            error("ignoreLayerCollisions", "must be a list of layer pairs [[\"A\", \"B\"], ...]");
            continue;
          }
          for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& pair = list[i];
            std::string where = "ignoreLayerCollisions[" + std::to_string(i) + "]";
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
              error(where, "must be two layer names");
              continue;
            }
            int a = NameToLayer(pair[0].get<std::string>()), b = NameToLayer(pair[1].get<std::string>());
            if (a < 0 || b < 0) {
              error(where, "there is no layer named \"" + pair[a < 0 ? 0 : 1].get<std::string>() + "\"");
              continue;
            }
            // Written both ways so that either layer's row answers the question: layers 3 and 8
            // set bit 8 in row 3 and bit 3 in row 8. Layer numbers must be 0 to 31 here, and
            // repeating a pair changes nothing.
            s.ignoreLayers[a] |= 1u << b;
            s.ignoreLayers[b] |= 1u << a;
          }
        } else if (it.key() != "comment") {
          // A "comment" key is accepted silently, which leaves room for notes in the JSON.
          error(it.key(), "unknown setting (known: gravity, ignoreLayerCollisions)");
        }
      }
    }
  }
  return s;
}

}  // namespace engine::physics_detail
