#pragma once
// A control that loads the zombie scenario's scene at once.
#include "engine/core/runtime.h"

namespace Korvath {

class RestartButton : public engine::Component {
  KORVATH_COMPONENT(RestartButton)
 public:
  static constexpr const char* kScene = "demo";
  void Restart();
};

}  // namespace Korvath
