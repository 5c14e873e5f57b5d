#pragma once
// The price in cash of the shop weapon whose display object carries it.
#include "engine/core/runtime.h"

namespace Korvath {

class WeaponPrice : public engine::Component {
  KORVATH_COMPONENT(WeaponPrice)
 public:
  int32_t price = 0;
};

}  // namespace Korvath
