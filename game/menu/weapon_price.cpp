/*
 * Registers the price component with its single field, named "price".
 */
#include "game/menu/weapon_price.h"

namespace Korvath {

KORVATH_REGISTER(WeaponPrice) { t.Field("price", &WeaponPrice::price); }

}  // namespace Korvath
