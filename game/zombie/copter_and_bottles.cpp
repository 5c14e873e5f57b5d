/*
 * Runs the helicopter's salvos, the flight and blasts of its projectiles, and the throwing and
 * shattering of bottles. The classes work through timers that add up frame time and through
 * templates they instantiate, and do not call each other. CopterLogic and BottleSpawner create
 * objects, while CopterBulletsExplosions and BottleExplosion limit their own object's lifetime
 * from Start. Run totals go through Tally to PlayerControl, and a scene without one simply isn't
 * counted.
 */
#include "game/zombie/copter_and_bottles.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/random.h"
#include "game/zombie/player_control.h"
#include "game/zombie/zombie_logic.h"

namespace Korvath {
namespace {

/// Adds to the scenario's run totals on PlayerControl, when the scene has one.
template <class Fn>
void Tally(Fn&& add) {
  // The lookup by name is repeated on each call, so no pointer is kept that could outlive the
  // scene.
  if (engine::SceneObject* cam = engine::FindByName(PlayerControl::kObjectName))
    if (auto* control = cam->GetComponent<PlayerControl>()) add(*control);
}

}  // namespace

KORVATH_REGISTER(CopterLogic) {
  t.Field("Spawners", &CopterLogic::Spawners)
      .Field("Bullets", &CopterLogic::Bullets)
      .Field("RandomSpawnerTime", &CopterLogic::RandomSpawnerTime)
      .Field("MaxTime", &CopterLogic::MaxTime)
      .Field("delayingTime", &CopterLogic::delayingTime)
      .Field("BulletType", &CopterLogic::BulletType)
      .Field("countBullets", &CopterLogic::countBullets)
      .Field("MaxBullets", &CopterLogic::MaxBullets)
      .Field("OrderSpawn", &CopterLogic::OrderSpawn)
      .Field("SpawnRockets", &CopterLogic::SpawnRockets);
}

KORVATH_REGISTER(CopterBulletsExplosions) { t.Field("ExploPref", &CopterBulletsExplosions::ExploPref); }

KORVATH_REGISTER(BottleSpawner) {
  t.Field("BottlePref", &BottleSpawner::BottlePref)
      .Field("OnZombie", &BottleSpawner::OnZombie)
      .Field("timeSpawn", &BottleSpawner::timeSpawn)
      .Field("MaxTimeSpawn", &BottleSpawner::MaxTimeSpawn)
      .Field("speed", &BottleSpawner::speed);
}

KORVATH_REGISTER(BottleExplosion) { t.Field("GlassPref", &BottleExplosion::GlassPref); }

void CopterLogic::Start() {
  // The upper bound is exclusive: the first draw comes after 5 to 9 whole seconds, later ones
  // after 2 to 4.
  MaxTime = static_cast<float>(engine::random::Range(5, 10));
  MaxBullets = engine::random::Range(1, 4);
}

void CopterLogic::Update() {
  RandomSpawnerTime += engine::FrameTime();
  if (RandomSpawnerTime >= MaxTime) {
    // With three templates, one draw in three gives 0 and starts a salvo. Other results start
    // nothing.
    BulletType = engine::random::Range(0, static_cast<int>(Bullets.size()));
    if (BulletType == 0) {
      if (!SpawnRockets) {  // a draw inside a running salvo only changes its template
        ++salvos;
        Tally([](PlayerControl& c) { ++c.copterSalvos; });
      }
      SpawnRockets = true;
    }
    MaxTime = static_cast<float>(engine::random::Range(2, 5));
    RandomSpawnerTime = 0;
  }
  if (!SpawnRockets) return;
  // The timer is at zero when a salvo begins, so the first projectile leaves about 0.2 s after the
  // draw and not at once.
  delayingTime += engine::FrameTime();
  if (delayingTime < kSalvoInterval) return;
  // Counted even when nothing can be launched, so a salvo with missing scene data still comes to
  // its end.
  countBullets += 1;
  // Alternates between 1 and 0. Starting from 0, the very first launch uses Spawners[1]; the order
  // carries on from one salvo to the next, and entries past index 1 are not used.
  OrderSpawn = OrderSpawn + 1 > 1 ? 0 : OrderSpawn + 1;
  if (OrderSpawn < static_cast<int>(Spawners.size()) && Spawners[OrderSpawn] &&
      BulletType < static_cast<int>(Bullets.size()) && Bullets[BulletType]) {
    const engine::Transform& from = *Spawners[OrderSpawn];
    engine::Instantiate(Bullets[BulletType], from.position(), from.rotation());
    ++launched;
    Tally([](PlayerControl& c) { ++c.copterRockets; });
  } else {
    ReportErrorOnce("Spawners", "no launch point " + std::to_string(OrderSpawn) + " or projectile " +
                                    std::to_string(BulletType) + "; the salvo fires nothing");
  }
  if (countBullets >= MaxBullets) {
    SpawnRockets = false;
    countBullets = 0;
    MaxBullets = engine::random::Range(1, 4);
  }
  // Time beyond the interval is dropped, so a frame of 0.5 s launches one projectile and not two.
  delayingTime = 0;
}

void CopterBulletsExplosions::Start() { engine::Destroy(&object(), kLifetime); }

// Moves first, then casts a ray over the path just covered. At 60 frames per second a step is 300
// / 60 = 5 metres.
void CopterBulletsExplosions::Update() {
  const engine::Vec3 from = transform().position();
  const engine::Vec3 step = transform().forward() * (kSpeed * engine::FrameTime());
  transform().SetPosition(from + step);
  const float length = step.Length();
  // With no frame time there is no path and no direction to cast along.
  if (length <= 0) return;
  const engine::Rigidbody* own = GetComponent<engine::Rigidbody>();
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(from, step, length, engine::LayerMask::All())) {
    // The ray starts inside the projectile, so hits on its own body are left out.
    if (own && hit.rigidbody.get() == own) continue;
    Strike(hit.object.get(), hit.point);
  }
}

void CopterBulletsExplosions::OnCollisionEnter(const engine::Collision& collision) {
  // Without a contact there is no point at which to place the blast.
  if (!collision.contacts.empty()) Strike(collision.object.get(), collision.contacts[0].point);
}

void CopterBulletsExplosions::Strike(engine::SceneObject* struck, engine::Vec3 point) {
  if (!struck || (struck->tag() != "Enemy" && struck->tag() != "Explos")) return;
  // The set makes it one blast per object for each projectile. Its pointers serve only as
  // identities and are not dereferenced, so an entry may outlast its object.
  if (!struck_.insert(struck).second) return;  // the sweep and the contact report the same strike
  if (!ExploPref) {
    ReportErrorOnce("ExploPref", "no explosion template; the projectile strikes without a blast");
    return;
  }
  engine::Instantiate(ExploPref, point, transform().rotation());
  Tally([](PlayerControl& c) { ++c.rocketBlasts; });
}

// Off a zombie it waits MaxTimeSpawn, throws once with the speed from the scene and removes its
// whole object. On a zombie it repeats, drawing a new speed from 2700 to 3499 for each throw.
void BottleSpawner::Update() {
  if (!OnZombie) {
    // Stops a second throw should another update come before the removal takes effect.
    if (spawned) return;
    timeSpawn += engine::FrameTime();
    if (timeSpawn >= MaxTimeSpawn) {
      Throw();
      spawned = true;
      engine::Destroy(&object());
    }
    return;
  }
  timeSpawn += engine::FrameTime();
  if (timeSpawn >= MaxTimeSpawn) {
    speed = static_cast<float>(engine::random::Range(2700, 3500));
    Throw();
  }
}

void BottleSpawner::Throw() {
  // Reset before the template check, so a spawner without one waits a full interval before it
  // tries again.
  timeSpawn = 0;
  if (!BottlePref) {
    ReportErrorOnce("BottlePref", "no bottle template; nothing is thrown");
    return;
  }
  engine::SceneObject* bottle = engine::Instantiate(BottlePref, transform().position(), transform().rotation());
  if (engine::Rigidbody* body = bottle ? bottle->GetComponent<engine::Rigidbody>() : nullptr)
    body->AddForce(transform().forward() * speed);
  Tally([](PlayerControl& c) { ++c.bottlesThrown; });
  // Only a bottle thrown from a zombie is reported to the ZombieLogic above it.
  if (OnZombie)
    if (ZombieLogic* thrower = object().GetComponentInParent<ZombieLogic>()) thrower->Reached("threw");
}

void BottleExplosion::Start() { engine::Destroy(&object(), kLifetime); }

void BottleExplosion::OnTriggerEnter(engine::Collider& other) {
  // This tag is "Explosions", a different string from the "Explos" that Strike looks for; the two
  // must not be mixed up.
  if (other.object().tag() != "Explosions") return;
  // The glass is optional: without it the bottle is removed all the same.
  if (GlassPref) engine::Instantiate(GlassPref, transform().position(), transform().rotation());
  engine::Destroy(&object());
}

}  // namespace Korvath
