/*
 * Finishes the daily video that LoadReward::Shi requested: UIData passes the host's outcome to one
 * of two entry points, and both end in Grant with their own amount and notice. The scene's manager
 * publishes itself through _Instance so that the bridge can find it.
 */
#include "game/bridge/video_ui_manager.h"

#include "engine/platform/prefs.h"
#include "game/bridge/ui_data.h"
#include "game/menu/preference_keys.h"

namespace Korvath {

engine::Ref<VideoUIManager> VideoUIManager::_Instance;

KORVATH_REGISTER(VideoUIManager) {
  t.Field("LoadRewardGame", &VideoUIManager::LoadRewardGame)
      .Field("CallReceives400", &VideoUIManager::CallReceives400)
      .Field("CallReceives200", &VideoUIManager::CallReceives200)
      .Op("SucceedLoadRe", &VideoUIManager::SucceedLoadRe)
      .Op("CloseLoadRe", &VideoUIManager::CloseLoadRe);
}

void VideoUIManager::Awake() { _Instance = this; }

void VideoUIManager::OnDestroy() {
  if (_Instance.get() == this) _Instance = nullptr;
}

void VideoUIManager::SucceedLoadRe() { Grant(400, CallReceives400); }
void VideoUIManager::CloseLoadRe() { Grant(200, CallReceives200); }

void VideoUIManager::Grant(int cash, const engine::Ref<engine::SceneObject>& notice) {
  if (engine::SceneObject* panel = LoadRewardGame.get()) panel->SetActive(false);
  // Stored ahead of AddPlayerCash, which throws if the save fails; the notice then stays hidden.
  engine::Prefs().SetInt(PreferenceKeys::LoadReward, 2);
  if (UIData* bridge = UIData::_Instance.get()) bridge->AddPlayerCash(cash);
  if (engine::SceneObject* n = notice.get()) n->SetActive(true);
}

}  // namespace Korvath
