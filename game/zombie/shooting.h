#pragma once
// Shooting: the scenario's automatic gun on the player's body. Holding the primary mouse button
// fires every `MaxTiming` seconds; each shot is a ray from the muzzle taken in the next physics
// step that hits anything, and a hit on a zombie collider (tag "Enemy") spills blood, plays sounds,
// takes 10 hit points and starts the zombie's hit reaction. An empty magazine asks PlayerControl
// to reload on the next trigger press while reserve bullets remain.
// ComboTest: turns the player's body and lower spine to the aim target of its movement state.
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"

namespace engine {
class Light;
class ParticleSystem;
}  // namespace engine

namespace Korvath {

class Shooting : public engine::Component {
  KORVATH_COMPONENT(Shooting)
 public:
  static constexpr int kMagazine = 100;
  static constexpr float kDamage = 10;

  engine::Ref<engine::SceneObject> Light;
  engine::Ref<engine::SceneObject> PlayerAnim;
  engine::Ref<engine::ParticleSystem> Flashes;
  float TimingQueue = 0;
  float MaxTiming = 0.1f;
  float LightIntensity = 2;
  float LitQueue = 0;
  float DelayHurt = 0;
  bool charging = false;
  bool Shoot = false;
  bool reloading = false;
  engine::Ref<engine::Light> Lit;
  engine::Ref<engine::Transform> Spawner;
  engine::Template ExploBlood;
  engine::AudioClipRef ReloadingSound;
  std::vector<engine::AudioClipRef> BulletsFlyBy;
  std::vector<engine::AudioClipRef> EnoughSound;
  std::vector<engine::AudioClipRef> BloodHits;
  int BulletsCount = 0;
  int capacity = 0;

  /// Shots fired and shots that hit a zombie (the report and the bot read them).
  int shotsFired = 0;
  int zombieHits = 0;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void PlayOnce(const engine::AudioClipRef& clip, float volume);
  void LightOff();
};

class ComboTest : public engine::Component {
  KORVATH_COMPONENT(ComboTest)
 public:
  engine::Ref<engine::SceneObject> Parent;
  engine::Ref<engine::SceneObject> MainCamera;
  std::vector<engine::Ref<engine::Transform>> target;
  int state = 0;
  engine::Ref<engine::Transform> lowerSpine;

  void LateUpdate() override;
};

}  // namespace Korvath
