#pragma once
// The play scene's reward buttons: the health video, the get-bullets buttons (shown by the
// player's weapon while it is empty) and the grenade buttons (shown while no grenade is left).
#include "engine/core/runtime.h"

namespace Korvath {

class GamePlayer : public engine::Component {
  KORVATH_COMPONENT(GamePlayer)
 public:
  engine::Ref<engine::SceneObject> LeftBull, RightBull, LeftGrenade, RightGrenade;
  static engine::Ref<GamePlayer> _Instance;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  /// Shows or hides both get-bullets buttons.
  void SetBulletButtonsShown(bool shown);

  /// The health video: rewarded video "7" (its answer restores the player's health).
  void AddHPVideo();
  /// The get-bullets buttons: rewarded video "6" (its answer adds 20 spare bullets).
  void AddBullVideo();
  /// The grenade buttons: rewarded video "5" (its answer gives three grenades).
  void AddGrenadeVideo();
};

}  // namespace Korvath
