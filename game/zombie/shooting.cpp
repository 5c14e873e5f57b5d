/*
 * Turns a held mouse button into timed shots and shots into damage. Update spends ammunition and
 * raises Shoot; FixedUpdate answers the flag with a ray and, on a zombie, lowers ZombieLogic::life
 * and sets ZombieLife::receive, which those components act on in their own updates. Reloads are
 * only requested here, through PlayerControl::reload. The aiming component reads
 * PlayerControl::stateAnim to pick the target that the body and lower spine follow.
 */
#include "game/zombie/shooting.h"

#include "engine/audio/audio_source.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/platform/random.h"
#include "game/zombie/player_control.h"
#include "game/zombie/zombie_life.h"
#include "game/zombie/zombie_logic.h"

namespace Korvath {

KORVATH_REGISTER(Shooting) {
  t.Field("Light", &Shooting::Light)
      .Field("PlayerAnim", &Shooting::PlayerAnim)
      .Field("Flashes", &Shooting::Flashes)
      .Field("TimingQueue", &Shooting::TimingQueue)
      .Field("MaxTiming", &Shooting::MaxTiming)
      .Field("LightIntensity", &Shooting::LightIntensity)
      .Field("LitQueue", &Shooting::LitQueue)
      .Field("DelayHurt", &Shooting::DelayHurt)
      .Field("charging", &Shooting::charging)
      .Field("Shoot", &Shooting::Shoot)
      .Field("reloading", &Shooting::reloading)
      .Field("Spawner", &Shooting::Spawner)
      .Field("ExploBlood", &Shooting::ExploBlood)
      .Field("ReloadingSound", &Shooting::ReloadingSound)
      .Field("BulletsFlyBy", &Shooting::BulletsFlyBy)
      .Field("EnoughSound", &Shooting::EnoughSound)
      .Field("BloodHits", &Shooting::BloodHits)
      .Field("BulletsCount", &Shooting::BulletsCount)
      .Field("capacity", &Shooting::capacity);
}

KORVATH_REGISTER(ComboTest) {
  t.Field("Parent", &ComboTest::Parent)
      .Field("MainCamera", &ComboTest::MainCamera)
      .Field("target", &ComboTest::target)
      .Field("state", &ComboTest::state)
      .Field("lowerSpine", &ComboTest::lowerSpine);
}

namespace {

// Returns a random clip, or null for an empty list. Range must leave out its upper bound for the
// index to stay valid. The pointer goes into the vector, so use it before the list changes.
const engine::AudioClipRef* Pick(const std::vector<engine::AudioClipRef>& clips) {
  if (clips.empty()) return nullptr;
  return &clips[engine::random::Range(0, static_cast<int>(clips.size()))];
}

}  // namespace

void Shooting::PlayOnce(const engine::AudioClipRef& clip, float volume) {
  if (!clip) return;
  if (auto* s = object().GetComponent<engine::AudioSource>()) s->PlayOneShot(clip, volume);
}

void Shooting::LightOff() {
  if (engine::Light* l = Lit.get()) l->intensity = 0;
}

void Shooting::Start() {
  if (Light) Lit = Light->GetComponent<engine::Light>();
  if (!Lit) ReportErrorOnce("Light", "no muzzle light; the gun fires without its flicker");
  BulletsCount = kMagazine;
}

void Shooting::Update() {
  // Needs a fresh press: holding the button through the last round does not ask for a reload.
  if (engine::Input::GetMouseButtonDown(0) && BulletsCount <= 0) {
    if (EnoughSound.size() > 0) PlayOnce(EnoughSound[0], 0.7f);
    reloading = true;
  }
  if (reloading) {
    // The request lasts one frame. With capacity below 1 it is dropped and no reload sound plays.
    if (BulletsCount <= 0 && capacity >= 1) {
      PlayerControl* control = PlayerAnim ? PlayerAnim->GetComponent<PlayerControl>() : nullptr;
      if (control) {
        control->reload = true;
      } else {
        ReportErrorOnce("PlayerAnim", "no PlayerControl to reload the gun");
      }
      PlayOnce(ReloadingSound, 1);
    }
    reloading = false;
  }
  if (engine::Input::GetMouseButton(0) && BulletsCount >= 1) {
    charging = true;
    // Both timers grow only while the button is held with rounds left. With MaxTiming 0.1 and
    // frames of 0.04 s, TimingQueue reads 0.04, 0.08, 0.12 and fires on the third frame; the extra
    // 0.02 is discarded, and a long frame still gives one shot.
    TimingQueue += engine::FrameTime();
    LitQueue += engine::FrameTime();
    // Lit from 0.05 s, dark again from 0.1 s. The second test must come last so that it wins when
    // one frame passes both limits.
    if (LitQueue >= 0.05f)
      if (engine::Light* l = Lit.get()) l->intensity = LightIntensity;
    if (LitQueue >= 0.1f) {
      LightOff();
      LitQueue = 0;
    }
    if (TimingQueue >= MaxTiming) {
      Shoot = true;
      ++shotsFired;
      if (auto* s = object().GetComponent<engine::AudioSource>()) {
        if (s->clip) s->Play();
      }
      if (const auto* c = Pick(BulletsFlyBy)) PlayOnce(*c, 0.7f);
      if (engine::ParticleSystem* f = Flashes.get()) f->Play();
      BulletsCount -= 1;
      // The release branch below needs a round left, so the last shot has to put the light out
      // here.
      if (BulletsCount <= 0) {
        if (EnoughSound.size() > 1) PlayOnce(EnoughSound[1], 1);
        LightOff();
      }
      charging = false;
      TimingQueue = 0;
    }
  }
  // Release drops the part-built interval and also ends the retries of a ray that has hit nothing
  // yet.
  if (engine::Input::GetMouseButtonUp(0) && BulletsCount >= 1) {
    LightOff();
    TimingQueue = 0;
    charging = false;
    Shoot = false;
  }
}

void Shooting::FixedUpdate() {
  if (!Shoot || !Spawner) return;
  auto hit = engine::Physics::Raycast(Spawner->position(), Spawner->forward(), engine::kInfinity,
                                      engine::LayerMask::All());
  if (!hit || !hit->object) return;
  engine::SceneObject& hitObject = *hit->object;
  if (hitObject.tag() == "Enemy") {
    if (ExploBlood) engine::Instantiate(ExploBlood, hit->point, engine::Quat::Identity());
    if (const auto* c = Pick(BloodHits)) PlayOnce(*c, 0.5f);
    // The collider's own ZombieLife only points to the zombie; the logic and the reaction sit on
    // the object it names.
    ZombieLife* relay = hitObject.GetComponent<ZombieLife>();
    engine::SceneObject* zombie = relay ? relay->Zombie.get() : nullptr;
    ZombieLogic* logic = zombie ? zombie->GetComponent<ZombieLogic>() : nullptr;
    // Grows per hit, not with time: at 0.02 s a hit, the third one reaches 0.06 and may play a
    // cry.
    DelayHurt += engine::FrameTime();
    if (DelayHurt >= 0.05f) {
      if (logic && !logic->BigZombie && logic->ZombieHurts.size() >= 2) {
        if (auto* s = zombie->GetComponent<engine::AudioSource>())
          s->PlayOneShot(logic->ZombieHurts[engine::random::Range(0, 2)], 1);
      }
      DelayHurt = 0;
    }
    if (logic) {
      logic->life -= kDamage;
      ++zombieHits;
      if (ZombieLife* life = zombie->GetComponent<ZombieLife>()) life->receive = true;
    } else {
      ReportErrorOnce("Zombie", "hit collider " + hitObject.Path() + " names no zombie");
    }
  }
  Shoot = false;
}

// Exempts only this pair of colliders, and only after their first contact has been reported.
void Shooting::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.object || collision.object->tag() != "Axe" || !collision.collider) return;
  if (auto* own = object().GetComponent<engine::Collider>())
    engine::Physics::IgnoreCollision(*own, *collision.collider);
}

void ComboTest::LateUpdate() {
  PlayerControl* control = MainCamera ? MainCamera->GetComponent<PlayerControl>() : nullptr;
  if (control) state = control->stateAnim;
  if (state < 0 || state >= static_cast<int>(target.size()) || !target[state] || !Parent) return;
  engine::Transform& body = Parent->transform();
  const engine::Vec3 to = target[state]->position() - body.position();
  // A zero vector gives no direction to look along.
  if (to.x == 0 && to.z == 0 && to.y == 0) return;
  const engine::Quat goal = engine::Quat::LookRotation(to);
  const engine::Quat turned = engine::Slerp(body.rotation(), goal, engine::FrameTime() * 100);
  // Keeps only the yaw, so the body stays upright when the target is higher or lower.
  body.SetEulerAngles({0, turned.EulerAngles().y, 0});
  if (lowerSpine) lowerSpine->SetEulerAngles(target[state]->eulerAngles());
}

}  // namespace Korvath
