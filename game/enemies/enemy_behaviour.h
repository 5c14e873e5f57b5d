#pragma once
// An enemy soldier: patrols a route, notices the player by hearing or by sight, goes to where the
// player was last noticed, shoots at the player, takes damage from the player's bullets graded by
// the height where the bullet hit, and dies (5 cash to the player, its dot off the radar, its
// body and dropped items destroyed `enemyDieTime` seconds later).
//
// The soldier never moves itself horizontally. Its navigation agent only plans (speed and
// acceleration 0); the soldier turns towards the agent's next corner and drives the animation's
// "Forward" and "Strafe" parameters, whose root motion walks the body through the character mover
// (OnAnimatorMove). Its own motion is gravity.
//
// The object carries: a tag containing "Enemy" and the layer "Enemy"; a character mover (its
// height sizes a body part); a capsule collider, made a trigger on the first frame, which receives
// bullets and cars; an animation controller with the two floats and the trigger named in
// `animatorParameters`; a navigation agent; optionally a RadarableObject, and rigid bodies on the
// body parts when it dies as a ragdoll.
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace engine {
class Animator;
class CapsuleCollider;
class CharacterController;
class Collider;
class NavMeshAgent;
class ParticleSystem;
}  // namespace engine

namespace Korvath {

class EnemyWeapon;
class PlayerBehaviour;

enum class EnemyState { Patrol = 0, Search = 1, Attack = 2 };
enum class AttackMotion { None = 0, Strafe = 1 };
enum class SearchSettings { None = 0, Search = 1 };

/// Names of the animation parameters the soldier writes.
struct EnemyAnimationParameters {
  std::string forwardHash = "Forward";  // float: receives `forward`
  std::string strafeHash = "Strafe";    // float: receives `strafe`
  std::string dieHash = "Die";          // trigger: set on a death without ragdoll
  static void Describe(engine::RecordBuilder<EnemyAnimationParameters>& b);
};

struct EnemyVisionSettings {
  /// The eye: the sight ray starts here (it is turned towards the player on every look).
  engine::Ref<engine::Transform> visionPosition;
  /// The layers the sight ray can hit.
  engine::LayerMask visionLayers;
  static void Describe(engine::RecordBuilder<EnemyVisionSettings>& b);
};

struct WaypointBase {
  engine::Ref<engine::Transform> destination;  // where the waypoint is
  float waitTime = 0;                          // seconds of pause once there
  static void Describe(engine::RecordBuilder<WaypointBase>& b);
};

struct EnemyPatrollingSettings {
  /// The route, in order and round again; 0 or at least 3 waypoints.
  std::vector<WaypointBase> waypoints;
  static void Describe(engine::RecordBuilder<EnemyPatrollingSettings>& b);
};

struct EnemyWeaponSettings {
  engine::Ref<EnemyWeapon> weapon;
  /// Seconds before each shot at which the aim stops following the player; 0..shootFrequency.
  float timeBeforeShot = 0;
  static void Describe(engine::RecordBuilder<EnemyWeaponSettings>& b);
};

struct EnemyDeathSettings {
  /// Falls as a ragdoll instead of playing the death animation.
  bool isRagdolled = false;
  /// Seconds from death to the destruction of the body and the dropped items.
  float enemyDieTime = 20;
  /// Detached at death to fall; each carries a rigid body.
  std::vector<engine::Ref<engine::Transform>> items;
  static void Describe(engine::RecordBuilder<EnemyDeathSettings>& b);
};

struct EnemyAIBehaviour {
  AttackMotion attackMotion = AttackMotion::None;        // movement while attacking
  SearchSettings searchSettings = SearchSettings::None;  // movement while searching
  static void Describe(engine::RecordBuilder<EnemyAIBehaviour>& b);
};

class EnemyBehaviour : public engine::Component {
  KORVATH_COMPONENT(EnemyBehaviour)
 public:
  // ---- scene data -------------------------------------------------------------------------------
  EnemyAnimationParameters animatorParameters;
  EnemyVisionSettings visionSettings;
  EnemyPatrollingSettings patrollingSettings;
  EnemyWeaponSettings weaponSettings;
  EnemyDeathSettings deathSettings;
  EnemyAIBehaviour aiBehaviour;
  /// Metres: attacks only while the player is nearer than this.
  float shootRadius = 40;
  /// Played on every bullet hit; its object is destroyed after the effect's duration at death.
  engine::Ref<engine::ParticleSystem> bloodEffect;

  // ---- runtime state ----------------------------------------------------------------------------
  EnemyState state = EnemyState::Patrol;
  /// Own parts, fetched on the first frame.
  engine::Ref<engine::CapsuleCollider> capsuleCollider;
  engine::Ref<engine::CharacterController> characterController;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::NavMeshAgent> navmeshAgent;
  /// The first object tagged "Player", and its component.
  engine::Ref<engine::SceneObject> player;
  engine::Ref<PlayerBehaviour> playerBehaviour;
  /// False from the moment of death.
  bool isAlive = true;
  /// Hit points (scene data may change them).
  float HP = 100;
  /// An eighth of the body height (character mover height x 0.125), metres; set on the first frame.
  float oneBodyPart = 0;
  /// Animation drives: forward 0..1, strafe -1, 0 or +1.
  float forward = 0;
  float strafe = 0;
  /// The player's position when last heard or seen.
  engine::Vec3 previousPlayerPosition;
  /// Damage of the last bullet hit (signed: negative for a hit point below the feet).
  float damage = 0;
  int waypointIndex = 0;
  /// Seconds of pause left at the current waypoint.
  float currentWaitTime = 0;
  /// Strafe direction: true gives strafe +1, false -1.
  bool canMoveLeft = true;
  /// Length of the current strafe leg and the time spent in it, seconds.
  float shootingStrafeTime = 0;
  float timeLeft = 0;
  /// The aim point of the next shot (the player's position; the shot goes 1 m above it).
  engine::Vec3 previousFirePlayerPosition;
  /// While true the aim point follows the player.
  bool canLookAtPlayer = true;
  /// Vertical speed, metres per second.
  float vSpeed = 0;
  /// Motion per second handed to the character mover; only its vertical component is set.
  engine::Vec3 moveDirection;
  /// Downward acceleration, m/s².
  float gravity = 9.8f;
  /// Half-angle of the vision cone, degrees.
  float fieldOfView = 80;

  // ---- operations -------------------------------------------------------------------------------
  /// Kills the soldier (once; every call logs the death line). Also called by grenades.
  void EnemyDie();
  /// The aim freeze before a shot; reached through the call the shoot step schedules by name.
  void CantLookAtPlayer();
  /// Root motion of the walk and strafe clips, moved through the character mover; called by the
  /// animator every frame by this operation name.
  void OnAnimatorMove();

  // ---- perception (also used by tests and tools) -------------------------------------------------
  /// The player's noise is strictly greater than the distance to the player.
  bool HearsPlayer() const;
  /// The angle between the soldier's forward and the direction to the player is at most fieldOfView.
  bool PlayerInVisionCone() const;
  /// Turns the eye towards the point 1 m above the player and casts the sight ray through
  /// visionLayers: true when it hits a collider whose object has the player's tag.
  bool SeesPlayer();

  // ---- lifecycle --------------------------------------------------------------------------------
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void Patrol();
  void MoveToPosition(engine::Vec3 pos);
  void ShootingStrafe();
  void ShootToPlayer();
  void UpdateEnemyGravity();
  void LookAtPosition(engine::Vec3 pos);
  float LerpSpeed(float curSpeed, float destSpeed, float time) const;
  void TakeBullet(engine::SceneObject& bullet);

  /// The player bullets whose damage was taken: a bullet touches both the capsule and the mover
  /// in the same physics step, and counts once.
  std::vector<engine::Ref<engine::SceneObject>> takenBullets_;
};

}  // namespace Korvath

namespace engine {

// The three enums read either their name ("Strafe") or their integer value (1).
template <>
struct EnumNames<Korvath::EnemyState> {
  static const std::vector<std::pair<const char*, Korvath::EnemyState>>& list();
  static constexpr bool numbers = true;
};
template <>
struct EnumNames<Korvath::AttackMotion> {
  static const std::vector<std::pair<const char*, Korvath::AttackMotion>>& list();
  static constexpr bool numbers = true;
};
template <>
struct EnumNames<Korvath::SearchSettings> {
  static const std::vector<std::pair<const char*, Korvath::SearchSettings>>& list();
  static constexpr bool numbers = true;
};

}  // namespace engine
