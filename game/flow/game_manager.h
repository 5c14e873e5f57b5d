#pragma once
// The game manager of a play scene: pause, resume, game over, the notifier passes, and the ways
// out of the scene (replay, home, next) with the loading panel.
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/flow/notifiers.h"

namespace Korvath {

class PlayerBehaviour;
class InputController;

class GameManager : public engine::Component {
  KORVATH_COMPONENT(GameManager)
 public:
  // Scene data.
  engine::Ref<engine::SceneObject> pauseObject;
  engine::Ref<engine::SceneObject> gameOverObject;
  engine::Ref<engine::SceneObject> downloadObject;
  engine::Ref<engine::Text> progressText;
  /// Range 0..100 in the scene data.
  engine::Ref<engine::Slider> progressBar;

  bool isGameStopped = false;
  bool isGameEnded = false;
  bool isNewSceneDownloading = false;
  std::vector<ListenerRef<IGameNotifier>> gameNotifiers;
  engine::Ref<PlayerBehaviour> playerBehaviour;
  engine::Ref<InputController> inputController;
  std::shared_ptr<engine::AsyncLoad> ao;
  /// The player's EarnedCash already added to the saved cash by SaveData in this run.
  int savedEarnedCash = 0;

  /// The manager of the current play scene; null once its scene is gone.
  static engine::Ref<GameManager> _Instance;

  bool IsGameStopped() const { return isGameStopped; }
  void SetIsGameStopped(bool value) { isGameStopped = value; }
  bool IsGameEnded() const { return isGameEnded; }

  void AddGameNotifier(IGameNotifier* obj);
  void StopGame();
  void ResumeGame();
  void EndGame();
  void CloseAll();
  /// Adds the cash earned since the last save of this run and the current gun's ammunition to
  /// the save record and writes it.
  void SaveData();
  void ReplayByButton();
  void GoHomeByButton();
  void ResumeByButton();
  /// Saves as SaveData does, then the menu on its level list.
  void Next();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  enum class Notice { Resumed, Stopped, Ended };
  void NotifyAll(Notice notice);
  bool PauseRefused() const;
  void LeaveScene(bool replay);
  engine::Routine LoadPlayScene();
  engine::Routine LoadHomeScene();
  engine::Routine LoadScene(int buildIndex, bool flooredPercent);
  void ShowLoadProgress(float progress, bool flooredPercent);
  static void SetShown(const engine::Ref<engine::SceneObject>& panel, bool shown);
};

}  // namespace Korvath
