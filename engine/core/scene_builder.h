#pragma once
// Builds scene objects from scene data: a whole scene file, or one template copy.
// Object definition keys: name, id, tag, layer, active, position, rotation (Euler degrees), scale,
// components ([{"type": T, "id": ..., "enabled": ..., field: value...}]), children, and
// "template": "@name" to start from a template (its keys and components are overlaid: a component
// of the same type has its fields replaced, a new type is added). For the runtime only.
#include <string>

#include "engine/core/scene_json.h"

namespace engine {

class Runtime;
class SceneObject;
class Transform;
class Component;

class SceneBuilder {
 public:
  /// Scene file keys: "name", "objects" (a list of definitions), "templates" ({name: definition});
  /// other keys are settings sections that the systems read. Returns false, having logged a line
  /// that names the file, when the data is not a scene (not an object, or "objects" not a list).
  static bool BuildScene(Runtime& runtime, const nlohmann::json& scene, const std::string& file);
  /// Copies a template; position/rotation (world) replace the template's when given.
  static SceneObject* Instantiate(Runtime& runtime, const Template& t, const Vec3* position, const Quat* rotation,
                                  Transform* parent);

  // Raw flag writes while an object is being built (no hooks run).
  static void SetBuilding(SceneObject& o, bool building);
  static void SetActiveSelfRaw(SceneObject& o, bool active);
  static void SetEnabledRaw(Component& c, bool enabled);
};

}  // namespace engine
