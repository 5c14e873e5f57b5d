/*
 * Binds the scene-data keys to Environment's fields and looks up the one in force by a fresh
 * search on each call, so switching one on or off shows at the next call.
 */
#include "engine/fx/environment.h"

#include <algorithm>

namespace engine {

KORVATH_REGISTER(Environment) {
  t.Field("skyColor", &Environment::skyColor)
      .Field("horizonColor", &Environment::horizonColor)
      .Field("skyAmbient", &Environment::skyAmbient)
      .Field("groundAmbient", &Environment::groundAmbient)
      .Field("fogDensity", &Environment::fogDensity)
      .Field("shadows", &Environment::shadows)
      .Field("shadowDistance", &Environment::shadowDistance)
      .Field("shadowResolution", &Environment::shadowResolution);
}

Environment* Environment::Current() {
  for (Environment* e : Runtime::Get().FindObjectsOfType<Environment>()) {
    if (e->enabled()) return e;
  }
  return nullptr;
}

}  // namespace engine
