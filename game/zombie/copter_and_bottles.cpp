#include "game/zombie/copter_and_bottles.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/random.h"
#include "game/zombie/player_control.h"
#include "game/zombie/zombie_logic.h"

namespace Korvath {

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
  MaxTime = static_cast<float>(engine::random::Range(5, 10));
  MaxBullets = engine::random::Range(1, 4);
}

void CopterLogic::Update() {
  RandomSpawnerTime += engine::FrameTime();
  if (RandomSpawnerTime >= MaxTime) {
    BulletType = engine::random::Range(0, static_cast<int>(Bullets.size()));
    if (BulletType == 0) SpawnRockets = true;
    MaxTime = static_cast<float>(engine::random::Range(2, 5));
    RandomSpawnerTime = 0;
  }
  if (!SpawnRockets) return;
  delayingTime += engine::FrameTime();
  if (delayingTime < kSalvoInterval) return;
  countBullets += 1;
  OrderSpawn = OrderSpawn + 1 > 1 ? 0 : OrderSpawn + 1;
  if (OrderSpawn < static_cast<int>(Spawners.size()) && Spawners[OrderSpawn] &&
      BulletType < static_cast<int>(Bullets.size()) && Bullets[BulletType]) {
    const engine::Transform& from = *Spawners[OrderSpawn];
    engine::Instantiate(Bullets[BulletType], from.position(), from.rotation());
    ++launched;
  } else {
    ReportErrorOnce("Spawners", "no launch point " + std::to_string(OrderSpawn) + " or projectile " +
                                    std::to_string(BulletType) + "; the salvo fires nothing");
  }
  if (countBullets >= MaxBullets) {
    SpawnRockets = false;
    countBullets = 0;
    MaxBullets = engine::random::Range(1, 4);
  }
  delayingTime = 0;
}

void CopterBulletsExplosions::Start() { engine::Destroy(&object(), kLifetime); }

void CopterBulletsExplosions::Update() {
  transform().SetPosition(transform().position() + transform().forward() * (kSpeed * engine::FrameTime()));
}

void CopterBulletsExplosions::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.object) return;
  const std::string& tag = collision.object->tag();
  if (tag != "Enemy" && tag != "Explos") return;
  if (ExploPref && !collision.contacts.empty())
    engine::Instantiate(ExploPref, collision.contacts[0].point, transform().rotation());
}

void BottleSpawner::Update() {
  if (!OnZombie) {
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
  timeSpawn = 0;
  if (!BottlePref) {
    ReportErrorOnce("BottlePref", "no bottle template; nothing is thrown");
    return;
  }
  engine::SceneObject* bottle = engine::Instantiate(BottlePref, transform().position(), transform().rotation());
  if (engine::Rigidbody* body = bottle ? bottle->GetComponent<engine::Rigidbody>() : nullptr)
    body->AddForce(transform().forward() * speed);
  if (engine::SceneObject* cam = engine::FindByName(PlayerControl::kObjectName))
    if (auto* control = cam->GetComponent<PlayerControl>()) ++control->bottlesThrown;
  if (OnZombie)
    if (ZombieLogic* thrower = object().GetComponentInParent<ZombieLogic>()) thrower->Reached("threw");
}

void BottleExplosion::Start() { engine::Destroy(&object(), kLifetime); }

void BottleExplosion::OnTriggerEnter(engine::Collider& other) {
  if (other.object().tag() != "Explosions") return;
  if (GlassPref) engine::Instantiate(GlassPref, transform().position(), transform().rotation());
  engine::Destroy(&object());
}

}  // namespace Korvath
