/*
 * Copies the zone's floor number to the PlayerControl on an object found once at start, whenever a
 * player collider enters or stays.
 */
#include "game/props/floor_zone.h"

#include "engine/physics/collider.h"
#include "game/zombie/player_control.h"

namespace Korvath {

KORVATH_REGISTER(FootStepControls) { t.Field("FloorZoneType", &FootStepControls::FloorZoneType); }

void FootStepControls::Start() {
  MainCam = engine::FindByName(PlayerControl::kObjectName);
  if (!MainCam) ReportErrorOnce("MainCam", "no object named \"Main Camera\"; the floor zone tells nobody");
}

void FootStepControls::Tell(engine::Collider& other) {
  if (other.object().tag() != "Player") return;
  if (auto* control = MainCam ? MainCam->GetComponent<PlayerControl>() : nullptr) control->FloorZoneType = FloorZoneType;
}

void FootStepControls::OnTriggerEnter(engine::Collider& other) { Tell(other); }
// Repeating the write lets this zone's number return after the player leaves an overlapping zone.
void FootStepControls::OnTriggerStay(engine::Collider& other) { Tell(other); }

}  // namespace Korvath
