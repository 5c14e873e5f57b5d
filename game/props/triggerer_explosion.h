#pragma once
// An explosive prop: something tagged "Axe" that touches it makes it burst into a copy of its
// explosion template. A trigger contact creates the explosion at the prop and, unless the prop is
// a `Field` prop, removes the prop. A collision creates it at the first contact point and never
// removes the prop; a `Field` prop then switches its box collider off for 3 seconds, so one blow
// explodes once.
//
// The prop carries a BoxCollider (solid for collision hits, or any collider for trigger hits).
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace Korvath {

class TriggererExplosion : public engine::Component {
  KORVATH_COMPONENT(TriggererExplosion)
 public:
  /// The tag of what sets props off.
  static constexpr const char* kHitterTag = "Axe";
  /// Seconds a `Field` prop's box collider stays off after a collision hit.
  static constexpr float kRearmSeconds = 3;

  // ---- scene data -------------------------------------------------------------------------------
  /// The explosion to create.
  engine::Template ExploPrefab;
  /// The prop survives its explosions and re-arms (true), or is removed by a trigger hit (false).
  bool Field = false;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  /// Creates the explosion; without a template one error line (once) and nothing is created.
  void Explode(engine::Vec3 position);
  engine::Routine Rearm();
};

}  // namespace Korvath
