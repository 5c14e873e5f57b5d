/*
 * Ties a radar dot to its object's life, with the object itself as the key for both registration
 * and removal.
 */
#include "game/enemies/radarable_object.h"

#include "game/enemies/radar.h"

namespace Korvath {

KORVATH_REGISTER(RadarableObject) {
  t.Field("image", &RadarableObject::image).Op("DestroyRadarObject", &RadarableObject::DestroyRadarObject);
}

void RadarableObject::Start() { Radar::RegisterRadarObject(&object(), image); }

void RadarableObject::DestroyRadarObject() { Radar::RemoveRadarObject(&object()); }

void RadarableObject::OnDestroy() { DestroyRadarObject(); }

}  // namespace Korvath
