/*
 * Drives the player character, on foot and in a car. Awake gathers the components, the saved
 * weapon and the game's controllers; after that each Update either keeps the character on the car
 * seat or runs the input, noise, aiming, movement, car and gravity steps in a fixed order.
 * LateUpdate and OnAnimatorIK then adjust the animated pose. The steps talk through shared flags
 * such as isReloading, isThrowingGrenade and isScoping, which hold one another back; the reload
 * and grenade flags are set by the input steps but cleared by separate registered operations.
 */
#include "game/player/player_behaviour.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/bridge/ui_data.h"
#include "game/camera/tps_camera.h"
#include "game/flow/game_manager.h"
#include "game/flow/tags.h"
#include "game/input/debug_keys.h"
#include "game/input/input_controller.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "game/player/bullet.h"
#include "game/player/player_weapon.h"
#include "game/vehicles/vehicle.h"

namespace Korvath {

namespace {

/// Vertical speed inside a ladder trigger: the negative fall speed makes the character rise.
constexpr float kLadderGravity = -8.0f;
/// The ladder prompt shows when the aimed ladder is closer than this, metres.
constexpr float kLadderPromptDistance = 8.0f;
/// Force given to a released grenade along the camera's forward direction.
constexpr float kGrenadeThrowForce = 2000.0f;
/// Cash earned per kill, and how long the cash notice stays, seconds.
constexpr int kCashPerKill = 5;
constexpr float kCashNoticeTime = 1.0f;
/// Rewards.
constexpr int kRewardBullets = 20;
constexpr int kDebugBullets = 10;
constexpr int kGrenadeRefill = 3;
constexpr float kFullHealth = 100.0f;
/// Noise radii, metres: firing or reloading, walking, crouch-walking, jumping.
constexpr float kNoiseShooting = 50.0f;
constexpr float kNoiseWalking = 5.0f;
constexpr float kNoiseCrouching = 3.0f;
constexpr float kNoiseJumping = 7.0f;

// Accepts a reference that is unset or whose object is gone, so callers can pass optional scene
// pieces without testing them.
void SetShown(const engine::Ref<engine::SceneObject>& target, bool shown) {
  if (engine::SceneObject* o = target.get()) o->SetActive(shown);
}

// Switches the image component only; the object that carries it stays active.
void SetImageShown(const engine::Ref<engine::Image>& image, bool shown) {
  if (engine::Image* i = image.get()) i->SetEnabled(shown);
}

}  // namespace

// The player that woke last. Awake sets it and OnDestroy clears it.
engine::Ref<PlayerBehaviour> PlayerBehaviour::_Instance;

// ---- settings records -----------------------------------------------------------------------------

void AnimationParameters::Describe(engine::RecordBuilder<AnimationParameters>& b) {
  b.Field("verticalMovementFloat", &AnimationParameters::verticalMovementFloat)
      .Field("horizontalMovementFloat", &AnimationParameters::horizontalMovementFloat)
      .Field("runBool", &AnimationParameters::runBool)
      .Field("aimingBool", &AnimationParameters::aimingBool)
      .Field("reloadTrigger", &AnimationParameters::reloadTrigger)
      .Field("jumpBool", &AnimationParameters::jumpBool)
      .Field("groundedBool", &AnimationParameters::groundedBool)
      .Field("climbBool", &AnimationParameters::climbBool)
      .Field("crouchBool", &AnimationParameters::crouchBool)
      .Field("standGrenadeTrigger", &AnimationParameters::standGrenadeTrigger)
      .Field("standThrowGrenadeTrigger", &AnimationParameters::standThrowGrenadeTrigger)
      .Field("carBool", &AnimationParameters::carBool)
      .Field("dieTrigger", &AnimationParameters::dieTrigger);
}

void PlayerWeaponSettings::Describe(engine::RecordBuilder<PlayerWeaponSettings>& b) {
  b.Field("allWeapons", &PlayerWeaponSettings::allWeapons)
      .Field("weapon", &PlayerWeaponSettings::weapon)
      .Field("grenadePrefab", &PlayerWeaponSettings::grenadePrefab)
      .Field("grenadePosition", &PlayerWeaponSettings::grenadePosition)
      .Field("grenadeArmParent", &PlayerWeaponSettings::grenadeArmParent);
}

void PlayerSounds::Describe(engine::RecordBuilder<PlayerSounds>& b) {
  b.Field("jumpSound", &PlayerSounds::jumpSound).Field("painSound", &PlayerSounds::painSound);
}

void PlayerUISettings::Describe(engine::RecordBuilder<PlayerUISettings>& b) {
  b.Field("peacefulAim", &PlayerUISettings::peacefulAim)
      .Field("enemyAim", &PlayerUISettings::enemyAim)
      .Field("playerUICash", &PlayerUISettings::playerUICash)
      .Field("healthBar", &PlayerUISettings::healthBar)
      .Field("bulletsCountText", &PlayerUISettings::bulletsCountText)
      .Field("ladderUI", &PlayerUISettings::ladderUI)
      .Field("disappearingUI", &PlayerUISettings::disappearingUI);
}

void PlayerIKSettings::Describe(engine::RecordBuilder<PlayerIKSettings>& b) {
  b.Field("lookAt", &PlayerIKSettings::lookAt)
      .Field("spine", &PlayerIKSettings::spine)
      .Field("spineRotation", &PlayerIKSettings::spineRotation)
      .Field("rightHandObj", &PlayerIKSettings::rightHandObj);
}

void PlayerCrouchSettings::Describe(engine::RecordBuilder<PlayerCrouchSettings>& b) {
  b.Field("characterHeightCrouching", &PlayerCrouchSettings::characterHeightCrouching)
      .Field("characterCenterCrouching", &PlayerCrouchSettings::characterCenterCrouching);
}

void PlayerMovementSettings::Describe(engine::RecordBuilder<PlayerMovementSettings>& b) {
  b.Field("groundLayers", &PlayerMovementSettings::groundLayers)
      .Field("airSpeed", &PlayerMovementSettings::airSpeed)
      .Field("jumpSpeed", &PlayerMovementSettings::jumpSpeed)
      .Field("jumpTime", &PlayerMovementSettings::jumpTime);
}

// ScheduleCall refers to SetAddCashInvisible and ActivateDetectionCollisions by these strings, so
// an operation's name and the string at its call must change together.
KORVATH_REGISTER(PlayerBehaviour) {
  t.Field("animationsParameters", &PlayerBehaviour::animationsParameters)
      .Field("weaponSettings", &PlayerBehaviour::weaponSettings)
      .Field("sounds", &PlayerBehaviour::sounds)
      .Field("uiSettings", &PlayerBehaviour::uiSettings)
      .Field("ikSettings", &PlayerBehaviour::ikSettings)
      .Field("crouchSettings", &PlayerBehaviour::crouchSettings)
      .Field("movementSettings", &PlayerBehaviour::movementSettings)
      .Field("cameraBehaviour", &PlayerBehaviour::cameraBehaviour)
      .Field("armor", &PlayerBehaviour::armor)
      .Field("skin", &PlayerBehaviour::skin)
      .Field("strs", &PlayerBehaviour::strs)
      .Op("Jump", &PlayerBehaviour::Jump)
      .Op("ScopeOn", &PlayerBehaviour::ScopeOn)
      .Op("ScopeOff", &PlayerBehaviour::ScopeOff)
      .Op("FinishedReloading", &PlayerBehaviour::FinishedReloading)
      .Op("GrenadeStartFlying", &PlayerBehaviour::GrenadeStartFlying)
      .Op("GrenadeThrown", &PlayerBehaviour::GrenadeThrown)
      .Op("AddCash", &PlayerBehaviour::AddCash)
      .Op("SetAddCashInvisible", &PlayerBehaviour::SetAddCashInvisible)
      .Op("AddBull", &PlayerBehaviour::AddBull)
      .Op("AddHP", &PlayerBehaviour::AddHP)
      .Op("AddGrenade", &PlayerBehaviour::AddGrenade)
      .Op("GameResumed", &PlayerBehaviour::GameResumed)
      .Op("GameStopped", &PlayerBehaviour::GameStopped)
      .Op("GameEnded", &PlayerBehaviour::GameEnded)
      .Op("GetInCar", &PlayerBehaviour::GetInCar)
      .Op("GetOutCar", &PlayerBehaviour::GetOutCar)
      .Op("UpdatePlayerPositionInCar", &PlayerBehaviour::UpdatePlayerPositionInCar)
      .Op("ActivateDetectionCollisions", &PlayerBehaviour::ActivateDetectionCollisions)
      .Op("OnAnimatorMove", &PlayerBehaviour::OnAnimatorMove);
}

// ---- creation -------------------------------------------------------------------------------------

void PlayerBehaviour::Awake() {
  _Instance = this;

  if (!object().CompareTag(Tags::Player)) {
    engine::log::Error("PlayerBehaviour: Player has to be tagged as Player.");
  }
  if (engine::LayerToName(object().layer()) != Layers::Player) {
    engine::log::Error("PlayerBehaviour: Player has to be layered as Player.");
  }
  // Written as a negated range test so that NaN, which fails both comparisons, is reported too.
  if (!(armor >= 0.0f && armor <= 1.0f)) {
    ReportError("armor: " + std::to_string(armor) + " is outside 0..1; damage uses it clamped to that range.");
  }

  // A save file that cannot be read leaves the record in memory as it was; play goes on with it.
  try {
    // Has to come before ChooseWeapon, which asks SaveLoad for the current weapon and its
    // ammunition.
    SaveLoad::LoadPlayerPreferences();
  } catch (const std::exception& e) {
    engine::log::Error(std::string("PlayerBehaviour: the save data could not be loaded, playing on with the "
                                   "values in memory: ") +
                       e.what());
  }

  characterController = GetComponent<engine::CharacterController>();
  animator = GetComponent<engine::Animator>();
  if (!characterController) {
    ReportError("no CharacterController on the player; it cannot move.");
  }
  if (!animator) {
    ReportError("no Animator on the player; it cannot walk.");
  }

  ChooseWeapon();

  if (engine::SceneObject* gm = engine::FindWithTag(Tags::GameManager)) {
    gameManager = gm->GetComponent<GameManager>();
    if (gameManager) {
      gameManager->AddGameNotifier(this);
    } else {
      ReportError("the object tagged GameManager (" + gm->Path() + ") has no GameManager component.");
    }
  } else {
    engine::log::Error("Player: did not find GameManager in the game.");
  }

  if (engine::SceneObject* input = engine::FindWithTag(Tags::InputController)) {
    inputController = input->GetComponent<InputController>();
    if (!inputController) {
      ReportError("the object tagged InputController (" + input->Path() + ") has no InputController component.");
    }
  } else {
    engine::log::Error("Player: did not find InputController in the game.");
  }

  SetShown(uiSettings.playerUICash, false);

  if (engine::CharacterController* cc = characterController.get()) {
    // The standing measures are recorded before any crouch can change them. CrouchToggle restores
    // them, and GetOutCar uses the height to place the character.
    characterInitialHeight = cc->height;
    characterInitiaCenter = cc->center;
  }
}

// Picks the carried gun by comparing each gun object's tag with the saved weapon name, shows that
// one and hides the others, then copies the saved ammunition into it. An empty gun list ends the
// method before weaponBehaviour is set.
void PlayerBehaviour::ChooseWeapon() {
  if (weaponSettings.allWeapons.empty()) return;
  const std::optional<std::string> current = SaveLoad::GetCurrentWeapon();
  bool matched = false;
  for (const auto& gun : weaponSettings.allWeapons) {
    engine::SceneObject* o = gun.get();
    if (!o) continue;
    // Without a saved name no gun matches, so the loop hides them all and the fallback below shows
    // the scene's gun again.
    if (current && o->CompareTag(*current)) {
      weaponSettings.weapon = gun;
      matched = true;
      o->SetActive(true);
    } else {
      o->SetActive(false);
    }
  }
  // No saved weapon among the guns (a new record): the scene's gun is carried and shown, so that
  // it runs its first-frame step, sounds and flashes.
  if (!matched) {
    if (engine::SceneObject* fallback = weaponSettings.weapon.get()) fallback->SetActive(true);
  }

  engine::SceneObject* weapon = weaponSettings.weapon.get();
  weaponBehaviour = weapon ? weapon->GetComponent<PlayerWeapon>() : nullptr;
  if (!weaponBehaviour) {
    ReportError("weaponSettings.weapon: no gun with a PlayerWeapon; the player cannot fire.");
    return;
  }
  // The same tag is the key of the bought-weapon record. Its two counts replace the scene's
  // values, for the magazine and the reserve.
  if (std::shared_ptr<WeaponInf> saved = SaveLoad::GetBoughtWeapon(weapon->tag())) {
    weaponBehaviour->bulletsInMag = saved->BulletsInMagazine;
    weaponBehaviour->bulletsAmount = saved->BulletsCount;
  } else {
    engine::log::Info("PlayerBehaviour: the save data holds no record for the weapon \"" + weapon->tag() +
                      "\"; it keeps the ammunition of the scene data.");
  }
}

void PlayerBehaviour::OnDestroy() {
  // Clears the pointer only if it still names this player, so that a newer player whose Awake has
  // already run stays reachable.
  if (_Instance.get() == this) _Instance = nullptr;
}

// ---- frame update ---------------------------------------------------------------------------------

void PlayerBehaviour::Update() {
  // Without a manager the game counts as running, so the player can still be controlled.
  const bool stopped = gameManager && gameManager->IsGameStopped();
  if (!stopped && isAlive) {
    if (isDrivingCar) {
      // If the car is gone this call already gets the player out; a GetOutCar on the next line
      // then returns at once, because isDrivingCar is false.
      UpdatePlayerPositionInCar();
      if (inputController && inputController->IsUsePressed()) GetOutCar();
    } else {
      // Input goes first because it refreshes speed, turn and isRunning, and writes the animator's
      // movement values, which the steps after it read in the same frame.
      InputStep();
      NoiseStep();
      UpdateAimingIkSupport();
      UpdateAim();
      UpdateBulletsText();
      // A crouching character is not steered in the air; gravity below still acts on it.
      if (!isCrouching) AirControl(speed, turn);
      // This may put the player in a car. The remaining steps still run once in this frame, and
      // the next frame moves the character to the seat.
      CarStepOnFoot();
      GravityStep();
      SetAnimBool(animationsParameters.groundedBool, IsGrounded());
      SetAnimBool(animationsParameters.jumpBool, jumping);
      SetAnimBool(animationsParameters.climbBool, isClimbing);
    }
  }
  // Outside the test above, so the debug refill also works while the game is stopped, in a car or
  // after death.
  DebugKey();
}

void PlayerBehaviour::InputStep() {
  InputController* input = inputController.get();
  // The steps called below use inputController without testing it and rely on this return. They
  // must not be called from a place that lacks the same check.
  if (!input) return;
  turn = input->HorizontalMovementVar();
  speed = input->VerticalMovementVar();
  if (input->JumpPressed()) Jump();
  FireStep();
  ReloadStep();
  GrenadeStep();
  ScopeStep();
  CrouchToggle();
  LadderPrompt();
  // Last, because it reads the reload, grenade, scope and crouch flags that the steps above may
  // have just changed.
  RunDecision();
}

void PlayerBehaviour::RunDecision() {
  InputController& input = *inputController;
  // Running needs forward movement, or sideways movement that does not go backwards: speed 0 with
  // turn 1 runs, speed -1 with turn 1 does not. Firing, jumping, reloading, crouching, scoping or
  // holding a grenade rules it out.
  isRunning = input.IsRun() && !isReloading && !isThrowingGrenade && !input.FirePressed() && !jumping &&
              !isCrouching && !isScoping && (speed > 0 || (turn != 0 && speed >= 0));
  ApplyMovement(speed, turn, isRunning);
}

// Only feeds the animator. On the ground the actual displacement comes back as root motion in
// OnAnimatorMove, and NoiseStep reads the two floats again to tell whether the player moves.
void PlayerBehaviour::ApplyMovement(float run, float strafe, bool isRunning) {
  engine::Animator* a = animator.get();
  if (!a) return;
  a->SetFloat(animationsParameters.verticalMovementFloat, run);
  a->SetFloat(animationsParameters.horizontalMovementFloat, strafe);
  a->SetBool(animationsParameters.runBool, isRunning);
}

void PlayerBehaviour::CrouchToggle() {
  if (!inputController->IsCrouchPressed()) return;
  isCrouching = !isCrouching;
  SetAnimBool(animationsParameters.crouchBool, isCrouching);
  if (engine::CharacterController* cc = characterController.get()) {
    if (isCrouching) {
      // Centre and height change as a pair: shortening the capsule about its standing centre would
      // lift its lower end off the ground.
      cc->SetCenter(crouchSettings.characterCenterCrouching);
      cc->SetHeight(crouchSettings.characterHeightCrouching);
    } else {
      cc->SetCenter(characterInitiaCenter);
      cc->SetHeight(characterInitialHeight);
    }
  }
}

void PlayerBehaviour::LadderPrompt() {
  InputController& input = *inputController;
  // Starts out false, so looking away from the ladder or stepping back hides the prompt in the
  // same frame.
  bool show = false;
  if (input.HitObjectTag() == Tags::Ladder) {
    if (engine::SceneObject* ladder = input.HitOjbect().get()) {
      show = engine::Distance(transform().position(), ladder->transform().position()) < kLadderPromptDistance;
    }
  }
  SetShown(uiSettings.ladderUI, show);
}

// ---- vertical motion ------------------------------------------------------------------------------

void PlayerBehaviour::Jump() {
  // Refuses a second jump both while the timer of the first still runs and while the character is
  // in the air.
  if (jumping || !IsGrounded()) return;
  if (engine::AudioSource* s = sounds.jumpSound.get()) {
    if (!s->isPlaying()) s->Play();
  }
  jumping = true;
  // The jump is a span of time, not an impulse: for jumpTime seconds GravityStep moves the
  // character up at a constant jumpSpeed, and then the fall takes over.
  StartRoutine(JumpTimer(movementSettings.jumpTime));
}

engine::Routine PlayerBehaviour::JumpTimer(float seconds) {
  co_await engine::Wait(seconds);
  jumping = false;
}

// Keeps gravity as a downward speed and turns it into one vertical move per frame. A positive
// value falls and a negative one rises, so the ladder's -8 becomes 8 metres per second upwards.
void PlayerBehaviour::GravityStep() {
  const float dt = engine::FrameTime();
  if (isClimbing) {
    gravity = kLadderGravity;
    // Every exit from the ladder starts a fresh fall, also after re-entering it in the air.
    resetGravity = false;
  } else if (IsGrounded()) {
    gravity = baseGravity;
    resetGravity = false;
  } else {
    // The first frame in the air replaces the ground value with the starting fall speed; later
    // frames add to it. The flag goes back to false on the ground or on a ladder, so each fall
    // starts from the same speed.
    if (!resetGravity) {
      gravity = resetGravityValue;
      resetGravity = true;
    }
    // Grows during a jump as well, although the speed is not used until jumping ends.
    gravity += dt * gravityModifier;
  }
  // A jump outranks the value chosen above, including the ladder's.
  const float v = jumping ? movementSettings.jumpSpeed : -gravity;
  if (engine::CharacterController* cc = characterController.get()) cc->Move(engine::Vec3(0, v, 0) * dt);
}

// Sweeps a sphere of the controller's radius down from one unit above the position, over half the
// controller's height. With radius 0.3 and height 2 its centre goes from 1 to 0, so ground up to
// 0.3 below the position still counts. Without a controller the answer is false, which also rules
// out jumping.
bool PlayerBehaviour::IsGrounded() const {
  const engine::CharacterController* cc = characterController.get();
  if (!cc) return false;
  const engine::Vec3 origin = transform().position() + transform().up();
  return engine::Physics::SphereCast(origin, cc->radius, engine::Vec3::Down(), cc->height / 2).has_value();
}

void PlayerBehaviour::AirControl(float forward, float strafe) {
  // On the ground root motion already moves the character, and this move would be added to it.
  if (IsGrounded()) return;
  movementControl = engine::Vec3(strafe, movementControl.y, forward);
  // Turns the input from the player's own axes into world axes: with forward 1, strafe 0 and an
  // airSpeed of 3 the character drifts 3 metres per second the way it faces.
  movementControl = transform().TransformDirection(movementControl);
  movementControl *= movementSettings.airSpeed;
  if (engine::CharacterController* cc = characterController.get()) cc->Move(movementControl * engine::FrameTime());
}

void PlayerBehaviour::OnAnimatorMove() {
  // Walking and running come from the animation's root motion; it goes through the character mover
  // so that the character slides along walls instead of walking through them.
  engine::Animator* a = animator.get();
  engine::CharacterController* cc = characterController.get();
  if (!a || !a->applyRootMotion) return;
  const engine::Vec3 delta = a->deltaPosition();
  // A controller that is present but disabled, as after GameEnded, drops the displacement, so the
  // body stays in place. Only a character with no controller at all is moved through its
  // transform.
  if (cc && cc->enabled()) {
    if (delta != engine::Vec3::Zero()) cc->Move(delta);
  } else if (!cc) {
    transform().SetPosition(transform().position() + delta);
  }
  // Rotation does not pass through the mover, so it applies whatever state the controller is in.
  const engine::Quat spin = a->deltaRotation();
  if (spin != engine::Quat::Identity()) transform().SetRotation(spin * transform().rotation());
}

// ---- noise ----------------------------------------------------------------------------------------

void PlayerBehaviour::NoiseStep() {
  PlayerWeapon* w = weaponBehaviour.get();
  engine::Animator* a = animator.get();
  // The cases are ranked, and the first that fits sets the radius: a gun that cannot shoot just
  // now, then movement, then a jump. A jump on the move therefore counts as walking, 5, and a jump
  // from standing as 7.
  if (w && !w->CanShoot()) {
    noise = kNoiseShooting;
  } else if (a && (a->GetFloat(animationsParameters.verticalMovementFloat) != 0 ||
                   a->GetFloat(animationsParameters.horizontalMovementFloat) != 0)) {
    noise = isCrouching ? kNoiseCrouching : kNoiseWalking;
  } else {
    noise = jumping ? kNoiseJumping : 0;
  }
}

// ---- aiming ---------------------------------------------------------------------------------------

void PlayerBehaviour::UpdateAimingIkSupport() {
  PlayerWeapon* w = weaponBehaviour.get();
  const bool firing = inputController && inputController->FirePressed();
  // Starts from aiming and applies two rules in turn, where the later one wins. Reloading, a
  // grenade in hand or running without firing lowers the gun; crouching, or being in the air with
  // no reload or scope, raises it again. Reloading while crouched thus ends as aiming.
  isAiming = true;
  if ((w && w->IsReloading()) || isThrowingGrenade || (!firing && isRunning)) isAiming = false;
  if (isCrouching || (!IsGrounded() && !isReloading && !isScoping)) isAiming = true;
  SetAnimBool(animationsParameters.aimingBool, isAiming);
}

void PlayerBehaviour::UpdateAim() {
  crosshairColours_.Apply(uiSettings.peacefulAim.get(), uiSettings.enemyAim.get());
  // Neither crosshair is shown while a grenade is in hand or the scope is up; otherwise the lines
  // below enable one of the two and disable the other.
  if (isThrowingGrenade || isScoping) {
    SetImageShown(uiSettings.peacefulAim, false);
    SetImageShown(uiSettings.enemyAim, false);
    return;
  }
  const bool onEnemy =
      inputController && inputController->HitObjectTag().find(Tags::Enemy) != std::string::npos;
  SetImageShown(uiSettings.enemyAim, onEnemy);
  SetImageShown(uiSettings.peacefulAim, !onEnemy);
}

void PlayerBehaviour::LateUpdate() {
  // The spine twist goes on top of the pose the animation gave the skeleton this frame.
  if (!isAiming || isScoping) return;
  engine::Transform* spine = ikSettings.spine.get();
  engine::Transform* lookAt = ikSettings.lookAt.get();
  if (!spine || !lookAt) return;
  // The upper body follows the point the shots go to; when the aim ray hits nothing (zero), a
  // point far along the view; a point too close to turn towards sensibly (under a metre) keeps the
  // last one.
  if (InputController* input = inputController.get()) {
    engine::Vec3 aimPoint = input->PositionWhereToFire();
    if (aimPoint == engine::Vec3::Zero()) {
      if (engine::Camera* view = engine::Camera::main()) aimPoint = view->transform().position() + view->transform().forward() * 50.0f;
    }
    // Squared length against 1.0 gives the same answer as length against one metre and saves the
    // square root.
    if (aimPoint != engine::Vec3::Zero() && (aimPoint - spine->position()).SqrLength() > 1.0f) lookAt->SetPosition(aimPoint);
  }
  spine->LookAt(lookAt->position(), engine::Vec3::Up());
  // Added after LookAt, which overwrites the rotation; in the other order the offset would be
  // lost. It turns about the spine's own axes.
  spine->Rotate(ikSettings.spineRotation, engine::Space::Self);
}

void PlayerBehaviour::OnAnimatorIK(int /*layer*/) {
  engine::Animator* a = animator.get();
  if (!a) return;
  using engine::AvatarIKGoal;
  // The left hand is fixed to the gun's grip point at full weight, and let go whenever the
  // animation needs it free: reloading, running or handling a grenade.
  if (isReloading || isRunning || isThrowingGrenade) {
    a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0);
    a->SetIKRotationWeight(AvatarIKGoal::LeftHand, 0);
    a->SetLookAtWeight(0);
  } else {
    a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
    a->SetIKRotationWeight(AvatarIKGoal::LeftHand, 1);
    PlayerWeapon* w = weaponBehaviour.get();
    if (engine::Transform* hand = w ? w->ikSettings.leftHandIk.get() : nullptr) {
      a->SetIKPosition(AvatarIKGoal::LeftHand, hand->position());
      a->SetIKRotation(AvatarIKGoal::LeftHand, hand->rotation());
    }
  }
  // The right hand follows the animation except in scope view, where it is held at the position
  // and rotation of rightHandObj.
  if (isScoping) {
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
    a->SetIKRotationWeight(AvatarIKGoal::RightHand, 1);
    if (engine::Transform* hand = ikSettings.rightHandObj.get()) {
      a->SetIKPosition(AvatarIKGoal::RightHand, hand->position());
      a->SetIKRotation(AvatarIKGoal::RightHand, hand->rotation());
    }
  } else {
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, 0);
    a->SetIKRotationWeight(AvatarIKGoal::RightHand, 0);
    a->SetLookAtWeight(0);
  }
}

// ---- combat ---------------------------------------------------------------------------------------

PlayerWeapon* PlayerBehaviour::GetCurrentWeaponBehaviour() const { return weaponBehaviour.get(); }

void PlayerBehaviour::FireStep() {
  InputController& input = *inputController;
  PlayerWeapon* w = weaponBehaviour.get();
  // A shot needs a gun, the fire input, a gun that is ready and no grenade in hand. Reloading has
  // no test of its own here, because ReloadStep sets the gun's canShoot to false.
  if (!w || !input.FirePressed() || !w->CanShoot() || isThrowingGrenade) return;
  w->Fire(input.PositionWhereToFire());
  // Both counts are read as Fire left them. The branch for running dry needs an empty magazine and
  // an empty reserve, so a magazine that empties with rounds in reserve does nothing here.
  if (w->bulletsInMag >= 1) {
    // The shot that empties the magazine kicks nothing.
    if (TPSCamera* cam = cameraBehaviour.get()) cam->Recoil(w->recoilY, w->recoilX);
  } else if (w->bulletsAmount <= 0) {
    engine::log::Info("子弹打光了");
    if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo("6");
  }
}

void PlayerBehaviour::ReloadStep() {
  InputController& input = *inputController;
  PlayerWeapon* w = weaponBehaviour.get();
  // Reading the request consumes it (and hides a shown reload prompt), accepted or not.
  if (input.ReloadPressed() && w) {
    // A reload starts only if it can change something: the magazine must differ from
    // availableBulletsCount and the reserve must hold at least one round.
    if (w->CanReload() && !isReloading && !isThrowingGrenade && w->bulletsInMag != w->availableBulletsCount &&
        w->bulletsAmount >= 1) {
      SetAnimTrigger(animationsParameters.reloadTrigger);
      // The gun and the player each keep a reload flag. The gun's stop firing and a second reload;
      // the player's holds back running, the scope and grenades until FinishedReloading.
      w->isReloading = true;
      w->canReload = false;
      w->canShoot = false;
      isReloading = true;
      // Allows the prompt again for the next time the magazine runs empty.
      usedReloadUI = false;
      // Called for any gun with a scope, whether or not it is in use, so listeners may hear a
      // scope-off notice without an earlier scope-on.
      if (w->scopeSettings.IsScopeAvailable) ScopeOff();
    }
  }
  // The reload prompt, once per empty magazine (also when the reserve is empty).
  if (w && w->bulletsInMag <= 0 && w->availableBulletsCount >= 1 && !isReloading && !usedReloadUI) {
    usedReloadUI = true;
    input.ShowReloadUI();
  }
}

// Ends what ReloadStep began. It is a registered operation and no step in Update calls it; until
// it runs, isReloading stays set and keeps the actions that test it blocked.
void PlayerBehaviour::FinishedReloading() {
  if (PlayerWeapon* w = weaponBehaviour.get()) w->ReloadFinished();
  isReloading = false;
}

// Works in two stages: the start input takes a grenade in hand, and the throw input triggers the
// throwing animation. The release itself is in GrenadeStartFlying, and GrenadeThrown ends the
// sequence.
void PlayerBehaviour::GrenadeStep() {
  InputController& input = *inputController;
  if (input.IsGrenadeThrowingStart() && !isThrowingGrenade && !isReloading) {
    if (isScoping) ScopeOff();
    SetAnimTrigger(animationsParameters.standGrenadeTrigger);
    isThrowingGrenade = true;
    // Forgets the previous grenade first, so that if none is created now GrenadeStartFlying finds
    // nothing instead of throwing an old one.
    currentGrenade = nullptr;
    if (weaponSettings.grenadePrefab) {
      engine::SceneObject* g =
          engine::RT().Instantiate(weaponSettings.grenadePrefab, weaponSettings.grenadeArmParent.get());
      currentGrenade = g;
      if (g && weaponSettings.grenadePosition) g->transform().SetPosition(weaponSettings.grenadePosition->position());
    } else {
      ReportError("weaponSettings.grenadePrefab is not set; no grenade is taken in hand.");
    }
    engine::log::Info("扔出去");
    // The stored count drops when the grenade is taken in hand, not when it leaves it: 3 becomes 2
    // at this point. GrenadeWhenAbsent stands in for a count that was never stored.
    engine::Prefs().SetInt(PreferenceKeys::Grenade,
                           engine::Prefs().GetInt(PreferenceKeys::Grenade, PreferenceKeys::GrenadeWhenAbsent) - 1);
    if (engine::SceneObject* g = currentGrenade.get()) {
      // Kinematic while it is held, so that physics does not pull it out of the hand;
      // GrenadeStartFlying undoes this.
      if (auto* rb = g->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(true);
    }
  }
  if (input.IsGrenadeThrow() && isThrowingGrenade) {
    SetAnimTrigger(animationsParameters.standThrowGrenadeTrigger);
  }
}

void PlayerBehaviour::GrenadeStartFlying() {
  engine::SceneObject* g = currentGrenade.get();
  // Nothing to throw if no grenade was created, or if its fuse ran out in the hand and the object
  // is gone.
  if (!g) return;
  // Taken off the arm before the push, or it would go on following the hand.
  g->transform().SetParent(nullptr, true);
  engine::Rigidbody* rb = g->GetComponent<engine::Rigidbody>();
  if (!rb) {
    ReportError("the grenade " + g->Path() + " has no Rigidbody; it cannot be thrown.");
    return;
  }
  // Must come before AddForce, as forces do not move a kinematic body.
  rb->SetIsKinematic(false);
  engine::Vec3 direction = transform().forward();
  if (engine::Camera* cam = engine::Camera::main()) {
    direction = cam->transform().forward();
  } else {
    engine::log::Error("PlayerBehaviour: no main camera; the grenade is thrown along the player's facing.");
  }
  rb->AddForce(direction * kGrenadeThrowForce);
}

// The counterpart to the flag set in GrenadeStep. Until it runs the player cannot fire, reload,
// run, use the scope or take another grenade.
void PlayerBehaviour::GrenadeThrown() { isThrowingGrenade = false; }

void PlayerBehaviour::ScopeStep() {
  InputController& input = *inputController;
  if (!input.IsScopePressed()) return;
  PlayerWeapon* w = weaponBehaviour.get();
  // The scope does not open or close during a reload or a throw; the press is dropped, not kept
  // for later.
  if (!w || !w->scopeSettings.IsScopeAvailable || isReloading || isThrowingGrenade) return;
  if (isScoping) {
    ScopeOff();
  } else {
    ScopeOn();
  }
}

// Ignores null but does not look for duplicates: a listener added twice is called twice for each
// change.
void PlayerBehaviour::AddScopeNotifier(IScopeNotifier* notifier) {
  if (notifier) scopeNotifiers.emplace_back(notifier);
}

void PlayerBehaviour::ScopeOn() {
  // The flag changes before the notice goes out, so a listener that looks at the player sees the
  // new state.
  isScoping = true;
  NotifyScope(true);
}

void PlayerBehaviour::ScopeOff() {
  isScoping = false;
  NotifyScope(false);
}

void PlayerBehaviour::NotifyScope(bool active) {
  // Listeners are called in registration order. One whose object is gone is dropped and the pass
  // goes on, so that the live listeners after it still hear the notice.
  for (std::size_t i = 0; i < scopeNotifiers.size();) {
    if (!scopeNotifiers[i].alive()) {
      // Erasing shifts the next listener into position i, so the loop continues without advancing;
      // an increment here would skip that listener.
      scopeNotifiers.erase(scopeNotifiers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    IScopeNotifier& n = *scopeNotifiers[i];
    if (active) {
      n.ScopeActive();
    } else {
      n.ScopeDisactivate();
    }
    ++i;
  }
}

void PlayerBehaviour::UpdateBulletsText() {
  engine::Text* text = uiSettings.bulletsCountText.get();
  PlayerWeapon* w = weaponBehaviour.get();
  if (!text || !w) return;
  // Reserve first, then the magazine.
  text->text = std::to_string(w->bulletsAmount) + "/" + std::to_string(w->bulletsInMag);
}

// ---- health ---------------------------------------------------------------------------------------

void PlayerBehaviour::OnTriggerEnter(engine::Collider& other) {
  // After death nothing is registered any more, neither hits nor ladders.
  if (!isAlive) return;
  engine::SceneObject& o = other.object();
  // Takes effect in GravityStep, which makes the character rise until OnTriggerExit clears the
  // flag.
  if (o.CompareTag(Tags::Ladder)) isClimbing = true;
  if (!o.TagContains(Tags::EnemyBullet)) return;

  if (engine::AudioSource* pain = sounds.painSound.get()) pain->Play();
  Bullet* bullet = o.GetComponent<Bullet>();
  if (!bullet) {
    ReportError(o.Path() + " is tagged EnemyBullet but has no Bullet; no damage taken.");
    return;
  }
  const float d = bullet->damage;
  // A NaN here would turn HP into NaN, and the test for HP at or below 0 would then never succeed.
  if (!std::isfinite(d)) {
    ReportError(o.Path() + ": damage is not a number; no damage taken.");
    return;
  }
  // Clamped because armour above 1 would make the loss negative and heal the player, and armour
  // below 0 would increase the damage.
  const float a = std::clamp(armor, 0.0f, 1.0f);
  // Armour is the share of damage absorbed: with d = 20 and a = 0.25 the loss is 20 - 5 = 15.
  HP = HP - (d - a * d);
  SetHealthBar(HP);
  if (HP <= 0) {
    if (GameManager* gm = gameManager.get()) {
      gm->EndGame();
    } else {
      engine::log::Error("PlayerBehaviour: health is gone but there is no GameManager to end the game.");
    }
  }
}

void PlayerBehaviour::OnTriggerExit(engine::Collider& other) {
  if (other.object().CompareTag(Tags::Ladder)) isClimbing = false;
}

void PlayerBehaviour::SetHealthBar(float value) {
  if (engine::Slider* bar = uiSettings.healthBar.get()) bar->SetValue(value);
}

// ---- game notices ---------------------------------------------------------------------------------

void PlayerBehaviour::GameStopped() {
  SetDisappearingUI(false);
  // Hidden explicitly, because LadderPrompt does not run while the game is stopped and could not
  // take the prompt away.
  SetShown(uiSettings.ladderUI, false);
}

// The ladder prompt is not brought back here; LadderPrompt decides that in the next running frame.
void PlayerBehaviour::GameResumed() { SetDisappearingUI(true); }

void PlayerBehaviour::GameEnded() {
  // Ends the steps in Update and makes OnTriggerEnter ignore further hits.
  isAlive = false;
  if (engine::CharacterController* cc = characterController.get()) cc->SetEnabled(false);
  // In a car the character is hidden, so the death animation is left out.
  if (!isDrivingCar) SetAnimTrigger(animationsParameters.dieTrigger);
  // Also stops the spine twist in LateUpdate, which would otherwise bend the dying pose towards
  // the aim point.
  isAiming = false;
  // Death clears this literal parameter, whatever aimingBool names.
  SetAnimBool("IsAiming", false);
  SetShown(uiSettings.ladderUI, false);
  if (isScoping) ScopeOff();
  SetDisappearingUI(false);
}

void PlayerBehaviour::SetDisappearingUI(bool shown) {
  for (const auto& piece : uiSettings.disappearingUI) SetShown(piece, shown);
}

// ---- cash and rewards -----------------------------------------------------------------------------

void PlayerBehaviour::AddCash() {
  earnedCash += kCashPerKill;
  SetShown(uiSettings.playerUICash, true);
  // Every kill schedules its own hide, so an earlier kill's timer may hide a later kill's notice.
  ScheduleCall("SetAddCashInvisible", kCashNoticeTime);
}

void PlayerBehaviour::SetAddCashInvisible() { SetShown(uiSettings.playerUICash, false); }

void PlayerBehaviour::AddBull() {
  // The reward goes to the reserve, so a reload is still needed to bring it into the magazine.
  if (PlayerWeapon* w = weaponBehaviour.get()) w->bulletsAmount += kRewardBullets;
  UpdateBulletsText();
}

void PlayerBehaviour::AddHP() {
  // Sets full health instead of adding to it, so the result does not depend on the health left.
  HP = kFullHealth;
  SetHealthBar(kFullHealth);
}

// Sets the stored count to 3, whatever it was before; it does not add 3.
void PlayerBehaviour::AddGrenade() { engine::Prefs().SetInt(PreferenceKeys::Grenade, kGrenadeRefill); }

void PlayerBehaviour::DebugKey() {
  // B is also the brake key: it refills only when the debug keys are on (--cheats).
  if (!DebugKeys::Enabled() || !engine::Input::GetKeyDown(engine::KeyCode::B)) return;
  if (PlayerWeapon* w = weaponBehaviour.get()) w->bulletsAmount += kDebugBullets;
  UpdateBulletsText();
  HP = kFullHealth;
  SetHealthBar(kFullHealth);
  engine::Prefs().SetInt(PreferenceKeys::Grenade, kGrenadeRefill);
}

// ---- animation helpers ----------------------------------------------------------------------------

void PlayerBehaviour::SetAnimBool(const std::string& name, bool value) {
  if (engine::Animator* a = animator.get()) a->SetBool(name, value);
}

void PlayerBehaviour::SetAnimTrigger(const std::string& name) {
  if (engine::Animator* a = animator.get()) a->SetTrigger(name);
}

// ---- cars -----------------------------------------------------------------------------------------
// Getting into, riding in and getting out of a car. While driving, the character is hidden, glued
// to the car's seat and does not collide; the car's own components drive.

namespace {

/// Free room for a standing character at `feet`: nothing solid but the car and the player itself
/// in a column of `radius` from just above the feet to `top` metres up, and ground below within
/// reach of a fall.
bool StandingRoomAt(engine::Vec3 feet, float radius, float top, const engine::Transform& car,
                    const engine::SceneObject& player) {
  constexpr float kFootClearance = 0.3f;  // metres: kerbs and slopes under the exit point are fine
  constexpr float kMaxFall = 50.0f;       // metres of fall that still find ground
  // Spheres are stacked from here up to `highest`. With feet at 0, radius 0.5 and top 4, the
  // centres lie at 0.8, 1.3, 1.8, 2.3, 2.8, 3.3 and 3.5, so the column covers 0.3 to 4.0.
  const float lowest = feet.y + kFootClearance + radius;
  // The max keeps at least one sphere when `top` is too low for the clearance and a full sphere.
  const float highest = std::max(lowest, feet.y + top - radius);
  // The step is the radius, so neighbouring spheres overlap and leave no gap. It has to be above
  // 0, or the loop would not climb.
  for (float y = lowest;; y += radius) {
    const float at = std::min(y, highest);
    for (const auto& ref : engine::Physics::OverlapSphere({feet.x, at, feet.z}, radius)) {
      const engine::Collider* c = ref.get();
      if (!c || &c->object() == &player) continue;
      const engine::Transform& t = c->transform();
      if (t.IsChildOf(car)) continue;  // the car itself and its parts
      return false;
    }
    if (at >= highest) break;
  }
  // Starts at the top of the column and reaches 50 metres below the feet: with top 4 the ray is 54
  // metres long. An exit over a deeper drop is refused.
  const auto ground = engine::Physics::Raycast(feet + engine::Vec3(0, top, 0), engine::Vec3::Down(), top + kMaxFall);
  return ground.has_value();
}

}  // namespace

void PlayerBehaviour::CarStepOnFoot() {
  InputController* input = inputController.get();
  if (!input) return;
  if (CheckNearbyVehicles()) {
    input->ShowAvailableCarUI();
  } else {
    input->DisappearAvailableCarUI();
  }
  // The check is made here because GetInCar tests that the aimed object is an intact car but not
  // how far away it is.
  if (input->IsUsePressed() && CheckNearbyVehicles()) GetInCar();
}

// True when the player aims at an object tagged as a car, closer than minCarDistance, whose
// Vehicle has not exploded. The tag is compared first, so most frames end before the distance and
// component lookups.
bool PlayerBehaviour::CheckNearbyVehicles() {
  const InputController* input = inputController.get();
  if (!input || input->HitObjectTag() != Tags::Car) return false;
  const engine::SceneObject* target = input->HitOjbect().get();
  if (!target) return false;
  if (engine::Distance(transform().position(), target->transform().position()) >= minCarDistance) return false;
  const Vehicle* car = target->GetComponent<Vehicle>();
  return car && !car->WasExplode();
}

// Can also be called as a registered operation, so it repeats the tests for an intact car itself.
// All refusals come before the first change of state.
void PlayerBehaviour::GetInCar() {
  if (isDrivingCar) {
    engine::log::Info("PlayerBehaviour: already in a car; getting in again is ignored.");
    return;
  }
  InputController* input = inputController.get();
  engine::SceneObject* target = input ? input->HitOjbect().get() : nullptr;
  Vehicle* car = target ? target->GetComponent<Vehicle>() : nullptr;
  if (!car || car->WasExplode()) {
    ReportError("GetInCar: the aimed object " + (target ? target->Path() : std::string("(none)")) +
                " is not an intact car; staying on foot.");
    return;
  }

  // No null test is needed: a car can only have been found through `input`.
  input->PlayerGetInCar();
  currentVechicleBehaviour = car;
  isDrivingCar = true;
  isAiming = false;
  SetDisappearingUI(false);
  SetAnimBool(animationsParameters.carBool, true);
  // The character rides inside the car's space, where its own collisions would work against the
  // car. They come back through ActivateDetectionCollisions after getting out.
  if (engine::CharacterController* cc = characterController.get()) cc->detectCollisions = false;
  if (TPSCamera* cam = cameraBehaviour.get()) cam->SetCarTransform(&target->transform());
  car->PlayerGetIn();
  SetShown(skin, false);
  SetShown(weaponSettings.weapon, false);
  if (isScoping) ScopeOff();
}

void PlayerBehaviour::UpdatePlayerPositionInCar() {
  Vehicle* car = currentVechicleBehaviour.get();
  if (!car) {
    // The car is gone from the scene: the player is put back on foot where it sat.
    ReportError("the car being driven is gone; getting out here.");
    GetOutCar();
    return;
  }
  const engine::Transform* seat = car->playerSit.get();
  // A car without a seat point carries the player at its own origin.
  const engine::Transform& at = seat ? *seat : car->transform();
  transform().SetPositionAndRotation(at.position(), at.rotation());
}

// Looks for a free place first and changes state only once one is found, so a refused exit leaves
// the player fully seated with input, car and camera untouched.
void PlayerBehaviour::GetOutCar() {
  if (!isDrivingCar) return;
  Vehicle* car = currentVechicleBehaviour.get();

  // Where to stand: the car's exit point, else the same point on the car's other side. With both
  // blocked (a wall, another car) the player stays in; a car that is gone leaves the player here.
  engine::Vec3 feet = transform().position();
  if (car) {
    const engine::Transform& body = car->transform();
    // Without an exit point the car's own position is used; its mirror image is then the same
    // point.
    const engine::Vec3 exit = car->playerStand ? car->playerStand->position() : body.position();
    engine::Vec3 mirrored = body.InverseTransformPoint(exit);
    // Mirrors in the car's own axes, where x runs sideways: an exit at (-1.5, 0, 0.2) gives (1.5,
    // 0, 0.2) on the other side, however the car is turned.
    mirrored.x = -mirrored.x;
    const engine::Vec3 candidates[] = {exit, body.TransformPoint(mirrored)};
    const engine::CharacterController* cc = characterController.get();
    const float radius = cc ? cc->radius : 0.5f;
    // The character is set down characterInitialHeight above the feet, so the free column has to
    // cover that lift plus its own height: 2 and 2 make 4 metres.
    const float top = characterInitialHeight + (cc ? cc->height : 2.0f);
    bool found = false;
    for (const engine::Vec3& c : candidates) {
      if (StandingRoomAt(c, radius, top, body, object())) {
        feet = c;
        found = true;
        break;
      }
    }
    if (!found) {
      engine::log::Info("PlayerBehaviour: every exit point of " + car->object().Path() +
                        " is blocked; the player stays in the car.");
      return;
    }
  }

  if (InputController* input = inputController.get()) input->PlayerGetOutCar();
  if (car) car->PlayerGetOut();
  isDrivingCar = false;
  SetAnimBool(animationsParameters.carBool, false);
  SetDisappearingUI(true);
  // Placed above the chosen point and not on it; GravityStep lowers the character to the ground in
  // the following frames.
  transform().SetPosition({feet.x, feet.y + characterInitialHeight, feet.z});
  // Keeps only the heading. The seat may have been tilted with the car, and the character has to
  // stand upright.
  transform().SetEulerAngles({0, transform().eulerAngles().y, 0});
  SetShown(skin, true);
  SetShown(weaponSettings.weapon, true);
  // Not before the character has left the car's space in the first physics step.
  ScheduleCall("ActivateDetectionCollisions", 1.5f * engine::FixedStep());
}

void PlayerBehaviour::ActivateDetectionCollisions() {
  if (engine::CharacterController* cc = characterController.get()) cc->detectCollisions = true;
}

}  // namespace Korvath
