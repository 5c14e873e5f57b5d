#pragma once
// StateSounds: a sound when a character's animation enters a state (a reload, a throw, a fall),
// played once on the character's sound source. It watches every layer of the Animator on its
// object, so the controller files need no sound events.
//
// Scene data: {"type": "StateSounds", "audioSource": "#voice",
//              "sounds": [{"state": "Reload", "clip": "Reload"}, {"state": "Death", "clip": "SoldierDeath"}]}
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"

namespace engine {
class Animator;
class AudioSource;
}

namespace Korvath {

struct StateSound {
  std::string state;
  engine::AudioClipRef clip;
  float volume = 1;
  static void Describe(engine::RecordBuilder<StateSound>& b);
};

class StateSounds : public engine::Component {
  KORVATH_COMPONENT(StateSounds)
 public:
  engine::Ref<engine::AudioSource> audioSource;  // else the first one on the object
  std::vector<StateSound> sounds;

  void Start() override;
  void LateUpdate() override;

 private:
  std::vector<std::string> current_;  // by layer, the state seen last frame
  engine::Ref<engine::Animator> animator_;
};

}  // namespace Korvath
