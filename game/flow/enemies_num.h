#pragma once
// The victory check: it sits on the object whose children are the level's enemies (a dead enemy
// leaves it when its body is destroyed). The first frame that finds no child declares the victory
// once: the run ends for every notifier, the victory panel shows, the next level is unlocked when
// the highest unlocked one was won, and an interstitial advertisement is asked for.
#include "engine/core/runtime.h"

namespace Korvath {

class EnemiesNum : public engine::Component {
  KORVATH_COMPONENT(EnemiesNum)
 public:
  /// True until the victory has been declared.
  bool isbool = true;

  void Update() override;
};

}  // namespace Korvath
