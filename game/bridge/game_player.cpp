/*
 * Shows the grenade objects while the saved grenade count is used up, and passes video requests to
 * the bridge. The grenade pair follows the preferences on every Update, whereas the bullet pair
 * changes only when SetBulletButtonsShown is called.
 */
#include "game/bridge/game_player.h"

#include "engine/platform/prefs.h"
#include "game/bridge/ui_data.h"
#include "game/menu/preference_keys.h"

namespace Korvath {

engine::Ref<GamePlayer> GamePlayer::_Instance;

KORVATH_REGISTER(GamePlayer) {
  t.Field("LeftBull", &GamePlayer::LeftBull)
      .Field("RightBull", &GamePlayer::RightBull)
      .Field("LeftGrenade", &GamePlayer::LeftGrenade)
      .Field("RightGrenade", &GamePlayer::RightGrenade)
      .Op("AddHPVideo", &GamePlayer::AddHPVideo)
      .Op("AddBullVideo", &GamePlayer::AddBullVideo)
      .Op("AddGrenadeVideo", &GamePlayer::AddGrenadeVideo);
}

namespace {
void Show(const engine::Ref<engine::SceneObject>& o, bool shown) {
  // Update calls this every frame, so SetActive is left out unless the state really changes.
  if (engine::SceneObject* p = o.get(); p && p->activeSelf() != shown) p->SetActive(shown);
}
void AskVideo(const char* id) {
  if (UIData* bridge = UIData::_Instance.get()) bridge->ShowVideo(id);
}
}  // namespace

void GamePlayer::Awake() { _Instance = this; }

void GamePlayer::OnDestroy() {
  if (_Instance.get() == this) _Instance = nullptr;
}

void GamePlayer::Update() {
  // Read afresh each time, so a changed count shows up without any notification. A missing key
  // falls back to GrenadeWhenAbsent.
  const bool none = engine::Prefs().GetInt(PreferenceKeys::Grenade, PreferenceKeys::GrenadeWhenAbsent) <= 0;
  Show(LeftGrenade, none);
  Show(RightGrenade, none);
}

void GamePlayer::SetBulletButtonsShown(bool shown) {
  Show(LeftBull, shown);
  Show(RightBull, shown);
}

void GamePlayer::AddHPVideo() { AskVideo("7"); }
void GamePlayer::AddBullVideo() { AskVideo("6"); }
void GamePlayer::AddGrenadeVideo() { AskVideo("5"); }

}  // namespace Korvath
