#pragma once
// ZombieLife: on a zombie's root it plays the "Hit" reaction when the gun reports a hit, holds the
// zombie still meanwhile and frees it again (ZombieLogic::free) once the clip has ended; it wakes
// the scenario's first zombie when that one is shot. On a hit collider (`collisions`) it only
// names the zombie the collider belongs to.
// ZombieBottleLookBone: a bottle thrower's lower spine follows a target's rotation after animation.
// PlayerHit: the player's body tells PlayerControl that a zombie's hit collider touched it.
// PlayerHitEffect: the hit-flash image on its parent shows white at opacity `intensity`.
#include "engine/core/runtime.h"

namespace engine {
class ClipPlayer;
class Collider;
}  // namespace engine

namespace Korvath {

class ZombieLife : public engine::Component {
  KORVATH_COMPONENT(ZombieLife)
 public:
  bool receive = false;
  bool endShoot = false;
  bool collisions = false;
  bool FirstAction = false;
  bool SledgeHammer = false;
  engine::Ref<engine::ClipPlayer> anim;
  float AnimLen = 0;
  float currTime = 0;
  engine::Ref<engine::SceneObject> Zombie;

  void Start() override;
  void Update() override;
};

class ZombieBottleLookBone : public engine::Component {
  KORVATH_COMPONENT(ZombieBottleLookBone)
 public:
  engine::Ref<engine::Transform> targetLook;
  engine::Ref<engine::Transform> lowerSpine;

  void LateUpdate() override;
};

class PlayerHit : public engine::Component {
  KORVATH_COMPONENT(PlayerHit)
 public:
  engine::Ref<engine::SceneObject> MainCam;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

class PlayerHitEffect : public engine::Component {
  KORVATH_COMPONENT(PlayerHitEffect)
 public:
  float intensity = 0;

  void Update() override;
};

}  // namespace Korvath
