/*
 * Declares victory once its object has no children left and isbool is set. One pass calls
 * CloseAll, shows the win panel, advances the stored unlock and calls ShowAd; clearing isbool at
 * the end keeps the next frames from repeating it.
 */
#include "game/flow/enemies_num.h"

#include <cstdint>

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "game/bridge/ui_data.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_managers.h"
#include "game/menu/preference_keys.h"

namespace Korvath {

KORVATH_REGISTER(EnemiesNum) { t.Field("isbool", &EnemiesNum::isbool); }

void EnemiesNum::Update() {
  if (transform().childCount() > 0 || !isbool) return;
  engine::log::Info("胜利");
  if (GameManager* manager = GameManager::_Instance.get()) manager->CloseAll();
  GameManagers* levels = GameManagers::_Instance.get();
  if (engine::SceneObject* panel = levels ? levels->WinGame.get() : nullptr) {
    panel->SetActive(true);
  } else {
    ReportErrorOnce("WinGame", "no GameManagers with a WinGame panel; no victory panel is shown");
  }
  UIData* bridge = UIData::_Instance.get();
  engine::PreferenceStore& store = engine::Prefs();
  const int32_t unlocked = store.GetInt(PreferenceKeys::UnlockLeve, PreferenceKeys::UnlockLeveWhenAbsent);
  // Only winning the newest level unlocks another: with 4 stored, winning level 4 stores 5 and
  // winning level 2 changes nothing. The upper bound keeps the addition from overflowing.
  if (bridge && bridge->TheCurrentlevel == unlocked && unlocked < INT32_MAX) {
    store.SetInt(PreferenceKeys::UnlockLeve, unlocked + 1);
  }
  if (bridge) bridge->ShowAd();
  isbool = false;
}

}  // namespace Korvath
