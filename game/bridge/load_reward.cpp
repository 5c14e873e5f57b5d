/*
 * Offers the daily cash while the stored LoadReward value is 1, the value UIData::Awake writes on
 * a new day, and hides the panel otherwise. Shi requests a video whose cash comes later through
 * VideoUIManager, whereas Fo grants its cash at once. Both store 2, so the next OnEnable hides the
 * panel.
 */
#include "game/bridge/load_reward.h"

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "game/bridge/ui_data.h"
#include "game/menu/preference_keys.h"

namespace Korvath {

engine::Ref<LoadReward> LoadReward::_Inastance;

KORVATH_REGISTER(LoadReward) {
  t.Field("LingQu", &LoadReward::LingQu)
      .Field("CallReceives200", &LoadReward::CallReceives200)
      .Op("Shi", &LoadReward::Shi)
      .Op("Fo", &LoadReward::Fo);
}

void LoadReward::Awake() { _Inastance = this; }

void LoadReward::OnDestroy() {
  // The check keeps a panel that is destroyed late from clearing the reference to its successor.
  if (_Inastance.get() == this) _Inastance = nullptr;
}

void LoadReward::OnEnable() {
  if (engine::Prefs().GetInt(PreferenceKeys::LoadReward, PreferenceKeys::LoadRewardWhenAbsent) != 1) {
    object().SetActive(false);  // today's reward was taken
    return;
  }
  if (engine::SceneObject* claim = LingQu.get()) claim->SetActive(false);
  StartRoutine(ShowClaimLater());
  engine::log::Info("666");
}

engine::Routine LoadReward::ShowClaimLater() {
  co_await engine::Wait(4.5f);
  if (engine::SceneObject* claim = LingQu.get()) claim->SetActive(true);
}

void LoadReward::Shi() {
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo("1");
  // Stored without waiting for the host's answer, so reopening the panel meanwhile offers nothing.
  engine::Prefs().SetInt(PreferenceKeys::LoadReward, 2);
}

void LoadReward::Fo() {
  if (engine::SceneObject* notice = CallReceives200.get()) notice->SetActive(true);
  if (UIData* bridge = UIData::_Instance.get()) bridge->AddPlayerCash(200);
  object().SetActive(false);
  engine::Prefs().SetInt(PreferenceKeys::LoadReward, 2);
}

}  // namespace Korvath
