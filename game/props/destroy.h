#pragma once
// Removes its object `TimeDestroy` seconds after its first frame (short-lived effects).
#include "engine/core/runtime.h"

namespace Korvath {

class Destroy : public engine::Component {
  KORVATH_COMPONENT(Destroy)
 public:
  /// Lifetime of the object, seconds.
  float TimeDestroy = 0;

  void Start() override;
};

}  // namespace Korvath
