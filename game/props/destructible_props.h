#pragma once
// A breakable prop: fixed until something tagged "Axe" touches it, then a free physics body for
// good. The prop carries a BoxCollider set up as a trigger and a kinematic Rigidbody; the hit makes
// the collider solid and the body dynamic, so that it falls and tumbles, and switches its light off
// when it has one. Later hits change nothing.
#include "engine/core/runtime.h"

namespace engine {
class Collider;
}  // namespace engine

namespace Korvath {

class DestructibleProps : public engine::Component {
  KORVATH_COMPONENT(DestructibleProps)
 public:
  static constexpr const char* kHitterTag = "Axe";
  static constexpr const char* kEmissionKeyword = "_EMISSION";

  // ---- scene data -------------------------------------------------------------------------------
  /// The prop carries a light that goes out when it breaks.
  bool Lights = false;
  /// The light object to hide.
  engine::Ref<engine::SceneObject> Lamp;
  /// The glowing mesh whose emission goes off.
  engine::Ref<engine::SceneObject> MeshEmmisive;

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Korvath
