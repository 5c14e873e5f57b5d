/*
 * Runs one zombie from waking to removal and moves the scenario on as zombies die. Update handles
 * the first-zombie scene and death, then the chase while free is set; the registered flags choose
 * between walker, thrower and big zombie. free is shared with ZombieLife, which clears it during a
 * hit reaction. A strike is split: Attack picks the clip, while two routines time the colliders,
 * sounds and shakes. Die feeds PlayerControl's Kills, ActionNum and nextAction, which carry the
 * stages.
 */
#include "game/zombie/zombie_logic.h"

#include "engine/anim/clip_player.h"
#include "engine/audio/audio_source.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "game/props/camera_effects.h"
#include "game/zombie/player_control.h"
#include "game/zombie/zombie_life.h"

namespace Korvath {

KORVATH_REGISTER(ZombieLogic) {
  t.Field("target", &ZombieLogic::target)
      .Field("HandItem", &ZombieLogic::HandItem)
      .Field("IDPose", &ZombieLogic::IDPose)
      .Field("IDAttack", &ZombieLogic::IDAttack)
      .Field("Cap", &ZombieLogic::Cap)
      .Field("free", &ZombieLogic::free)
      .Field("firstAction", &ZombieLogic::firstAction)
      .Field("walkingVoice", &ZombieLogic::walkingVoice)
      .Field("Waiting", &ZombieLogic::Waiting)
      .Field("DeathCap", &ZombieLogic::DeathCap)
      .Field("SledgeHammer", &ZombieLogic::SledgeHammer)
      .Field("Epileptic", &ZombieLogic::Epileptic)
      .Field("Bottle", &ZombieLogic::Bottle)
      .Field("ActivateActionAfterFirst", &ZombieLogic::ActivateActionAfterFirst)
      .Field("Impact", &ZombieLogic::Impact)
      .Field("RandomMoves", &ZombieLogic::RandomMoves)
      .Field("BottleStanding", &ZombieLogic::BottleStanding)
      .Field("Stopped", &ZombieLogic::Stopped)
      .Field("changeStand", &ZombieLogic::changeStand)
      .Field("BigZombie", &ZombieLogic::BigZombie)
      .Field("resetShake", &ZombieLogic::resetShake)
      .Field("Dead", &ZombieLogic::Dead)
      .Field("BottleMesh", &ZombieLogic::BottleMesh)
      .Field("LookHolder", &ZombieLogic::LookHolder)
      .Field("HeadHolder", &ZombieLogic::HeadHolder)
      .Field("ChannelSFX_1", &ZombieLogic::ChannelSFX_1)
      .Field("ChannelSFX_2", &ZombieLogic::ChannelSFX_2)
      .Field("ThunderSource", &ZombieLogic::ThunderSource)
      .Field("EpicAxeSource", &ZombieLogic::EpicAxeSource)
      .Field("ZombieVoices", &ZombieLogic::ZombieVoices)
      .Field("ZombieHurts", &ZombieLogic::ZombieHurts)
      .Field("KickColliders", &ZombieLogic::KickColliders)
      .Field("HitSwooshes", &ZombieLogic::HitSwooshes)
      .Field("ZombieFoot", &ZombieLogic::ZombieFoot)
      .Field("ZombieDead", &ZombieLogic::ZombieDead)
      .Field("SledgeImpact", &ZombieLogic::SledgeImpact)
      .Field("ThrowBottleTime", &ZombieLogic::ThrowBottleTime)
      .Field("ZombieColliders", &ZombieLogic::ZombieColliders)
      .Field("upperBody", &ZombieLogic::upperBody);
}

namespace {
constexpr int kUpperLayer = 5;

engine::AudioSource* SourceOf(engine::SceneObject* o) { return o ? o->GetComponent<engine::AudioSource>() : nullptr; }
}  // namespace

// Set before the first Update, which would treat 0 as death. Gun hits take 10 each, so ten of them
// kill.
void ZombieLogic::Awake() { life = 100; }

void ZombieLogic::Start() {
  SFX = engine::FindByName("SFX");
  MainCam = engine::FindByName(PlayerControl::kObjectName);
  if (!SFX) ReportErrorOnce("SFX", "no object named \"SFX\"");
  if (!MainCam) ReportErrorOnce("MainCam", "no object named \"Main Camera\"; kills are not counted");
  // Cap opens Update's death branch and Attack; Waiting allows the next strike. Both override the
  // registered values.
  Cap = true;
  Waiting = true;
  randomTimeVoice = static_cast<float>(engine::random::Range(2, 5));
  // Bottle throwers and the big zombie keep the targets they were given; the rest get the objects
  // tagged "Player", and Chase follows the first.
  if (!BottleStanding && !BigZombie) {
    target.clear();
    for (engine::SceneObject* p : engine::Runtime::Get().FindAllWithTag("Player")) target.emplace_back(p);
  }
  agent = object().GetComponent<engine::NavMeshAgent>();
  anim = object().GetComponent<engine::ClipPlayer>();
  if (!agent) ReportErrorOnce("agent", "no NavMeshAgent; the zombie cannot chase");
  if (!anim) ReportErrorOnce("anim", "no ClipPlayer; the zombie plays no clips");
  if (BottleStanding && !Stopped) UpperBodyClip("AttackBottle");
  const ZombieLife* life = object().GetComponent<ZombieLife>();
  // The first match wins, so the first-zombie test must lead and combined flags are checked inside
  // their branch. ZombieLife::FirstAction counts too, because that flag is handed over only when
  // the zombie is shot.
  if (firstAction || (life && life->FirstAction)) kind_ = "first";
  else if (BigZombie) kind_ = "big";
  else if (BottleStanding) kind_ = Stopped ? "standing thrower" : "running thrower";
  else if (SledgeHammer) kind_ = Bottle ? "sledgehammer with bottle" : "sledgehammer";
  else if (Bottle) kind_ = "bottle";
  else if (Epileptic) kind_ = "epileptic";
}

void ZombieLogic::Reached(const char* what) {
  if (PlayerControl* c = Control()) c->kindsReached[kind_].insert(what);
}

void ZombieLogic::TallyMoves() {
  // Woken once it is free to act; chased once it has walked a metre from where it woke.
  if (Dead) return;
  const engine::Vec3 here = transform().position();
  if (!woke_ && free) {
    woke_ = true;
    wokeAt_ = here;
    Reached("woke");
  }
  // Height is ignored: 0.6 along x and 0.8 along z make 1, whatever the climb.
  if (woke_ && !chased_ && engine::Vec3{here.x - wokeAt_.x, 0, here.z - wokeAt_.z}.Length() >= 1) {
    chased_ = true;
    Reached("chased");
  }
}

PlayerControl* ZombieLogic::Control() const { return MainCam ? MainCam->GetComponent<PlayerControl>() : nullptr; }

// Does not kill at once: Update sees life at 0 and runs Die, so these kills count like gun kills.
void ZombieLogic::OnTriggerEnter(engine::Collider& other) {
  const std::string& tag = other.object().tag();
  if (tag == "Axe" || tag == "Rocket") life = 0;
}

// Meant for one call per frame. The timer carries over when the interval changes: with 0.5 s
// gathered at a 0.7 walk, a switch to the 0.3 run sounds at once.
void ZombieLogic::Footstep(float interval) {
  footStepTime += engine::FrameTime();
  if (footStepTime < interval) return;
  if (engine::AudioSource* s = object().GetComponent<engine::AudioSource>(); s && ZombieFoot) s->PlayOneShot(ZombieFoot, 1);
  footStepTime = 0;
}

// Clips the model lacks are skipped, so zombies with different clip sets can share the callers.
void ZombieLogic::CrossFade(const char* clip) {
  if (engine::ClipPlayer* a = anim.get(); a && a->FindState(clip)) a->CrossFade(clip);
}

// Chase may call this every frame, so the mixing transform is added only while none is set.
void ZombieLogic::UpperBodyClip(const char* clip) {
  engine::ClipPlayer* a = anim.get();
  engine::ClipState* s = a ? a->FindState(clip) : nullptr;
  if (!s) return;
  s->layer = kUpperLayer;
  if (upperBody && s->mixingTransforms().empty()) s->AddMixingTransform(*upperBody);
}

void ZombieLogic::Shake() {
  if (CameraShake* shake = object().GetComponent<CameraShake>()) shake->Shaking = true;
}

void ZombieLogic::SetAgent(float speed, float acceleration) {
  if (engine::NavMeshAgent* a = agent.get()) {
    a->speed = speed;
    a->acceleration = acceleration;
  }
}

void ZombieLogic::EnableAgent(bool enabled) {
  if (engine::NavMeshAgent* a = agent.get()) a->SetEnabled(enabled);
}

void ZombieLogic::ShowKick(size_t index, bool shown) {
  if (index < KickColliders.size() && KickColliders[index]) KickColliders[index]->SetActive(shown);
}

void ZombieLogic::ShowBottle(bool shown) {
  if (BottleMesh) BottleMesh->SetActive(shown);
}

void ZombieLogic::PlayOn(engine::SceneObject* holder, const engine::AudioClipRef& clip, float volume) {
  if (engine::AudioSource* s = SourceOf(holder); s && clip) s->PlayOneShot(clip, volume);
}

// Order matters. Die comes before the free tests, so a zombie that dies stops acting in the same
// frame. Chase comes before BigZombieStep, which reads the distance it measured.
void ZombieLogic::Update() {
  if (firstAction) FirstAction();
  if (life <= 0 && Cap) Die();
  if (free && walkingVoice) {
    changeTimeVoices += engine::FrameTime();
    if (changeTimeVoices >= randomTimeVoice) {
      if (ZombieVoices.size() > 1) {
        if (engine::AudioSource* s = object().GetComponent<engine::AudioSource>()) {
          // Index 0 is the clip FirstAction plays, so the roaming voice draws from 1 up.
          s->clip = ZombieVoices[engine::random::Range(1, static_cast<int>(ZombieVoices.size()))];
          s->loop = true;
          s->volume = 0.45f;
          s->Play();
        }
      }
      randomTimeVoice = static_cast<float>(engine::random::Range(2, 5));
      changeTimeVoices = 0;
    }
  }
  if (free && !Stopped) Chase();
  if (free && BottleStanding && Stopped && !BigZombie) StandingThrower();
  if (BigZombie) BigZombieStep();
  TallyMoves();
}

// Runs once, as it clears its own trigger, which ZombieLife raises on the first shot. Clearing
// ZombieLife::FirstAction lets that component free the zombie, and ActivateActionAfterFirst makes
// this zombie's death open stage 1.
void ZombieLogic::FirstAction() {
  if (engine::AudioSource* s = SourceOf(SFX.get())) s->Play();
  StartRoutine(FirstActionRoutine());
  EnableAgent(true);
  firstAction = false;
  if (engine::AudioSource* s = object().GetComponent<engine::AudioSource>(); s && !ZombieVoices.empty()) {
    s->clip = ZombieVoices[0];
    s->Stop();
    s->volume = 0.75f;
    s->maxDistance = 50;
    s->loop = false;
    s->Play();
  }
  if (engine::AudioSource* s = SourceOf(ThunderSource.get())) s->Play();
  if (ZombieLife* l = object().GetComponent<ZombieLife>()) l->FirstAction = false;
  ActivateActionAfterFirst = true;
}

// Called every frame once life is gone. DeathCap limits the first block to one pass; later calls
// only count a little over 5 s, which leaves time for the death clip, and then destroy the object.
void ZombieLogic::Die() {
  if (!DeathCap) {
    Dead = true;
    free = false;
    // Its Update would otherwise set free and enable the agent again.
    if (ZombieLife* l = object().GetComponent<ZombieLife>()) l->SetEnabled(false);
    ShowKick(0, false);
    ShowKick(1, false);
    for (auto& c : ZombieColliders)
      if (c) c->SetActive(false);
    if (engine::AudioSource* s = object().GetComponent<engine::AudioSource>()) {
      s->Stop();
      s->loop = false;
      s->clip = ZombieDead;
      if (ZombieDead) s->Play();
    }
    DeathRandom = engine::random::Range(0, 3);
    static const char* const kDeaths[] = {"Death01", "Death22", "Death11"};
    CrossFade(BigZombie ? "Death01" : kDeaths[DeathRandom]);
    SetAgent(0, agent ? agent->acceleration : 0);
    // Kills counts within a stage. The first zombie's death reaches the last test below and opens
    // stage 1; one kill there opens stage 2, six open stage 3, and six more switch to track 0.
    // Resetting Kills keeps a kill that closes one stage from also matching the next test.
    if (PlayerControl* c = Control()) {
      c->Kills += 1;
      if (c->ActionNum == 0 && c->Kills == 1) {
        c->idx_mus = 0;
        c->changeMusic = true;
      }
      if (c->ActionNum == 1 && c->Kills == 1) {
        c->Kills = 0;
        c->ActionNum = 2;
        c->nextAction = true;
      }
      if (c->ActionNum == 2 && c->Kills == 6) {
        c->idx_mus = 0;
        c->changeMusic = true;
        c->Kills = 0;
        c->ActionNum = 3;
        c->nextAction = true;
      }
      if (c->ActionNum == 3 && c->Kills == 6) {
        c->idx_mus = 0;
        c->changeMusic = true;
        c->Kills = 0;
      }
      // Has to come last: placed earlier, it would reset Kills before the first test above and the
      // music would not switch.
      if (ActivateActionAfterFirst) {
        c->Kills = 0;
        c->ActionNum = 1;
        c->nextAction = true;
        ActivateActionAfterFirst = false;
      }
      ++c->zombiesKilled;
    }
    DeathCap = true;
  }
  if (AnimSDeathTime <= 5) {
    AnimSDeathTime += engine::FrameTime();
  } else {
    engine::Destroy(&object());
  }
}

void ZombieLogic::Chase() {
  if (target.empty() || !target[0]) {
    ReportErrorOnce("target", "no target to chase; the zombie stands");
    return;
  }
  const engine::Vec3 goal = target[0]->transform().position();
  if (engine::NavMeshAgent* a = agent.get(); a && a->enabled()) a->SetDestination(goal);
  distance = engine::Distance(goal, transform().position());
  // With HandItem set the zombie follows its target but picks no pose and does not attack.
  if (HandItem) return;

  if (RandomMoves && !BottleStanding) {
    if (Epileptic) {
      UpperBodyClip("Hit");
      if (anim && anim->FindState("Hit")) anim->Blend("Hit");
    }
    ChangePoseTime += engine::FrameTime();
    // The limit is drawn anew each frame from 2, 3 and 4, so the change comes between 2 and 4 s,
    // more often just after 2.
    if (ChangePoseTime >= static_cast<float>(engine::random::Range(2, 5))) {
      // Gives 0 for the walk or 1 for the run; a sledgehammer zombie keeps its walk clip for 1 but
      // moves at 5.
      IDPose = engine::random::Range(0, 2);
      ChangePoseTime = 0;
    }
    if (distance > kAttackRange) {
      if (IDPose == 0) {
        walkingVoice = true;
        if (SledgeHammer && Bottle) {
        } else if (SledgeHammer) {
          CrossFade("WalkAxe");
        } else {
          CrossFade(Bottle ? "WalkBottle" : "Walk");
        }
        SetAgent(1.5f, 8);
        Footstep(0.7f);
      } else if (IDPose == 1 && !(SledgeHammer && Bottle)) {
        if (SledgeHammer) {
          CrossFade("WalkAxe");
          SetAgent(5, 10);
          Footstep(0.7f);
        } else {
          CrossFade(Bottle ? "RunBottle" : "Run");
          SetAgent(6, 10);
          Footstep(0.3f);
        }
      }
    }
    if (distance <= kAttackRange && Cap) Attack();
  } else if (BottleStanding && !Stopped && !BigZombie) {
    // A 2 s cycle: the throw starts at 1 s, the bottle is hidden from 1.7 s and shown again at 2
    // s. Run is requested every frame because this thrower does not stop to throw.
    Footstep(0.3f);
    ThrowBottleTime += engine::FrameTime();
    const float t = ThrowBottleTime;
    if (t >= 2) {
      ShowBottle(true);
      ThrowBottleTime = 0;
      CrossFade("Run");
    } else {
      if (t >= 1) CrossFade("AttackBottle");
      if (t >= 1.7f) ShowBottle(false);
    }
    SetAgent(6, 10);
    CrossFade("Run");
  }
}

void ZombieLogic::Attack() {
  // Attack runs every frame in range. Waiting lets a strike start its two routines once, and
  // HitWindowRoutine sets it again when it runs to its end.
  if (Waiting) {
    StartRoutine(HitWindowRoutine());
    StartRoutine(SwooshRoutine());
    Waiting = false;
    Reached("attacked");
  }
  if (!SledgeHammer && !Bottle && IDPose != 2) {
    if (agent) agent->speed = 0.5f;
    CrossFade(IDAttack == 0 ? "Attack" : "Kick");
  } else if (Bottle && !SledgeHammer && IDPose != 2) {
    if (agent) agent->speed = 0.5f;
    CrossFade(IDAttack == 0 ? "AttackBottle" : "Kick");
  } else if (SledgeHammer && !Bottle) {
    if (agent) agent->speed = 0.5f;
    engine::ClipState* axe = anim ? anim->FindState("AttackAxe") : nullptr;
    if (axe) {
      sledgeAnimTime = axe->length();
      // Impact keeps the blow to one per swing. In a 3 s clip it lands at 2.3 s; at 3 s the latch
      // clears and the clip is rewound for the next swing.
      if (axe->time() >= sledgeAnimTime - 0.7f && !Impact) {
        PlayOn(SFX.get(), SledgeImpact, 1.5f);
        Shake();
        Impact = true;
      }
      if (axe->time() >= sledgeAnimTime) {
        Impact = false;
        axe->SetTime(0);
      }
    }
    CrossFade("AttackAxe");
  }
}

void ZombieLogic::StandingThrower() {
  // Repeated every frame, because ZombieLife::Update turns the agent back on while no hit is being
  // played.
  EnableAgent(false);
  ThrowBottleTime += engine::FrameTime();
  const float t = ThrowBottleTime;
  // changeStand is true while idle, so each clip is started once per cycle. The bottle shows from
  // 3 s, the throw begins at 5 s, the bottle vanishes at 5.2 s, and at 5.6 s the idle clip and the
  // timer start over.
  if (t >= 5 && changeStand) {
    CrossFade("AttackBottle");
    changeStand = false;
    Reached("attacked");
  }
  if (t >= 5.2f) ShowBottle(false);
  if (t >= 5.6f) {
    ThrowBottleTime = 0;
    if (!changeStand) {
      CrossFade("Idle2");
      changeStand = true;
    }
  } else {
    if (t >= 3) ShowBottle(true);
    if (t <= 1 && !changeStand) {
      CrossFade("Idle2");
      changeStand = true;
    }
  }
}

// Has two phases: a slow walk until the target is within kBigZombieStopRange, then, with Stopped
// set, a repeated swing on the spot. Nothing here clears Stopped, so the walk does not resume.
void ZombieLogic::BigZombieStep() {
  if (Dead) return;
  CameraShake* shake = object().GetComponent<CameraShake>();
  if (Stopped) {
    EnableAgent(false);
    if (anim) {
      // At speed 0.2 a clip runs five times longer: the shake at 8 s, 3 s after the swing begins,
      // falls 0.6 s into the clip.
      if (auto* s = anim->FindState("AttackAxe")) s->speed = 0.2f;
      if (auto* s = anim->FindState("Idle2")) s->speed = 0.2f;
    }
    ThrowBottleTime += engine::FrameTime();
    const float t = ThrowBottleTime;
    if (t >= 5 && changeStand) {
      if (!ZombieVoices.empty())
        PlayOn(&object(), ZombieVoices[engine::random::Range(0, static_cast<int>(ZombieVoices.size()))], 1);
      if (engine::AudioSource* s = SourceOf(EpicAxeSource.get())) s->Play();
      CrossFade("AttackAxe");
      changeStand = false;
      Reached("attacked");
    }
    if (t >= 8 && resetShake) {
      if (shake) {
        shake->SetDensity = 0.2f;
        shake->SetDecay = 0.01f;
        shake->Shaking = true;
      }
      resetShake = false;
    }
    if (t >= 10.9f) {
      ThrowBottleTime = 0;
      if (!changeStand) {
        CrossFade("Idle2");
        changeStand = true;
        resetShake = true;
      }
    } else if (t <= 1 && !changeStand) {
      CrossFade("Idle2");
      changeStand = true;
      resetShake = true;
    }
    return;
  }
  footStepTime += engine::FrameTime();
  if (footStepTime >= 2.8f) {
    if (engine::AudioSource* s = object().GetComponent<engine::AudioSource>(); s && s->clip) s->Play();
    Shake();
    footStepTime = 0;
  }
  if (SledgeHammer && !Bottle) CrossFade("WalkAxe");
  if (anim)
    if (auto* s = anim->FindState("WalkAxe")) s->speed = 0.25f;
  SetAgent(10, 8);
  if (distance <= kBigZombieStopRange) {
    for (engine::SceneObject* holder : {LookHolder.get(), HeadHolder.get()})
      if (holder)
        if (auto* look = holder->GetComponent<SmoothLookAT>()) look->SetEnabled(true);
    Stopped = true;
  }
}

engine::Routine ZombieLogic::FirstActionRoutine() {
  if (engine::AudioSource* s = object().GetComponent<engine::AudioSource>()) s->maxDistance = 25;
  co_await engine::Wait(4);
  if (PlayerControl* c = Control()) {
    c->idx_mus = 1;
    c->changeMusic = true;
  }
}

// Shows the kick colliders for the length of a strike, by the same flags Attack uses to choose its
// clip, and sets Waiting at its end so that Attack can start the next one. SwooshRoutine runs
// beside it and handles only sound and shake.
engine::Routine ZombieLogic::HitWindowRoutine() {
  if (SledgeHammer && Bottle) co_return;
  if (SledgeHammer) {
    ShowKick(0, true);
    ShowKick(1, true);
    co_await engine::Wait(2.8f);
    ShowKick(0, false);
    ShowKick(1, false);
  } else if (Bottle) {
    ShowKick(1, true);
    co_await engine::Wait(0.5f);
    Shake();
    co_await engine::Wait(0.55f);
    ShowKick(0, false);
    ShowKick(1, false);
  } else if (IDAttack == 0) {
    ShowKick(0, true);
    ShowKick(1, true);
    co_await engine::Wait(1.1f);
    ShowKick(0, false);
    ShowKick(1, false);
    IDAttack = engine::random::Range(0, 2);
    // Drawing the kick holds Waiting back one more second: the strike lasts 2.1 s instead of 1.1,
    // and Attack plays "Kick" in that time.
    if (IDAttack == 1) {
      co_await engine::Wait(1);
      IDAttack = engine::random::Range(0, 2);
    }
  } else {
    co_await engine::Wait(1);
    IDAttack = engine::random::Range(0, 2);
  }
  Waiting = true;
}

engine::Routine ZombieLogic::SwooshRoutine() {
  // An index past the list becomes an empty clip reference, which PlayOn ignores.
  auto swoosh = [this](size_t i) { return i < HitSwooshes.size() ? HitSwooshes[i] : engine::AudioClipRef{}; };
  if (SledgeHammer && Bottle) co_return;
  if (SledgeHammer) {
    co_await engine::Wait(0.4f);
    PlayOn(&object(), swoosh(0), 1.5f);
    co_await engine::Wait(0.2f);
    PlayOn(&object(), swoosh(1), 1.5f);
  } else if (Bottle) {
    PlayOn(ChannelSFX_2.get(), swoosh(0), 1.5f);
  } else if (IDAttack == 0) {
    PlayOn(&object(), swoosh(0), 1.5f);
    co_await engine::Wait(0.5f);
    PlayOn(ChannelSFX_1.get(), swoosh(1), 1.5f);
    Shake();
    if (IDAttack == 1) {
      PlayOn(ChannelSFX_2.get(), swoosh(0), 1.5f);
      Shake();
    }
  } else {
    PlayOn(ChannelSFX_2.get(), swoosh(0), 1.5f);
    Shake();
  }
}

}  // namespace Korvath
