#include "game/player/bullet.h"

#include <string>

#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "game/flow/tags.h"

namespace Korvath {

KORVATH_REGISTER(Bullet) {
  t.Field("startSpeed", &Bullet::startSpeed)
      .Field("damage", &Bullet::damage)
      .Field("bulletHole", &Bullet::bulletHole)
      .Field("groundHole", &Bullet::groundHole)
      .Field("metalHole", &Bullet::metalHole)
      .Field("concreteHole", &Bullet::concreteHole)
      .Field("bulletHoleLifetime", &Bullet::bulletHoleLifetime)
      .Field("bulletGroundImpact", &Bullet::bulletGroundImpact)
      .Field("bulletMetalImpact", &Bullet::bulletMetalImpact)
      .Field("bulletConcreteImpact", &Bullet::bulletConcreteImpact);
}

namespace {

/// Seconds a bullet rests on its hit point: several physics steps (0.02 s each).
constexpr float kRestAfterHit = 0.1f;

// Creates a copy of `effect` at the hit point with its up axis along the surface normal.
engine::SceneObject* SpawnOnSurface(const Bullet& bullet, const engine::Template& effect, const char* field,
                                    const engine::RaycastHit& hit) {
  if (!effect) {
    bullet.ReportError(std::string(field) + ": no template set; the hit leaves no effect");
    return nullptr;
  }
  return engine::Instantiate(effect, hit.point, engine::Quat::FromToRotation(engine::Vec3::Up(), hit.normal));
}

// An impact effect lives as long as its particle effect plays one cycle.
void SpawnImpact(const Bullet& bullet, const engine::Template& effect, const char* field,
                 const engine::RaycastHit& hit) {
  engine::SceneObject* impact = SpawnOnSurface(bullet, effect, field, hit);
  if (!impact) return;
  const engine::ParticleSystem* particles = impact->GetComponentInChildren<engine::ParticleSystem>();
  if (!particles) {
    // Without a particle effect nothing says how long it should last; it must not stay forever.
    bullet.ReportError(std::string(field) + ": template '" + effect.name() + "' has no ParticleSystem; the copy is removed at once");
    engine::Destroy(impact);
    return;
  }
  engine::Destroy(impact, particles->main.duration);
}

}  // namespace

void Bullet::Start() {
  engine::Rigidbody* body = GetComponent<engine::Rigidbody>();
  if (body) {
    body->SetIsKinematic(true);  // moved by this component, not by forces
  } else {
    ReportError("rb: the bullet object has no Rigidbody; it flies but pushes nothing");
  }
  rb = body;
  if (auto* capsule = GetComponent<engine::CapsuleCollider>()) {
    capsule->SetIsTrigger(true);
  } else {
    ReportError("rb: the bullet object has no CapsuleCollider; nothing can read its damage on contact");
  }

  shootTime = static_cast<float>(engine::GameTime());
  startingPosition = transform().position();
  startingAngle = transform().forward();
}

void Bullet::Update() {
  if (stopped_) return;

  engine::Transform& t = transform();
  const float elapsed = static_cast<float>(engine::GameTime()) - shootTime;
  const engine::Vec3 next = startingPosition + startingAngle * startSpeed * elapsed;
  t.LookAt(next);  // no turn when the bullet has not moved (first frame, paused game)
  const engine::Vec3 here = t.position();
  const float d = engine::Distance(here, next);
  const float t1 = engine::FrameTime();
  const float t2 = engine::FrameTime();

  // Solid colliders only: a trigger volume (a ladder's) is no obstacle. The player, a soldier or a
  // car stops the bullet on its solid collider, and the bullet resting there touches its trigger.
  std::optional<engine::RaycastHit> hit;
  if (d > 0) hit = engine::Physics::Raycast(here, startingAngle, d, engine::Physics::DefaultRaycastLayers());
  if (!hit) {
    t.SetPosition(next);
    return;
  }

  // The bullet stays on the hit point, so that nothing beyond the first solid hit is touched, for
  // the physics steps that deliver its contact to what it hit; then it is gone.
  t.SetPosition(hit->point);
  stopped_ = true;
  hitPoint_ = hit->point;
  engine::Destroy(&object(), kRestAfterHit);

  // The bullet's kinetic energy for the speed covered this frame pushes the body it hit. A frame
  // of zero length covers no distance and so cannot hit; the test keeps the push finite all the same.
  if (t1 > 0 && t2 > 0) {
    // Read on a hit only: the body's record is memory the flight does not otherwise touch.
    engine::Rigidbody* body = rb.get();
    const float m = body ? body->mass : 0.0f;
    const float push = (d / t1) * (d / t2) * m * 0.5f;
    const engine::Vec3 force = t.forward() * push;
    if (engine::SceneObject* hitObject = hit->object.get()) {
      if (auto* other = hitObject->GetComponent<engine::Rigidbody>()) other->AddForceAtPosition(force, hit->point);
    }
  }

  const engine::SceneObject* target = hit->object.get();
  if (!target) return;
  if (target->CompareTag(Tags::Player) || target->TagContains(Tags::Enemy)) return;

  if (target->CompareTag(Tags::Ground)) {
    if (groundHole) {
      if (engine::SceneObject* hole = SpawnOnSurface(*this, groundHole, "groundHole", *hit)) {
        engine::Destroy(hole, bulletHoleLifetime);
      }
    }
    SpawnImpact(*this, bulletGroundImpact, "bulletGroundImpact", *hit);
  } else if (target->CompareTag(Tags::Metal) || target->CompareTag(Tags::Concrete)) {
    const bool metal = target->CompareTag(Tags::Metal);
    const engine::Template& mark = metal ? (metalHole ? metalHole : bulletHole) : (concreteHole ? concreteHole : bulletHole);
    if (engine::SceneObject* hole = SpawnOnSurface(*this, mark, "bulletHole", *hit)) {
      engine::Destroy(hole, bulletHoleLifetime);
    }
    if (metal) {
      SpawnImpact(*this, bulletMetalImpact, "bulletMetalImpact", *hit);
    } else {
      SpawnImpact(*this, bulletConcreteImpact, "bulletConcreteImpact", *hit);
    }
  }
}

}  // namespace Korvath
