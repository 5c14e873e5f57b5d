#pragma once
// The grenade counter: the text label on its own object shows the stored grenade count.
#include "engine/core/runtime.h"

namespace Korvath {

class GrenadeNum : public engine::Component {
  KORVATH_COMPONENT(GrenadeNum)
 public:
  void Update() override;
};

}  // namespace Korvath
