#pragma once
// On every activation of its panel, asks the host for the second advertisement kind.
#include "engine/core/runtime.h"

namespace Korvath {

class ShowA8ADS : public engine::Component {
  KORVATH_COMPONENT(ShowA8ADS)
 public:
  void OnEnable() override;
};

}  // namespace Korvath
