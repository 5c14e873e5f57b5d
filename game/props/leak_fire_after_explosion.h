#pragma once
// Sits on an explosion template. On its first frame it picks one of its explosion sounds at
// random and plays it once on the object's AudioSource, optionally leaves a fire behind, and
// removes the explosion object after 1 second (a longer sound is cut off with it).
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_data.h"

namespace Korvath {

class LeakFireAfterExplosion : public engine::Component {
  KORVATH_COMPONENT(LeakFireAfterExplosion)
 public:
  /// Seconds the explosion object lives.
  static constexpr float kLifetime = 1;

  // ---- scene data -------------------------------------------------------------------------------
  /// Fire left behind at the explosion's position and rotation.
  engine::Template FirePref;
  /// Sounds to choose from. Empty: one error line, and the explosion is silent.
  std::vector<engine::AudioClipRef> ExploSounds;
  /// Index of the chosen sound (set on the first frame).
  int idSound = 0;
  /// Whether to leave the fire.
  bool SpawnLeakFire = false;

  void Start() override;
};

}  // namespace Korvath
