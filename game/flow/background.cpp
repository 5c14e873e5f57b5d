/*
 * Shows the picture of the level held in UIData. Start hides them all, while each activation sets
 * the time scale to 1 and schedules Enable, which picks the picture.
 */
#include "game/flow/background.h"

#include "game/bridge/ui_data.h"

namespace Korvath {

KORVATH_REGISTER(Background) { t.Field("Bg", &Background::Bg).Op("Enable", &Background::Enable); }

void Background::HideAll() {
  for (const auto& picture : Bg) {
    if (engine::SceneObject* p = picture.get()) p->SetActive(false);
  }
}

void Background::Start() { HideAll(); }

void Background::OnEnable() {
  // Scheduled calls run on game time, so a time scale left at 0 would hold Enable back.
  engine::SetTimeScale(1);
  ScheduleCall("Enable", 0.01f);
}

void Background::Enable() {
  const UIData* bridge = UIData::_Instance.get();
  if (!bridge || bridge->TheCurrentlevel == 0) return;
  HideAll();
  // Levels count from 1: level 3 shows Bg[2].
  const int index = bridge->TheCurrentlevel - 1;
  if (index < 0 || index >= static_cast<int>(Bg.size())) {
    ReportErrorOnce("Bg", "no picture for level " + std::to_string(bridge->TheCurrentlevel));
    return;
  }
  if (engine::SceneObject* p = Bg[index].get()) p->SetActive(true);
}

}  // namespace Korvath
