#pragma once
// Counts, frame by frame, the soldiers that died and the hits that took hit points off one. It
// follows every soldier of the running scene (also across scene loads), so a kill by any cause
// counts once.
#include <vector>

#include "engine/core/object.h"

namespace Korvath {
class EnemyBehaviour;
}

namespace korvath_app {

class SoldierTally {
 public:
  /// Looks at every soldier once; call it once per frame.
  void Observe();
  int kills() const { return kills_; }
  int hits() const { return hits_; }

 private:
  struct Tracked {
    engine::Ref<Korvath::EnemyBehaviour> soldier;
    float hp = 0;
    bool alive = true;
  };
  std::vector<Tracked> tracked_;
  int kills_ = 0;
  int hits_ = 0;
};

}  // namespace korvath_app
