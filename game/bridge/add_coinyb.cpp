/*
 * Forwards the panel's two video requests to the bridge, doing nothing for them without one, and
 * delays the decline control on each enable.
 */
#include "game/bridge/add_coinyb.h"

#include "game/bridge/ui_data.h"

namespace Korvath {

KORVATH_REGISTER(AddCoinyb) {
  t.Field("Fo", &AddCoinyb::Fo).Op("AddCoin100", &AddCoinyb::AddCoin100).Op("TryShi", &AddCoinyb::TryShi);
}

void AddCoinyb::OnEnable() {
  if (engine::SceneObject* fo = Fo.get()) fo->SetActive(false);
  StartRoutine(ShowDeclineLater());
}

engine::Routine AddCoinyb::ShowDeclineLater() {
  co_await engine::Wait(1.0f);
  // Looked up again after the wait, since the object may be gone by then.
  if (engine::SceneObject* fo = Fo.get()) fo->SetActive(true);
}

void AddCoinyb::AddCoin100() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo("3");
  object().SetActive(false);
}

void AddCoinyb::TryShi() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo("4");
}

}  // namespace Korvath
