#pragma once
// The start-up cover: two seconds after its first frame it tells the host that the game has
// started, and a second later it hides the cover.
#include "engine/core/runtime.h"

namespace Korvath {

class LoadingBG : public engine::Component {
  KORVATH_COMPONENT(LoadingBG)
 public:
  engine::Ref<engine::SceneObject> BG;

  void Start() override;
  void VexaStar();
  void Close();
};

}  // namespace Korvath
