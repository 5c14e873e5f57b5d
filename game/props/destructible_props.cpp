/*
 * Reacts to a tagged collider entering the trigger by darkening the prop if it is lit, then
 * handing it over to physics. Each missing part is reported on its own and the remaining steps
 * still run.
 */
#include "game/props/destructible_props.h"

#include "engine/fx/renderer.h"
#include "engine/physics/physics.h"

namespace Korvath {

KORVATH_REGISTER(DestructibleProps) {
  t.Field("Lights", &DestructibleProps::Lights)
      .Field("Lamp", &DestructibleProps::Lamp)
      .Field("MeshEmmisive", &DestructibleProps::MeshEmmisive);
}

void DestructibleProps::OnTriggerEnter(engine::Collider& other) {
  if (!other.object().CompareTag(kHitterTag)) return;
  if (Lights) {
    if (engine::SceneObject* lamp = Lamp.get()) {
      lamp->SetActive(false);
    } else {
      ReportError("Lamp: not set; no light to switch off.");
    }
    engine::SceneObject* glow = MeshEmmisive.get();
    auto* renderer = glow ? glow->GetComponent<engine::Renderer>() : nullptr;
    if (renderer) {
      renderer->material().DisableKeyword(kEmissionKeyword);
    } else {
      ReportError("MeshEmmisive: not set or without a renderer; no glow to switch off.");
    }
  }
  if (auto* box = GetComponent<engine::BoxCollider>()) {
    // A trigger collider does not block other bodies, so a dynamic body that kept it would drop
    // through the floor.
    box->SetIsTrigger(false);
  } else {
    ReportError("the prop has no BoxCollider; it cannot become solid.");
  }
  if (auto* body = GetComponent<engine::Rigidbody>()) {
    // Gravity and collisions move the body only once it is no longer kinematic.
    body->SetIsKinematic(false);
  } else {
    ReportError("the prop has no Rigidbody; it cannot fall.");
  }
}

}  // namespace Korvath
