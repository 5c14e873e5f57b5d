/*
 * Decides each frame, from hearing and sight, whether a living soldier patrols, searches or
 * attacks, and expresses the choice as a facing and the two animation drives `forward` and
 * `strafe`. Update hands those to the animator, whose motion comes back through OnAnimatorMove,
 * while gravity goes to the same mover separately. `previousPlayerPosition` links perception to
 * searching: it is refreshed whenever the player is noticed and is where a search walks to. Start
 * has to run first, since it fetches the parts the other methods reach through handles. Hits enter
 * through OnTriggerEnter and can end in EnemyDie, which clears `isAlive` and so stops updates,
 * root motion and further hits.
 */
#include "game/enemies/enemy_behaviour.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/fx/particle_system.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "game/enemies/enemy_weapon.h"
#include "game/enemies/radarable_object.h"
#include "game/flow/tags.h"
#include "game/input/input_controller.h"
#include "game/player/bullet.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace Korvath {

void EnemyAnimationParameters::Describe(engine::RecordBuilder<EnemyAnimationParameters>& b) {
  b.Field("forwardHash", &EnemyAnimationParameters::forwardHash)
      .Field("strafeHash", &EnemyAnimationParameters::strafeHash)
      .Field("dieHash", &EnemyAnimationParameters::dieHash);
}
void EnemyVisionSettings::Describe(engine::RecordBuilder<EnemyVisionSettings>& b) {
  b.Field("visionPosition", &EnemyVisionSettings::visionPosition)
      .Field("visionLayers", &EnemyVisionSettings::visionLayers);
}
void WaypointBase::Describe(engine::RecordBuilder<WaypointBase>& b) {
  b.Field("destination", &WaypointBase::destination).Field("waitTime", &WaypointBase::waitTime);
}
void EnemyPatrollingSettings::Describe(engine::RecordBuilder<EnemyPatrollingSettings>& b) {
  b.Field("waypoints", &EnemyPatrollingSettings::waypoints);
}
void EnemyWeaponSettings::Describe(engine::RecordBuilder<EnemyWeaponSettings>& b) {
  b.Field("weapon", &EnemyWeaponSettings::weapon).Field("timeBeforeShot", &EnemyWeaponSettings::timeBeforeShot);
}
void EnemyDeathSettings::Describe(engine::RecordBuilder<EnemyDeathSettings>& b) {
  b.Field("isRagdolled", &EnemyDeathSettings::isRagdolled)
      .Field("enemyDieTime", &EnemyDeathSettings::enemyDieTime)
      .Field("items", &EnemyDeathSettings::items);
}
// Both fields are enums, read through the name lists at the end of the file.
void EnemyAIBehaviour::Describe(engine::RecordBuilder<EnemyAIBehaviour>& b) {
  b.Field("attackMotion", &EnemyAIBehaviour::attackMotion).Field("searchSettings", &EnemyAIBehaviour::searchSettings);
}

// The operation names are part of the contract: ShootToPlayer schedules "CantLookAtPlayer" by this
// string and the animator calls "OnAnimatorMove" by its own, so renaming either here breaks the
// call. Runtime state such as `state` or `waypointIndex` is not registered and starts from the
// defaults in the class.
KORVATH_REGISTER(EnemyBehaviour) {
  t.Field("animatorParameters", &EnemyBehaviour::animatorParameters)
      .Field("visionSettings", &EnemyBehaviour::visionSettings)
      .Field("patrollingSettings", &EnemyBehaviour::patrollingSettings)
      .Field("weaponSettings", &EnemyBehaviour::weaponSettings)
      .Field("deathSettings", &EnemyBehaviour::deathSettings)
      .Field("aiBehaviour", &EnemyBehaviour::aiBehaviour)
      .Field("shootRadius", &EnemyBehaviour::shootRadius)
      .Field("bloodEffect", &EnemyBehaviour::bloodEffect)
      .Field("HP", &EnemyBehaviour::HP)
      .Field("gravity", &EnemyBehaviour::gravity)
      .Field("fieldOfView", &EnemyBehaviour::fieldOfView)
      .Op("EnemyDie", &EnemyBehaviour::EnemyDie)
      .Op("CantLookAtPlayer", &EnemyBehaviour::CantLookAtPlayer)
      .Op("OnAnimatorMove", &EnemyBehaviour::OnAnimatorMove);
}

namespace {

constexpr float kSpeedSmoothing = 5;      // LerpSpeed factor of every caller
constexpr float kTurnSpeed = 10;          // LookAtPosition factor, times the frame time
constexpr float kWaypointReach = 1.5f;    // metres from a waypoint that count as there
constexpr float kDefaultStopping = 1.3f;  // agent stopping distance when the scene data leaves 0
// Shared by the sight ray and the shot, so the soldier fires at the same height it looks at.
constexpr float kAimRaise = 1;
constexpr float kDefaultBodyHeight = 2;  // metres: a character mover's default height           // metres above the
                                         // player's position the eye and the gun aim at

}  // namespace

// ---- first frame ----------------------------------------------------------------------------------

void EnemyBehaviour::Start() {

  navmeshAgent = GetComponent<engine::NavMeshAgent>();
  if (engine::NavMeshAgent* agent = navmeshAgent.get()) {
    // The agent only plans; the animation moves the body.
    agent->speed = 0;
    agent->acceleration = 0;
    // MoveToPosition stops once the remaining distance is within this value. With 0 it would have
    // to reach the point exactly, which a body walked by animation hardly ever does.
    if (agent->stoppingDistance == 0) agent->stoppingDistance = kDefaultStopping;
  } else {
    ReportErrorOnce("noAgent", "no NavMeshAgent; the soldier stands where it is.");
  }

  // While the soldier lives, the animation poses the limbs, so physics must not drive their rigid
  // bodies. EnemyDie releases them again.
  if (deathSettings.isRagdolled) {
    for (engine::Rigidbody* body : object().GetComponentsInChildren<engine::Rigidbody>(true))
      body->SetIsKinematic(true);
  }

  player = engine::FindWithTag(Tags::Player);
  if (!player) engine::log::Error("EnemyBehaviour: no Player found in the game.");

  if (engine::SceneObject* p = player.get()) {
    playerBehaviour = p->GetComponent<PlayerBehaviour>();
    if (!playerBehaviour) {
      ReportErrorOnce("noPlayerBehaviour", "the object tagged Player (" + p->Path() +
                                         ") has no PlayerBehaviour; the soldier stays idle.");
    }
  }
  animator = GetComponent<engine::Animator>();
  if (!animator) ReportErrorOnce("noAnimator", "no Animator; the soldier cannot walk.");
  characterController = GetComponent<engine::CharacterController>();
  capsuleCollider = GetComponent<engine::CapsuleCollider>();
  if (engine::CapsuleCollider* capsule = capsuleCollider.get()) {
    // As a trigger the capsule reports bullets and cars to OnTriggerEnter instead of pushing them
    // away.
    capsule->SetIsTrigger(true);
  } else {
    ReportErrorOnce("noCapsule", "no CapsuleCollider; bullets and cars pass through the soldier.");
  }

  if (engine::CharacterController* cc = characterController.get()) {
    // TakeBullet divides by this value, so it needs one even without a mover. A height of 2 m
    // gives 0.25 m.
    oneBodyPart = cc->height * 0.125f;
  } else {
    // Damage grading still needs a body part: that of a mover of the default height.
    oneBodyPart = kDefaultBodyHeight * 0.125f;
    ReportErrorOnce("noMover", "no CharacterController; the soldier neither walks nor falls.");
  }

  if (EnemyWeapon* gun = weaponSettings.weapon.get()) {
    // ShootToPlayer schedules the aim freeze shootFrequency - timeBeforeShot seconds after a shot.
    // Outside this range that delay would be negative or longer than the gun's own interval. The
    // value is only reported, not corrected.
    if (weaponSettings.timeBeforeShot > gun->shootFrequency || weaponSettings.timeBeforeShot < 0) {
      engine::log::Error(
          "EnemyBehaviour: WeaponSettings.timeBeforeShot has to be more or equal 0 and less than "
          "EnemyWeapon.shootFrequency");
    }
  } else {
    ReportErrorOnce("noWeapon", "weaponSettings.weapon is not set; the soldier cannot shoot.");
  }

  const std::size_t waypoints = patrollingSettings.waypoints.size();
  // Only reported: Patrol accepts a route of any length and does nothing for an empty one.
  if (waypoints == 1 || waypoints == 2) {
    engine::log::Error("EnemyBehaviour: PatrollingSettings amount of waypoints has to be more than 2 or equal 0");
  }
  if (!object().TagContains(Tags::Enemy)) {
    engine::log::Error("EnemyBahaviour: Tarvo doesn't have tag that starts with Enemy...");
  }
  if (engine::LayerToName(object().layer()) != Layers::Enemy) {
    engine::log::Error("EnemyBahaviour: Tarvo has to be layered as Enemy.");
  }
}

// ---- frame update ---------------------------------------------------------------------------------

void EnemyBehaviour::Update() {
  // The body stays in the scene for enemyDieTime seconds after death, so updates still arrive and
  // have to be ignored.
  if (!isAlive) return;
  // With hundreds of soldiers, what this update reaches through handles is rarely in the cache,
  // and each handle waits for its slot before its object can be asked for. Resolved here together,
  // the waits overlap; the calls below resolve them again, as they may be gone by then.
  for (const void* part : {static_cast<const void*>(visionSettings.visionPosition.get()),
                           static_cast<const void*>(weaponSettings.weapon.get()),
                           static_cast<const void*>(animator.get()),
                           static_cast<const void*>(characterController.get())}) {
    if (part) __builtin_prefetch(part);
  }
  engine::SceneObject* p = player.get();
  // Returning here also skips the animator write and gravity at the end of the update.
  PlayerBehaviour* pb = playerBehaviour.get();
  // Without a player there is nothing to perceive or to patrol for: the soldier stays idle.
  if (!p || !pb) return;

  // What is still to be done in this frame, as opposed to `state`, which lasts between frames.
  // Done means that the motion has already been chosen, as after Patrol.
  enum class Next { Attack, Search, Done };
  Next next = Next::Done;
  const engine::Vec3 playerPosition = p->transform().position();

  if (!pb->IsAlive()) {
    // A dead player is neither heard nor seen; `state` is left as it was.
    Patrol();
  } else if (HearsPlayer() || pb->IsDrivingCar()) {
    // Noise works in every direction, so a heard player is attacked on a clear sight line alone,
    // without the vision cone test. A driving player counts as heard at any distance.
    previousPlayerPosition = playerPosition;
    if (SeesPlayer()) {
      next = Next::Attack;
    } else {
      state = EnemyState::Search;
      next = Next::Search;
    }
  } else if (PlayerInVisionCone() && SeesPlayer()) {
    // An unheard player must pass both tests. The cone comes first, so the ray is cast and the eye
    // turned only for a player within it.
    previousPlayerPosition = playerPosition;
    next = Next::Attack;
  } else {
    // Nothing was noticed in this frame. A patrol goes on, a search keeps heading for the last
    // known position, and an attack falls back to searching. No branch sets `state` to Patrol
    // again, so a soldier that has once noticed the player goes on searching.
    switch (state) {
      case EnemyState::Patrol:
        Patrol();
        break;
      case EnemyState::Search:
        next = Next::Search;
        break;
      case EnemyState::Attack:
        state = EnemyState::Search;
        next = Next::Search;
        break;
    }
  }

  if (next == Next::Attack) {
    // A player who is noticed but too far away is searched for instead, and since the last known
    // position was refreshed above, the soldier closes in. With a radius of 40 it approaches at 45
    // m and shoots at 39 m.
    if (engine::Distance(transform().position(), playerPosition) < shootRadius) {
      state = EnemyState::Attack;
      if (aiBehaviour.attackMotion == AttackMotion::Strafe) {
        ShootingStrafe();
      } else {
        // Clears what an earlier walk left in the drives; otherwise the soldier would keep walking
        // while it shoots.
        forward = 0;
        strafe = 0;
      }
      ShootToPlayer();
    } else {
      state = EnemyState::Search;
      next = Next::Search;
    }
  }
  // A separate test after the attack block, not an else, because that block can turn an attack
  // into a search.
  if (next == Next::Search) {
    if (aiBehaviour.searchSettings == SearchSettings::Search) {
      MoveToPosition(previousPlayerPosition);
    } else {
      forward = 0;
      strafe = 0;
    }
  }

  // The drives are written once, after every branch has had its say, so the steps above only need
  // to set the two fields.
  if (engine::Animator* a = animator.get()) {
    a->SetFloat(animatorParameters.forwardHash, forward);
    a->SetFloat(animatorParameters.strafeHash, strafe);
  }
  UpdateEnemyGravity();
}

// ---- perception -----------------------------------------------------------------------------------

bool EnemyBehaviour::HearsPlayer() const {
  const engine::SceneObject* p = player.get();
  const PlayerBehaviour* pb = playerBehaviour.get();
  if (!p || !pb) return false;
  // Noise is compared directly with metres: a noise of 12 is heard at 11.9 m but not at 12 m, and
  // a noise of 0 is never heard.
  return pb->Noise() > engine::Distance(transform().position(), p->transform().position());
}

bool EnemyBehaviour::PlayerInVisionCone() const {
  const engine::SceneObject* p = player.get();
  if (!p) return false;
  const engine::Vec3 toPlayer = p->transform().position() - transform().position();
  // The angle is taken in three dimensions, so a player far above or below can fall outside the
  // cone even when straight ahead.
  return engine::Angle(transform().forward(), toPlayer) <= fieldOfView;
}

bool EnemyBehaviour::SeesPlayer() {
  engine::SceneObject* p = player.get();
  if (!p) return false;
  engine::Transform* eye = visionSettings.visionPosition.get();
  if (!eye) {
    ReportErrorOnce("noEye", "visionSettings.visionPosition is not set; the soldier cannot see.");
    return false;
  }
  // The eye keeps this rotation until the next look.
  eye->LookAt(p->transform().position() + engine::Vec3::Up() * kAimRaise);
  // The ray has no length limit; shootRadius is applied later, in Update.
  const auto hit =
      engine::Physics::Raycast(eye->position(), eye->forward(), engine::kInfinity, visionSettings.visionLayers);
  if (!hit) return false;
  const engine::SceneObject* seen = hit->object.get();
  // Compares tags, not objects, so a separate collider object carrying the player's tag also
  // counts as the player. A hit on anything else, such as a wall, means not seen.
  return seen && seen->tag() == p->tag();
}

// ---- shared steps ---------------------------------------------------------------------------------

float EnemyBehaviour::LerpSpeed(float curSpeed, float destSpeed, float time) const {
  // Covers a share of the remaining gap in each call, so the speed eases in and out. With a factor
  // of 5 and a 0.02 s frame the share is 0.1: from 0 towards 1 it goes 0.1, 0.19, 0.271.
  return engine::Lerp(curSpeed, destSpeed, time * engine::FrameTime());
}

void EnemyBehaviour::LookAtPosition(engine::Vec3 pos) {
  // The test below uses the squared horizontal length, so its limit of 1e-8 stands for 0.1 mm. A
  // look rotation from such a vector would have no usable heading.
  const engine::Vec3 to = pos - transform().position();
  // Nothing to turn towards when the point is (almost) straight above, below or at the soldier.
  if (to.x * to.x + to.z * to.z < 1e-8f) return;
  engine::Quat look = engine::Quat::LookRotation(to);
  // Only the turn about the vertical axis.
  look.x = 0;
  look.z = 0;
  // Without x and z the quaternion is shorter than unit length. For a look with yaw a and pitch b,
  // y and w both carry the factor cos(b/2), which normalising cancels, leaving exactly the yaw.
  // Without this step the body would lean towards targets on higher or lower ground.
  look = look.Normalized();
  // A gradual turn: at 0.02 s per frame, a fifth of the remaining rotation each time.
  transform().SetRotation(engine::Lerp(transform().rotation(), look, kTurnSpeed * engine::FrameTime()));
}

void EnemyBehaviour::Patrol() {
  auto& waypoints = patrollingSettings.waypoints;
  if (waypoints.empty()) return;
  strafe = 0;
  // The index and the route are public and can change at run time, so an index that no longer fits
  // starts the route over.
  if (waypointIndex < 0 || waypointIndex >= static_cast<int>(waypoints.size())) waypointIndex = 0;
  const WaypointBase& wp = waypoints[static_cast<std::size_t>(waypointIndex)];
  engine::Transform* target = wp.destination.get();
  if (!target) {
    ReportErrorOnce("badWaypoint", "patrollingSettings.waypoints[" +
                                 std::to_string(waypointIndex) + "].destination is not set; the patrol stops there.");
    return;
  }
  const engine::Vec3 destination = target->position();
  if (engine::NavMeshAgent* agent = navmeshAgent.get()) {
    agent->SetDestination(destination);
    // Faces the next corner of the planned path, not the waypoint itself, so the walk goes around
    // obstacles.
    LookAtPosition(agent->steeringTarget());
  }
  if (engine::Distance(transform().position(), destination) <= kWaypointReach) {
    forward = LerpSpeed(forward, 0, kSpeedSmoothing);
    // The pause was loaded while walking here, in the branch below. A soldier that starts within
    // reach of its first waypoint therefore has 0 left and moves on at once.
    currentWaitTime -= engine::FrameTime();
    // Wraps at the end of the route: with three waypoints, index 2 is followed by 0.
    if (currentWaitTime <= 0) waypointIndex = (waypointIndex + 1) % static_cast<int>(waypoints.size());
  } else {
    forward = LerpSpeed(forward, 1, kSpeedSmoothing);
    // Counted from the arrival.
    currentWaitTime = wp.waitTime;
  }
}

void EnemyBehaviour::MoveToPosition(engine::Vec3 pos) {
  strafe = 0;
  engine::NavMeshAgent* agent = navmeshAgent.get();
  if (!agent) {
    // Without an agent there is no path to follow, so the soldier slows to a stand.
    forward = LerpSpeed(forward, 0, kSpeedSmoothing);
    return;
  }
  // Update calls this in every searching frame; a new path is requested only when the wanted point
  // has changed.
  if (agent->destination() != pos) agent->SetDestination(pos);
  // Once close enough the soldier eases to a stop and keeps its heading, since it no longer turns
  // towards the path.
  if (agent->remainingDistance() <= agent->stoppingDistance) {
    forward = LerpSpeed(forward, 0, kSpeedSmoothing);
  } else {
    LookAtPosition(agent->steeringTarget());
    forward = LerpSpeed(forward, 1, kSpeedSmoothing);
  }
}

void EnemyBehaviour::ShootingStrafe() {
  timeLeft += engine::FrameTime();
  // The first leg length is 0, so the first attacking frame already flips the direction, giving
  // -1, and draws a real length. Leg time is kept when an attack breaks off, so the next one
  // resumes the unfinished leg.
  if (timeLeft > shootingStrafeTime) {
    shootingStrafeTime = engine::random::Range(0.5f, 1.2f);
    timeLeft = 0;
    canMoveLeft = !canMoveLeft;
  }
  forward = 0;
  strafe = canMoveLeft ? 1.0f : -1.0f;
}

void EnemyBehaviour::ShootToPlayer() {
  // Relies on Update having checked that the player exists.
  const engine::Vec3 playerPosition = player->transform().position();
  // While the flag is down the aim point stays where the player was at the freeze, which gives a
  // moving player a chance to dodge. With shootFrequency 2 and timeBeforeShot 0.5, the aim freezes
  // 1.5 s after a shot and the next one goes to that spot.
  if (canLookAtPlayer) previousFirePlayerPosition = playerPosition;
  if (EnemyWeapon* gun = weaponSettings.weapon.get()) {
    if (gun->CanShoot()) {
      // The aim follows the player until timeBeforeShot before the gun is ready again.
      ScheduleCall("CantLookAtPlayer", gun->shootFrequency - weaponSettings.timeBeforeShot);
      // Raised only after the aim point was settled above, so this shot still uses the frozen
      // point and following resumes with the next call.
      canLookAtPlayer = true;
      gun->Fire(previousFirePlayerPosition + engine::Vec3::Up() * kAimRaise);
    }
  }
  // The body keeps turning to the player's real position, even while the aim is frozen.
  LookAtPosition(playerPosition);
}

void EnemyBehaviour::CantLookAtPlayer() { canLookAtPlayer = false; }

void EnemyBehaviour::UpdateEnemyGravity() {
  engine::CharacterController* cc = characterController.get();
  if (!cc || !cc->enabled()) return;
  if (cc->isGrounded()) {
    // A small constant downward speed keeps the body pressed to the ground, so that the mover goes
    // on reporting contact, and it discards the speed gathered in a fall.
    vSpeed = -1;
  } else {
    // Builds up over the fall: at 9.8 m/s², half a second in the air adds 4.9 m/s downwards.
    vSpeed -= gravity * engine::FrameTime();
  }
  moveDirection.y = vSpeed - std::min(0.0f, cc->velocity().y);
  cc->Move(moveDirection * engine::FrameTime());
}

void EnemyBehaviour::OnAnimatorMove() {
  // The walk and strafe clips move the body; through the mover it slides along walls and stays
  // out of other bodies. A dead soldier is not moved by its death clip.
  if (!isAlive) return;
  engine::Animator* a = animator.get();
  engine::CharacterController* cc = characterController.get();
  if (!a || !cc || !cc->enabled()) return;
  const engine::Vec3 delta = a->deltaPosition();
  if (delta != engine::Vec3::Zero()) cc->Move(delta);
  // The clip's own turn is added to the one LookAtPosition has made, rather than replacing it.
  transform().SetRotation(a->deltaRotation() * transform().rotation());
}

// ---- hits and death -------------------------------------------------------------------------------

void EnemyBehaviour::OnTriggerEnter(engine::Collider& other) {
  // Keeps a body that is waiting to be destroyed from using up bullets.
  if (!isAlive) return;
  engine::SceneObject& o = other.object();
  if (o.CompareTag(Tags::PlayerBullet)) {
    TakeBullet(o);
  } else if (o.CompareTag(Tags::Car)) {
    // A car kills outright, whatever HP is left, but only while the player is driving; touching a
    // parked car does nothing.
    if (playerBehaviour && playerBehaviour->IsDrivingCar()) EnemyDie();
  }
}

void EnemyBehaviour::TakeBullet(engine::SceneObject& bullet) {
  // Handles of destroyed bullets become empty; clearing them here keeps the list from growing over
  // a long fight.
  std::erase_if(takenBullets_, [](const engine::Ref<engine::SceneObject>& b) { return !b; });
  for (const auto& b : takenBullets_) {
    if (b.get() == &bullet) return;
  }
  // Noted before the bullet is examined, so one without a Bullet component is also handled, and
  // reported, a single time.
  takenBullets_.emplace_back(&bullet);

  if (engine::ParticleSystem* blood = bloodEffect.get()) blood->Play();
  if (const Bullet* b = bullet.GetComponent<Bullet>()) {
    // The hit point's height above the soldier's feet in eighths of its body, times the bullet's damage.
    damage = (b->HitPoint().y - transform().position().y) / oneBodyPart * b->damage;
    // With body parts of 0.25 m, a hit 1.5 m above the feet counts 6 parts; a bullet damage of 10
    // then takes 60, leaving 40 of 100 HP. A hit below the feet gives a negative value, and
    // without the absolute value it would heal the soldier.
    HP -= std::fabs(damage);
    if (HP <= 0) EnemyDie();
  } else {
    ReportError(bullet.Path() + " is tagged PlayerBullet but has no Bullet; no damage taken.");
  }
  engine::Destroy(&bullet);
}

void EnemyBehaviour::EnemyDie() {
  // Bullets, cars and other callers may each ask for the death; everything in this block, the cash
  // included, happens for the first of them alone.
  if (isAlive) {
    isAlive = false;
    if (PlayerBehaviour* pb = playerBehaviour.get()) pb->AddCash();

    // Switched off so that the corpse neither blocks the way nor is steered; with the capsule off,
    // it also stops receiving trigger contacts.
    if (engine::CharacterController* cc = characterController.get()) cc->SetEnabled(false);
    if (engine::CapsuleCollider* capsule = capsuleCollider.get()) capsule->SetEnabled(false);
    if (engine::NavMeshAgent* agent = navmeshAgent.get()) agent->SetEnabled(false);

    if (RadarableObject* dot = GetComponent<RadarableObject>()) dot->DestroyRadarObject();

    if (deathSettings.isRagdolled) {
      // An animator left running would go on posing the limbs against the physics.
      if (engine::Animator* a = animator.get()) a->SetEnabled(false);
      // The gun goes down with the body part nearest to it.
      EnemyWeapon* gun = weaponSettings.weapon.get();
      engine::Rigidbody* holder = nullptr;
      for (engine::Rigidbody* body : object().GetComponentsInChildren<engine::Rigidbody>(true)) {
        body->SetIsKinematic(false);
        // Bodies the gun already hangs from are passed over, so `holder` ends up as the nearest of
        // the others, or null if there are none. The body is released before this test, so every
        // limb falls, gun or no gun.
        if (!gun || gun->transform().IsChildOf(body->transform())) continue;
        const engine::Vec3 at = gun->transform().position();
        if (!holder || engine::Distance(body->transform().position(), at) <
                           engine::Distance(holder->transform().position(), at)) {
          holder = body;
        }
      }
      if (gun && holder) gun->transform().SetParent(&holder->transform(), true);
    } else if (engine::Animator* a = animator.get()) {
      // Without a ragdoll the animator stays on, as it has to play the death clip.
      a->SetTrigger(animatorParameters.dieHash);
    }

    for (std::size_t i = 0; i < deathSettings.items.size(); ++i) {
      engine::Transform* item = deathSettings.items[i].get();
      if (!item) continue;
      // Detached so that the item can fall by itself instead of moving with the body.
      item->SetParent(nullptr, true);
      if (engine::Rigidbody* body = item->object().GetComponent<engine::Rigidbody>()) {
        body->SetIsKinematic(false);
      } else {
        ReportError("deathSettings.items[" + std::to_string(i) + "] (" + item->object().Path() +
                    ") has no Rigidbody; it does not fall.");
      }
      // No longer a child of the soldier, the item would outlive it, so it needs its own timer
      // with the same delay.
      engine::Destroy(&item->object(), deathSettings.enemyDieTime);
    }
    engine::Destroy(&object(), deathSettings.enemyDieTime);
    // The delay lets the burst started by the last hit play to its end.
    if (engine::ParticleSystem* blood = bloodEffect.get()) engine::Destroy(&blood->object(), blood->main.duration);
  }
  engine::log::Info("敌人死亡");
}

}  // namespace Korvath

// ---- enum names -----------------------------------------------------------------------------------

namespace engine {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new enumerator needs an entry here before scene data can use its name.
const std::vector<std::pair<const char*, Korvath::EnemyState>>& EnumNames<Korvath::EnemyState>::list() {
  static const std::vector<std::pair<const char*, Korvath::EnemyState>> names = {
      {"Patrol", Korvath::EnemyState::Patrol}, {"Search", Korvath::EnemyState::Search}, {"Attack", Korvath::EnemyState::Attack}};
  return names;
}
// None makes Update zero both drives during an attack; Strafe hands them to ShootingStrafe.
const std::vector<std::pair<const char*, Korvath::AttackMotion>>& EnumNames<Korvath::AttackMotion>::list() {
  static const std::vector<std::pair<const char*, Korvath::AttackMotion>> names = {
      {"None", Korvath::AttackMotion::None}, {"Strafe", Korvath::AttackMotion::Strafe}};
  return names;
}
// None lets a searching soldier stand still; Search sends it to the last known player position.
const std::vector<std::pair<const char*, Korvath::SearchSettings>>& EnumNames<Korvath::SearchSettings>::list() {
  static const std::vector<std::pair<const char*, Korvath::SearchSettings>> names = {
      {"None", Korvath::SearchSettings::None}, {"Search", Korvath::SearchSettings::Search}};
  return names;
}

}  // namespace engine
