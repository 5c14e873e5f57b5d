/*
 * Opens the level buttons up to UIData's unlocked count and scrolls the list to match. OnEnable
 * runs the pass at once and schedules Enable to repeat it 0.01 seconds later. The pass only
 * unlocks: it never disables a button or brings a cover back, so repeating it is harmless.
 */
#include "game/flow/leve.h"

#include <algorithm>

#include "engine/ui/controls.h"
#include "game/bridge/ui_data.h"

namespace Korvath {

KORVATH_REGISTER(Leve) {
  t.Field("Leve2", &Leve::Leve2)
      .Field("Leve3", &Leve::Leve3)
      .Field("Leve4", &Leve::Leve4)
      .Field("Leve5", &Leve::Leve5)
      .Field("Bgtransform", &Leve::Bgtransform)
      .Op("Enable", &Leve::Enable)
      .Op("UnlockLeve", &Leve::UnlockLeve);
}

bool Leve::ListX(int unlocked, float& x) {
  if (unlocked < 2) return false;
  static constexpr float kX[] = {418, 42, -318, -694};
  // Counts 2 to 5 pick entries 0 to 3; larger ones are capped, so 7 also gives -694.
  x = kX[std::min(unlocked, 5) - 2];
  return true;
}

void Leve::OnEnable() {
  if (!UIData::_Instance) return;
  UnlockLeve();
  ScheduleCall("Enable", 0.01f);
}

void Leve::Enable() { UnlockLeve(); }

void Leve::UnlockLeve() {
  const UIData* bridge = UIData::_Instance.get();
  if (!bridge) return;
  const int u = bridge->UnlockLeve;
  float x = 0;
  if (!ListX(u, x)) return;
  const engine::Ref<engine::SceneObject>* buttons[] = {&Leve2, &Leve3, &Leve4, &Leve5};
  // A count of 3 handles Leve2 and Leve3; an unset button is reported and skipped without holding
  // up the later ones.
  for (int level = 2; level <= std::min(u, 5); ++level) {
    engine::SceneObject* b = buttons[level - 2]->get();
    if (!b) {
      ReportErrorOnce("Leve" + std::to_string(level), "Leve" + std::to_string(level) + " is not set; that level cannot be unlocked");
      continue;
    }
    if (auto* button = b->GetComponent<engine::Button>()) button->SetEnabled(true);
    if (b->transform().childCount() > 0) b->transform().GetChild(0)->object().SetActive(false);
  }
  if (engine::RectTransform* list = Bgtransform.get()) list->anchoredPosition = {x, -1.2f};
}

}  // namespace Korvath
