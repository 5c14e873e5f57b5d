#pragma once
// The third-person player character: turns the input controller's state into movement (through
// the animation controller's parameters, gravity, jumps, crouching, ladders), aiming and hand IK,
// combat (fire, reload, scope, grenades), health, pickups and car use, once per frame.
//
// On the ground the character is moved horizontally only by the animation clips (root motion);
// this component moves the character mover vertically (gravity, jump, ladder) and, while airborne,
// horizontally by air control. The camera sets the character's yaw every late frame update.
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"
#include "game/flow/notifiers.h"
#include "game/hud/crosshair_colours.h"

namespace engine {
class Animator;
class AudioSource;
class CharacterController;
class Collider;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace Korvath {

class GameManager;
class InputController;
class PlayerWeapon;
class TPSCamera;
class Vehicle;

/// Names of the animation controller's parameters that the player writes.
struct AnimationParameters {
  std::string verticalMovementFloat = "Forward";
  std::string horizontalMovementFloat = "Strafe";
  std::string runBool = "IsRun";
  std::string aimingBool = "IsAiming";
  std::string reloadTrigger = "Reload";
  std::string jumpBool = "IsJumping";
  std::string groundedBool = "IsGrounded";
  std::string climbBool = "IsClimbing";
  std::string crouchBool = "IsCrouch";
  std::string standGrenadeTrigger = "StandGrenade";
  std::string standThrowGrenadeTrigger = "ThrowGrenade";
  std::string carBool = "InCar";
  std::string dieTrigger = "Died";
  static void Describe(engine::RecordBuilder<AnimationParameters>& b);
};

/// The guns the player can carry and the grenade.
struct PlayerWeaponSettings {
  /// Every gun object; each has a PlayerWeapon and a tag naming its model ("Ak", ...).
  std::vector<engine::Ref<engine::SceneObject>> allWeapons;
  /// The gun in use; chosen on creation from the saved current weapon.
  engine::Ref<engine::SceneObject> weapon;
  /// The grenade template (a Grenade component and a rigid body).
  engine::Template grenadePrefab;
  /// Where the grenade is placed in the hand (world position taken at the grenade start).
  engine::Ref<engine::Transform> grenadePosition;
  /// The hand bone the grenade hangs on until it flies.
  engine::Ref<engine::Transform> grenadeArmParent;
  static void Describe(engine::RecordBuilder<PlayerWeaponSettings>& b);
};

struct PlayerSounds {
  engine::Ref<engine::AudioSource> jumpSound;
  engine::Ref<engine::AudioSource> painSound;
  static void Describe(engine::RecordBuilder<PlayerSounds>& b);
};

/// The player's HUD pieces.
struct PlayerUISettings {
  engine::Ref<engine::Image> peacefulAim;
  engine::Ref<engine::Image> enemyAim;
  /// The cash notice, shown for one second after a kill.
  engine::Ref<engine::SceneObject> playerUICash;
  /// Health, range 0..100.
  engine::Ref<engine::Slider> healthBar;
  /// Ammunition read-out "reserve/magazine".
  engine::Ref<engine::Text> bulletsCountText;
  engine::Ref<engine::SceneObject> ladderUI;
  /// Hidden while paused, while driving and after death.
  std::vector<engine::Ref<engine::SceneObject>> disappearingUI;
  static void Describe(engine::RecordBuilder<PlayerUISettings>& b);
};

/// Spine and hand targets of the aiming pose.
struct PlayerIKSettings {
  /// The point the upper body turns towards.
  engine::Ref<engine::Transform> lookAt;
  /// The spine bone.
  engine::Ref<engine::Transform> spine;
  /// Extra local Euler rotation of the spine after it is turned, degrees.
  engine::Vec3 spineRotation;
  /// Where the right hand goes while scoping.
  engine::Ref<engine::Transform> rightHandObj;
  static void Describe(engine::RecordBuilder<PlayerIKSettings>& b);
};

/// The crouched capsule of the character mover.
struct PlayerCrouchSettings {
  float characterHeightCrouching = 1.2f;                      // metres
  engine::Vec3 characterCenterCrouching{0.0f, 0.6f, 0.0f};    // local centre
  static void Describe(engine::RecordBuilder<PlayerCrouchSettings>& b);
};

struct PlayerMovementSettings {
  /// Kept for the scene data; the grounding test does not use it.
  engine::LayerMask groundLayers;
  float airSpeed = 3.0f;    // metres per second of air control
  float jumpSpeed = 8.0f;   // upward speed during a jump, metres per second
  float jumpTime = 0.25f;   // seconds of the upward phase
  static void Describe(engine::RecordBuilder<PlayerMovementSettings>& b);
};

class PlayerBehaviour : public engine::Component, public IGameNotifier {
  KORVATH_COMPONENT(PlayerBehaviour)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  AnimationParameters animationsParameters;
  PlayerWeaponSettings weaponSettings;
  PlayerSounds sounds;
  PlayerUISettings uiSettings;
  PlayerIKSettings ikSettings;
  PlayerCrouchSettings crouchSettings;
  PlayerMovementSettings movementSettings;
  /// The follow camera (recoil, car mode).
  engine::Ref<TPSCamera> cameraBehaviour;
  /// Share of bullet damage absorbed, 0..1.
  float armor = 0.5f;
  /// The visible body; hidden while driving.
  engine::Ref<engine::SceneObject> skin;

  // ---- runtime state ----------------------------------------------------------------------------
  /// The current weapon, chosen on creation.
  engine::Ref<PlayerWeapon> weaponBehaviour;
  /// The grenade in hand.
  engine::Ref<engine::SceneObject> currentGrenade;
  /// The mover's standing height and centre, taken on creation.
  float characterInitialHeight = 0;
  engine::Vec3 characterInitiaCenter;
  engine::Ref<InputController> inputController;
  engine::Ref<GameManager> gameManager;
  engine::Ref<engine::CharacterController> characterController;
  engine::Ref<engine::Animator> animator;
  bool isClimbing = false;
  bool isRunning = false;
  bool isThrowingGrenade = false;
  bool isReloading = false;
  bool isCrouching = false;
  bool isDrivingCar = false;
  bool isScoping = false;
  /// Scope listeners, in registration order; not owned.
  std::vector<ListenerRef<IScopeNotifier>> scopeNotifiers;
  /// Cash earned in this run.
  int earnedCash = 0;
  bool isAiming = false;
  float HP = 100;
  bool isAlive = true;
  /// The weapon tag names (scene data); nothing reads them.
  std::vector<std::string> strs{"MiniGun", "Ak", "Val", "Aug", "MachineGun"};
  /// The player of the current play scene; null once it is destroyed.
  static engine::Ref<PlayerBehaviour> _Instance;
  /// Sideways and forward movement input of this frame.
  float turn = 0;
  float speed = 0;
  /// The reload prompt was shown for this empty magazine.
  bool usedReloadUI = false;
  /// Reach for entering a car, metres.
  float minCarDistance = 3;
  engine::Ref<Vehicle> currentVechicleBehaviour;
  /// How far away enemies hear the player, metres.
  float noise = 0;
  /// The upward phase of a jump is under way.
  bool jumping = false;
  /// Last air-control velocity.
  engine::Vec3 movementControl;
  float forward = 0;
  float strafe = 0;
  /// The fall speed has been started since leaving the ground.
  bool resetGravity = false;
  /// Current downward speed, metres per second.
  float gravity = 0;
  float gravityModifier = 9.81f;   // fall acceleration, m/s²
  float baseGravity = 50;          // downward speed pressed into the ground while grounded, m/s
  float resetGravityValue = 1.2f;  // downward speed at the start of a fall, m/s

  // ---- properties -------------------------------------------------------------------------------
  bool IsDrivingCar() const { return isDrivingCar; }
  int EarnedCash() const { return earnedCash; }
  bool IsAiming() const { return isAiming; }
  bool IsAlive() const { return isAlive; }
  float Noise() const { return noise; }
  bool Jumping() const { return jumping; }

  // ---- movement ---------------------------------------------------------------------------------
  /// Starts a jump when on the ground and not already jumping.
  void Jump();
  /// Writes the movement parameters (forward, strafe, run) to the animation controller.
  void ApplyMovement(float run, float strafe, bool isRunning);
  /// Root motion of the animation (walking, running) moved through the character mover; called
  /// by the animator every frame by the operation name "OnAnimatorMove".
  void OnAnimatorMove();

  // ---- aiming -----------------------------------------------------------------------------------
  /// The aiming pose decision of this frame.
  void UpdateAimingIkSupport();
  /// The crosshair images.
  void UpdateAim();

  // ---- combat, health and pickups ---------------------------------------------------------------
  /// The current weapon (may be null when the scene lists no guns).
  PlayerWeapon* GetCurrentWeaponBehaviour() const;
  /// Appends a scope listener (no duplicate test). The listener must be a component.
  void AddScopeNotifier(IScopeNotifier* notifier);
  void ScopeOn();
  void ScopeOff();
  /// Animation events of the reload and throw clips.
  void FinishedReloading();
  void GrenadeStartFlying();
  void GrenadeThrown();
  /// A kill: +5 cash and the cash notice for one second.
  void AddCash();
  void SetAddCashInvisible();
  /// Rewards: +20 reserve bullets, full health, three grenades.
  void AddBull();
  void AddHP();
  void AddGrenade();

  // IGameNotifier
  void GameResumed() override;
  void GameStopped() override;
  void GameEnded() override;

  // ---- cars -------------------------------------------------------------------------------------
  /// True when the aim ray points at an intact car within minCarDistance.
  bool CheckNearbyVehicles();
  void GetInCar();
  void GetOutCar();
  void UpdatePlayerPositionInCar();
  /// Turns the mover's collision detection back on (scheduled after getting out).
  void ActivateDetectionCollisions();

  // ---- lifecycle --------------------------------------------------------------------------------
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layer) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnDestroy() override;

  /// Sphere cast down from one metre above the origin, the mover's radius, half its height long.
  bool IsGrounded() const;

 private:
  /// The crosshair images take the player's crosshair colour.
  CrosshairColours crosshairColours_;
  void ChooseWeapon();
  void InputStep();
  void FireStep();
  void ReloadStep();
  void GrenadeStep();
  void ScopeStep();
  void NotifyScope(bool active);
  void CrouchToggle();
  void LadderPrompt();
  void RunDecision();
  void NoiseStep();
  void UpdateBulletsText();
  void AirControl(float forward, float strafe);
  void GravityStep();
  void CarStepOnFoot();
  void DebugKey();
  engine::Routine JumpTimer(float seconds);
  void SetHealthBar(float value);
  void SetDisappearingUI(bool shown);
  void SetAnimBool(const std::string& name, bool value);
  void SetAnimTrigger(const std::string& name);
};

}  // namespace Korvath
