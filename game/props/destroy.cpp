/*
 * Schedules its object's delayed destruction once, when the component starts.
 */
#include "game/props/destroy.h"

namespace Korvath {

KORVATH_REGISTER(Destroy) { t.Field("TimeDestroy", &Destroy::TimeDestroy); }

void Destroy::Start() { engine::Destroy(&object(), TimeDestroy); }

}  // namespace Korvath
