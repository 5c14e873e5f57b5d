#pragma once
// Answers to the daily reward video: the bridge forwards the host's outcome here, which closes the
// daily reward panel, marks today's reward as taken and grants the cash with its notice.
#include "engine/core/runtime.h"

namespace Korvath {

class VideoUIManager : public engine::Component {
  KORVATH_COMPONENT(VideoUIManager)
 public:
  /// The manager of the loaded scene; set on creation.
  static engine::Ref<VideoUIManager> _Instance;

  engine::Ref<engine::SceneObject> LoadRewardGame;   // the daily reward panel
  engine::Ref<engine::SceneObject> CallReceives400;  // notice of the 400 reward
  engine::Ref<engine::SceneObject> CallReceives200;  // notice of the 200 reward

  void Awake() override;
  void OnDestroy() override;

  /// The video was watched: 400 cash.
  void SucceedLoadRe();
  /// The video was not completed: 200 cash.
  void CloseLoadRe();

 private:
  void Grant(int cash, const engine::Ref<engine::SceneObject>& notice);
};

}  // namespace Korvath
