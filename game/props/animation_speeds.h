#pragma once
// Retunes the playback speeds of the clips of the ClipPlayer on its object on the first frame:
// "Idle" 0.2, "Idle2" 0.2, "Hit" 0.7, "Death01" 0.5, "AttackAxe" 0.5, "Death22" 0.5. Clips the
// player does not have are named in one error line; the others are still set.
#include "engine/core/runtime.h"

namespace engine {
class ClipPlayer;
}  // namespace engine

namespace Korvath {

class AnimationSpeeds : public engine::Component {
  KORVATH_COMPONENT(AnimationSpeeds)
 public:
  /// The clip player on the same object (first frame).
  engine::Ref<engine::ClipPlayer> anim;

  void Start() override;
};

}  // namespace Korvath
