#pragma once
// ZombieLogic: one zombie of the scenario. It chases the first object tagged "Player" with its
// navigation agent, plays its walk, run, attack and death clips on its clip player, opens its hit
// colliders in timed windows, plays voices, footsteps and swooshes, and at death counts the kill on
// PlayerControl and advances the scenario's stages. Variants by flag: plain, sledgehammer, bottle
// carrier, running or standing bottle thrower, big zombie, and the scenario's first zombie.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"

namespace engine {
class ClipPlayer;
class NavMeshAgent;
}  // namespace engine

namespace Korvath {

class PlayerControl;

class ZombieLogic : public engine::Component {
  KORVATH_COMPONENT(ZombieLogic)
 public:
  /// Range within which a chaser attacks, metres.
  static constexpr float kAttackRange = 5;
  /// Range at which a big zombie stops and swings, metres.
  static constexpr float kBigZombieStopRange = 45;

  engine::Ref<engine::NavMeshAgent> agent;
  std::vector<engine::Ref<engine::SceneObject>> target;
  engine::Ref<engine::ClipPlayer> anim;
  bool HandItem = false;
  int IDPose = 0;
  int IDAttack = 0;
  bool Cap = false;
  float life = 100;
  float AnimSDeathTime = 0;
  bool free = false;
  bool firstAction = false;
  bool walkingVoice = false;
  bool Waiting = false;
  bool DeathCap = false;
  bool SledgeHammer = false;
  bool Epileptic = false;
  bool Bottle = false;
  bool ActivateActionAfterFirst = false;
  bool Impact = false;
  bool RandomMoves = false;
  bool BottleStanding = false;
  bool Stopped = false;
  bool changeStand = false;
  bool BigZombie = false;
  bool resetShake = false;
  bool Dead = false;
  engine::Ref<engine::SceneObject> BottleMesh;
  engine::Ref<engine::SceneObject> LookHolder;
  engine::Ref<engine::SceneObject> HeadHolder;
  engine::Ref<engine::SceneObject> SFX;
  engine::Ref<engine::SceneObject> ChannelSFX_1;
  engine::Ref<engine::SceneObject> ChannelSFX_2;
  engine::Ref<engine::SceneObject> MainCam;
  engine::Ref<engine::SceneObject> ThunderSource;
  engine::Ref<engine::SceneObject> EpicAxeSource;
  std::vector<engine::AudioClipRef> ZombieVoices;
  std::vector<engine::AudioClipRef> ZombieHurts;
  float changeTimeVoices = 0;
  float randomTimeVoice = 0;
  float ChangePoseTime = 0;
  float distance = 0;
  std::vector<engine::Ref<engine::SceneObject>> KickColliders;
  std::vector<engine::AudioClipRef> HitSwooshes;
  engine::AudioClipRef ZombieFoot;
  engine::AudioClipRef ZombieDead;
  engine::AudioClipRef SledgeImpact;
  float footStepTime = 0;
  float sledgeAnimTime = 0;
  float ThrowBottleTime = 0;
  std::vector<engine::Ref<engine::SceneObject>> ZombieColliders;
  engine::Ref<engine::Transform> upperBody;
  int DeathRandom = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  /// The zombie's kind by its variant flags, as the run's tally names it: "first", "big",
  /// "standing thrower", "running thrower", "sledgehammer with bottle", "sledgehammer", "bottle",
  /// "epileptic" or "plain". Fixed on the first frame (the first zombie's flag clears when it wakes).
  const std::string& Kind() const { return kind_; }
  /// Adds `what` ("woke", "chased", "attacked", "threw") to the tally of this zombie's kind on
  /// PlayerControl.
  void Reached(const char* what);

  engine::Routine FirstActionRoutine();
  engine::Routine HitWindowRoutine();
  engine::Routine SwooshRoutine();

 private:
  PlayerControl* Control() const;
  void Footstep(float interval);
  void CrossFade(const char* clip);
  void UpperBodyClip(const char* clip);
  void Shake();
  void SetAgent(float speed, float acceleration);
  void EnableAgent(bool enabled);
  void ShowKick(size_t index, bool shown);
  void ShowBottle(bool shown);
  void PlayOn(engine::SceneObject* holder, const engine::AudioClipRef& clip, float volume);
  void FirstAction();
  void Die();
  void Chase();
  void Attack();
  void StandingThrower();
  void BigZombieStep();
  void TallyMoves();

  std::string kind_ = "plain";
  bool woke_ = false;
  bool chased_ = false;
  engine::Vec3 wokeAt_;
};

}  // namespace Korvath
