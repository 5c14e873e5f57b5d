#pragma once
// The shop's video panels: the video-for-cash offer, the not-enough-cash panel and the
// weapon-trial panel, and the notices of their rewards. The shop shows the two panels; the host's
// answers (through the bridge) grant the cash.
#include "engine/core/runtime.h"

namespace Korvath {

class BuyWeaponPreviewVideo : public engine::Component {
  KORVATH_COMPONENT(BuyWeaponPreviewVideo)
 public:
  /// The panels of the loaded menu scene; set on creation.
  static engine::Ref<BuyWeaponPreviewVideo> _Instance;

  engine::Ref<engine::SceneObject> AddCionUI;     // notice of the video-for-cash reward
  engine::Ref<engine::SceneObject> AddCionUI100;  // notice of the not-enough-cash reward
  engine::Ref<engine::SceneObject> Addcoin100;    // the not-enough-cash panel
  engine::Ref<engine::SceneObject> RandomTry;     // the weapon-trial panel

  void Awake() override;
  void OnDestroy() override;

  /// The video-for-cash control: rewarded video "2".
  void AddBth();
  /// Answer to video "2": 200 cash, and its notice.
  void ShowAddCionUI();
  /// Answer to video "3": 200 cash; the not-enough-cash panel gives way to its notice.
  void ShowAddCionUI100();
};

}  // namespace Korvath
