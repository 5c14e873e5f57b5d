#pragma once
// Components of the module demo scene's "World": a character walked by its animator's root
// motion, with animation events that play sounds and effects, an IK look-at, a door opened by a
// clip, and probes that write what the camera, the sound device, the effects and the terrain do
// to the log.
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/audio/audio_source.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"

namespace Korvath {

/// Drives the demo character's animator on a fixed schedule (seconds after its first frame) and
/// receives the animation events of its clips.
class DemoWalker : public engine::Component {
  KORVATH_COMPONENT(DemoWalker)
 public:
  float walkAt = 0.5f;
  float runAt = 1.5f;
  float stopAt = 2.5f;
  float waveAt = 3.0f;
  engine::AudioClipRef footstepClip;
  engine::Ref<engine::ParticleSystem> sparks;
  engine::Ref<engine::Light> lamp;
  engine::Ref<engine::Transform> lookTarget;

  void Start() override;
  void Update() override;
  void OnAnimatorIK(int layer) override;

  // Animation events.
  void Footstep();
  void WaveHello(std::string word);
  void WaveDone();

 private:
  engine::Ref<engine::Animator> animator_;
  engine::Ref<engine::AudioSource> voice_;
  double start_ = 0;
  int phase_ = 0;
  int steps_ = 0;
};

/// Writes every call of the recording sound device to the log.
class DemoAudioLog : public engine::Component {
  KORVATH_COMPONENT(DemoAudioLog)
 public:
  void LateUpdate() override;

 private:
  std::size_t seen_ = 0;
};

/// On the camera: logs the main camera's centre ray once and where the target appears on screen.
class DemoCameraProbe : public engine::Component {
  KORVATH_COMPONENT(DemoCameraProbe)
 public:
  engine::Ref<engine::Transform> target;
  float interval = 1;

  void Start() override;
  void Update() override;

 private:
  double next_ = 0;
};

/// Logs when its particle system starts and stops playing.
class DemoEffectWatch : public engine::Component {
  KORVATH_COMPONENT(DemoEffectWatch)
 public:
  void LateUpdate() override;

 private:
  bool playing_ = false;
  int peak_ = 0;
};

/// Logs the terrain layer under the target whenever it changes.
class DemoGroundProbe : public engine::Component {
  KORVATH_COMPONENT(DemoGroundProbe)
 public:
  engine::Ref<engine::Transform> target;
  void LateUpdate() override;

 private:
  int layer_ = -1;
};

/// Opens the door by playing its clip at `openAt` seconds; the clip's event reports the end.
class DemoDoor : public engine::Component {
  KORVATH_COMPONENT(DemoDoor)
 public:
  float openAt = 1;
  std::string clip = "DemoDoorOpen";
  void Start() override;
  void Open();
  void DoorOpened();
};

}  // namespace Korvath
