/*
 * Staggers a shot zombie and lets it go again, and carries touches on the player to PlayerControl.
 * The gun sets receive; the next Update clears ZombieLogic::free, disables the agent and starts
 * the clip, endShoot stays set while it plays, and then both are restored. The small components
 * copy a bone rotation, raise PlayerKick and tint the hit flash.
 */
#include "game/zombie/zombie_life.h"

#include "engine/anim/clip_player.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/platform/random.h"
#include "engine/ui/graphics.h"
#include "game/zombie/player_control.h"
#include "game/zombie/zombie_logic.h"

namespace Korvath {

KORVATH_REGISTER(ZombieLife) {
  t.Field("receive", &ZombieLife::receive)
      .Field("endShoot", &ZombieLife::endShoot)
      .Field("collisions", &ZombieLife::collisions)
      .Field("FirstAction", &ZombieLife::FirstAction)
      .Field("SledgeHammer", &ZombieLife::SledgeHammer)
      .Field("AnimLen", &ZombieLife::AnimLen)
      .Field("currTime", &ZombieLife::currTime)
      .Field("Zombie", &ZombieLife::Zombie);
}

KORVATH_REGISTER(ZombieBottleLookBone) {
  t.Field("targetLook", &ZombieBottleLookBone::targetLook).Field("lowerSpine", &ZombieBottleLookBone::lowerSpine);
}

KORVATH_REGISTER(PlayerHit) { t.Field("MainCam", &PlayerHit::MainCam); }

KORVATH_REGISTER(PlayerHitEffect) { t.Field("intensity", &PlayerHitEffect::intensity); }

namespace {
constexpr const char* kHit = "Hit";
}

void ZombieLife::Start() {
  if (collisions) return;
  anim = object().GetComponent<engine::ClipPlayer>();
  if (!anim) {
    ReportErrorOnce("anim", "no ClipPlayer on the zombie; it has no hit reaction");
    return;
  }
  if (anim->FindState(kHit)) AnimLen = anim->ClipLength(kHit);
}

void ZombieLife::Update() {
  // Sledgehammer zombies do not stagger, and nothing here sets free for them.
  if (collisions || SledgeHammer) return;
  engine::ClipPlayer* clips = anim.get();
  ZombieLogic* logic = object().GetComponent<ZombieLogic>();
  engine::ClipState* hit = clips ? clips->FindState(kHit) : nullptr;
  currTime = hit ? hit->normalizedTime() * hit->length() : 0;
  if (receive) {
    if (FirstAction) {
      if (logic) logic->firstAction = true;
      FirstAction = false;
    }
    endShoot = false;
    // Jumps 0.1 to 0.5 of the clip ahead. In a 1 s clip, a hit at 0.8 that adds 0.4 leaves it at
    // 1.2; a later hit that still reads 1.2 takes the next branch and restarts at 0.3.
    if (hit && currTime < AnimLen) {
      hit->SetNormalizedTime(currTime);
      hit->SetNormalizedTime(hit->normalizedTime() + engine::random::Range(0.1f, 0.5f));
      if (logic) {
        logic->free = false;
        if (logic->agent) logic->agent->SetEnabled(false);
      }
      clips->CrossFade(kHit);
    }
    if (hit && currTime > AnimLen) {
      hit->SetNormalizedTime(0.3f);
      clips->CrossFade(kHit);
    }
    receive = false;
    endShoot = true;
    if (!clips || !clips->IsPlaying(kHit)) endShoot = false;
  } else if (endShoot && (!clips || !clips->IsPlaying(kHit))) {
    endShoot = false;
  }
  // Runs in every frame without a pending hit, so it also frees ordinary zombies at the start. A
  // first zombie stays held until it is shot. ZombieLogic::Die disables this component, or the
  // body would be freed again.
  if (!receive && !endShoot && !FirstAction && logic) {
    if (logic->agent) logic->agent->SetEnabled(true);
    logic->free = true;
  }
}

void ZombieBottleLookBone::LateUpdate() {
  if (targetLook && lowerSpine) lowerSpine->SetEulerAngles(targetLook->eulerAngles());
}

void PlayerHit::Start() {
  MainCam = engine::FindByName(PlayerControl::kObjectName);
  if (!MainCam) ReportErrorOnce("MainCam", "no object named \"Main Camera\"; hits on the player are not felt");
}

// PlayerKick is a flag, not a count: touches made before it is cleared merge into one.
void PlayerHit::OnTriggerEnter(engine::Collider& other) {
  if (other.object().tag() != "Enemy") return;
  if (PlayerControl* control = MainCam ? MainCam->GetComponent<PlayerControl>() : nullptr) control->PlayerKick = true;
}

void PlayerHitEffect::Update() {
  engine::Transform* parent = transform().parent();
  engine::Image* image = parent ? parent->object().GetComponent<engine::Image>() : nullptr;
  if (image) image->color = engine::Color{1, 1, 1, intensity};
}

}  // namespace Korvath
