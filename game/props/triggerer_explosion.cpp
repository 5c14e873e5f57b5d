/*
 * Creates an explosion when an object with the hitter tag touches the prop, by trigger or by
 * collision. Both callbacks end up in `Explode`, which copies the template with the prop's
 * rotation. The collision path also starts `Rearm`, which turns the box collider on again after a
 * wait.
 */
#include "game/props/triggerer_explosion.h"

#include "engine/physics/physics.h"
#include "engine/platform/log.h"

namespace Korvath {

KORVATH_REGISTER(TriggererExplosion) {
  t.Field("ExploPrefab", &TriggererExplosion::ExploPrefab).Field("Field", &TriggererExplosion::Field);
}

void TriggererExplosion::Start() {
  if (!ExploPrefab) ReportErrorOnce("noPrefab", "ExploPrefab: no template set; hits create no explosion.");
}

void TriggererExplosion::Explode(engine::Vec3 position) {
  if (!ExploPrefab) {
    ReportErrorOnce("noPrefab", "ExploPrefab: no template set; the hit creates no explosion.");
    return;
  }
  engine::Instantiate(ExploPrefab, position, transform().rotation());
}

void TriggererExplosion::OnTriggerEnter(engine::Collider& other) {
  if (!other.object().CompareTag(kHitterTag)) return;
  Explode(transform().position());
  // Comes after `Explode`, which still reads this prop's transform.
  if (!Field) engine::Destroy(&object());
}

void TriggererExplosion::OnCollisionEnter(const engine::Collision& collision) {
  const engine::SceneObject* hitter = collision.object.get();
  if (!hitter || !hitter->CompareTag(kHitterTag)) return;
  // A collision that lists no contacts falls back to the prop's own position, since front() needs
  // a non-empty list.
  const engine::Vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts.front().point;
  if (Field) {
    if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  }
  Explode(point);
  StartRoutine(Rearm());
}

engine::Routine TriggererExplosion::Rearm() {
  co_await engine::Wait(kRearmSeconds);
  if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(true);
}

}  // namespace Korvath
