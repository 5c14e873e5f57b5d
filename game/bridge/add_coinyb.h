#pragma once
// An offer panel with a video control and a decline control (`Fo`) that appears one second
// after the panel is shown: the not-enough-cash offer and the weapon-trial offer of the shop.
#include "engine/core/runtime.h"

namespace Korvath {

class AddCoinyb : public engine::Component {
  KORVATH_COMPONENT(AddCoinyb)
 public:
  engine::Ref<engine::SceneObject> Fo;  // the decline control

  /// Hides the decline control and shows it again after 1 s of game time.
  void OnEnable() override;

  /// The not-enough-cash video: rewarded video "3"; the panel closes.
  void AddCoin100();
  /// The weapon-trial video: rewarded video "4" (its answer starts the level with a trial weapon).
  void TryShi();

 private:
  engine::Routine ShowDeclineLater();
};

}  // namespace Korvath
