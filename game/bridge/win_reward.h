#pragma once
// The victory reward panel: a video for 600 cash or a decline control, shown one second after the
// panel first appears, for 300 cash.
#include "engine/core/runtime.h"

namespace Korvath {

class WinReward : public engine::Component {
  KORVATH_COMPONENT(WinReward)
 public:
  /// The panel of the loaded scene; set on creation.
  static engine::Ref<WinReward> _Instance;

  engine::Ref<engine::SceneObject> WinRewardUI;    // the offer panel
  engine::Ref<engine::SceneObject> WinRewardUIFO;  // its decline control
  engine::Ref<engine::SceneObject> Reward300;      // notice of the 300 reward
  engine::Ref<engine::SceneObject> Reward600;      // notice of the 600 reward

  void Awake() override;
  /// Hides the decline control and shows it after 1 s of game time.
  void Start() override;
  void OnDestroy() override;

  /// The video control: rewarded video "8".
  void WinRewardUIShiBtn();
  /// Answer to video "8": 600 cash.
  void CallWinRewardUIShi();
  /// The decline control (and the host message CallWin300): 300 cash.
  void WinRewardUIFoBtn();

 private:
  engine::Routine ShowDeclineLater();
  void Grant(int cash, const engine::Ref<engine::SceneObject>& notice);
};

}  // namespace Korvath
