/*
 * Start schedules two independent calls: at 2 seconds UIData's VexaStar runs if the bridge exists,
 * and at 3 seconds BG is hidden either way.
 */
#include "game/flow/loading_bg.h"

#include "game/bridge/ui_data.h"

namespace Korvath {

KORVATH_REGISTER(LoadingBG) {
  t.Field("BG", &LoadingBG::BG).Op("VexaStar", &LoadingBG::VexaStar).Op("Close", &LoadingBG::Close);
}

void LoadingBG::Start() {
  ScheduleCall("VexaStar", 2.0f);
  ScheduleCall("Close", 3.0f);
}

void LoadingBG::VexaStar() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->VexaStar();
}

void LoadingBG::Close() {
  if (engine::SceneObject* cover = BG.get()) cover->SetActive(false);
}

}  // namespace Korvath
