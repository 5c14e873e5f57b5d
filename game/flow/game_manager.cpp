#include "game/flow/game_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/platform/culture.h"
#include "engine/platform/log.h"
#include "game/bridge/ui_data.h"
#include "game/flow/tags.h"
#include "game/input/input_controller.h"
#include "game/menu/save_load.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_weapon.h"

namespace Korvath {

engine::Ref<GameManager> GameManager::_Instance;

KORVATH_REGISTER(GameManager) {
  t.Field("pauseObject", &GameManager::pauseObject)
      .Field("gameOverObject", &GameManager::gameOverObject)
      .Field("downloadObject", &GameManager::downloadObject)
      .Field("progressText", &GameManager::progressText)
      .Field("progressBar", &GameManager::progressBar)
      .Op("StopGame", &GameManager::StopGame)
      .Op("ResumeGame", &GameManager::ResumeGame)
      .Op("EndGame", &GameManager::EndGame)
      .Op("CloseAll", &GameManager::CloseAll)
      .Op("SaveData", &GameManager::SaveData)
      .Op("ReplayByButton", &GameManager::ReplayByButton)
      .Op("GoHomeByButton", &GameManager::GoHomeByButton)
      .Op("ResumeByButton", &GameManager::ResumeByButton)
      .Op("Next", &GameManager::Next);
}

void GameManager::Awake() { _Instance = this; }

void GameManager::OnDestroy() {
  if (_Instance.get() == this) _Instance = nullptr;
}

void GameManager::Start() {
  if (!object().CompareTag(Tags::GameManager)) {
    engine::log::Error("GameManager: GameManager has to be tagged as GameManager.");
  }
  engine::SceneObject* player = engine::FindWithTag(Tags::Player);
  playerBehaviour = player ? player->GetComponent<PlayerBehaviour>() : nullptr;
  if (!playerBehaviour) {
    engine::log::Error("GameManager: No Player that has PlayerBehaviour script found in the game.");
  }
  engine::SceneObject* input = engine::FindWithTag(Tags::InputController);
  inputController = input ? input->GetComponent<InputController>() : nullptr;
  if (!inputController) {
    engine::log::Error("GameManager: No InputController that has InputController script found in the game.");
  }
  SetShown(pauseObject, false);
  SetShown(downloadObject, false);
  SetShown(gameOverObject, false);
}

void GameManager::SetShown(const engine::Ref<engine::SceneObject>& panel, bool shown) {
  if (panel) panel->SetActive(shown);
}

void GameManager::AddGameNotifier(IGameNotifier* obj) {
  if (obj) gameNotifiers.emplace_back(obj);
}

void GameManager::NotifyAll(Notice notice) {
  // The count is read again before every call: a notifier may register others during the pass.
  for (std::size_t i = 0; i < gameNotifiers.size();) {
    ListenerRef<IGameNotifier>& n = gameNotifiers[i];
    if (!n.alive()) {
      // Its scene object is gone: drop it and carry on with the one that moves into its place.
      gameNotifiers.erase(gameNotifiers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    IGameNotifier& target = *n;
    switch (notice) {
      case Notice::Resumed: target.GameResumed(); break;
      case Notice::Stopped: target.GameStopped(); break;
      case Notice::Ended: target.GameEnded(); break;
    }
    ++i;
  }
}

bool GameManager::PauseRefused() const {
  // Without a player there is nobody to ask whether he lives; pausing is still allowed.
  return isNewSceneDownloading || (playerBehaviour && !playerBehaviour->IsAlive());
}

void GameManager::StopGame() {
  if (PauseRefused()) return;
  engine::SetTimeScale(0);
  isGameStopped = true;
  SetShown(pauseObject, true);
  NotifyAll(Notice::Stopped);
}

void GameManager::ResumeGame() {
  if (PauseRefused()) return;
  engine::SetTimeScale(1);
  isGameStopped = false;
  SetShown(pauseObject, false);
  NotifyAll(Notice::Resumed);
}

void GameManager::EndGame() {
  isGameEnded = true;
  SetShown(gameOverObject, true);
  NotifyAll(Notice::Ended);
  if (UIData::_Instance) UIData::_Instance->ShowAd();
}

void GameManager::CloseAll() { NotifyAll(Notice::Ended); }

void GameManager::SaveData() {
  // Only what was earned since the last save of this run is added: the run's cash counts once
  // however many ways out are taken (the Part adds the whole amount on every call).
  const int earned = playerBehaviour ? playerBehaviour->EarnedCash() : 0;
  const long long sum = static_cast<long long>(SaveLoad::PlayerCash()) + earned - savedEarnedCash;
  savedEarnedCash = earned;
  SaveLoad::SetPlayerCash(static_cast<int32_t>(std::clamp<long long>(sum, 0, INT32_MAX)));
  PlayerWeapon* weapon = playerBehaviour ? playerBehaviour->GetCurrentWeaponBehaviour() : nullptr;
  if (weapon) {
    WeaponInf record(weapon->object().tag(), weapon->bulletsAmount, weapon->bulletsInMag);
    SaveLoad::UpdateWeapon(record);
  }
  SaveLoad::SavePlayerPreferences();
}

void GameManager::ReplayByButton() { LeaveScene(true); }
void GameManager::GoHomeByButton() { LeaveScene(false); }

void GameManager::LeaveScene(bool replay) {
  isNewSceneDownloading = true;
  engine::SetTimeScale(1);
  // A save that fails (full disk, read-only folder) must not strand the player on a panel that
  // refuses every further pause and resume: report it and leave; the record stays in memory and
  // the next save writes it.
  try {
    SaveData();
  } catch (const SaveLoadError& e) {
    engine::log::Error(std::string("GameManager: ") + e.what());
  }
  SetShown(downloadObject, true);
  SetShown(pauseObject, false);
  SetShown(gameOverObject, false);
  StartRoutine(replay ? LoadPlayScene() : LoadHomeScene());
  if (progressBar) progressBar->SetValue(0);
}

void GameManager::ResumeByButton() {
  if (inputController) inputController->StopResume();
}

void GameManager::Next() {
  // The Part saves nothing here, which lost a won level's kill cash: it is saved as going home
  // saves it (once, with the gun's ammunition); a failed save is reported and the menu loads.
  try {
    SaveData();
  } catch (const SaveLoadError& e) {
    engine::log::Error(std::string("GameManager: ") + e.what());
  }
  if (UIData::_Instance) UIData::_Instance->NextNum = 2;
  engine::Runtime::Get().LoadScene("Menu");
}

engine::Routine GameManager::LoadPlayScene() { return LoadScene(1, false); }
engine::Routine GameManager::LoadHomeScene() { return LoadScene(0, true); }

engine::Routine GameManager::LoadScene(int buildIndex, bool flooredPercent) {
  co_await engine::Wait(0.1f);
  ao = engine::Runtime::Get().LoadSceneAsync(buildIndex);
  ao->SetAllowSceneActivation(false);
  while (!ao->isDone()) {
    ShowLoadProgress(ao->progress(), flooredPercent);
    if (ao->progress() >= 0.9f) {
      if (progressBar) progressBar->SetValue(100);
      if (progressText) progressText->text = "100%";
      ao->SetAllowSceneActivation(true);
    }
    co_await engine::NextFrame();
  }
}

void GameManager::ShowLoadProgress(float progress, bool flooredPercent) {
  if (flooredPercent) {
    int p = static_cast<int>(std::floor(progress * 100));
    if (progressText) progressText->text = std::to_string(p) + "%";
    if (progressBar) progressBar->SetValue(static_cast<float>(p));
  } else {
    float q = progress * 100;
    if (progressText) progressText->text = engine::CurrentCulture().FloatText(q) + "%";
    if (progressBar) progressBar->SetValue(q);
  }
}

}  // namespace Korvath
