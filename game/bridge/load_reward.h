#pragma once
// The daily reward panel: a video for 400 cash (200 when it is not watched to the end), or a
// plain claim of 200 whose control appears 4.5 s after the panel is shown. Once one of these is
// taken the panel stays hidden until the next day.
#include "engine/core/runtime.h"

namespace Korvath {

class LoadReward : public engine::Component {
  KORVATH_COMPONENT(LoadReward)
 public:
  engine::Ref<engine::SceneObject> LingQu;           // the plain-claim control
  engine::Ref<engine::SceneObject> CallReceives200;  // notice of the 200 reward
  /// The panel of the loaded scene; set on creation.
  static engine::Ref<LoadReward> _Inastance;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  /// The video control: rewarded video "1" (the day's reward counts as taken from now on).
  void Shi();
  /// The plain claim: 200 cash; the panel closes.
  void Fo();

 private:
  engine::Routine ShowClaimLater();
};

}  // namespace Korvath
