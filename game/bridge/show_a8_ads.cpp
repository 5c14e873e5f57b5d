/*
 * Relays OnEnable to the bridge and does nothing while no bridge exists.
 */
#include "game/bridge/show_a8_ads.h"

#include "game/bridge/ui_data.h"

namespace Korvath {

KORVATH_REGISTER(ShowA8ADS) {}

void ShowA8ADS::OnEnable() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowA8Ad();
}

}  // namespace Korvath
