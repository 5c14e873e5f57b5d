/*
 * Registers the three visibility operations under the names bindings use.
 */
#include "engine/ui/active_switch.h"

namespace engine {

KORVATH_REGISTER(ActiveSwitch) {
  t.Op("Show", &ActiveSwitch::Show).Op("Hide", &ActiveSwitch::Hide).Op("SetActive", &ActiveSwitch::SetActive);
}

}  // namespace engine
