#pragma once
// The level pictures: one of five, the chosen level's, is shown shortly after each activation.
#include <vector>

#include "engine/core/runtime.h"

namespace Korvath {

class Background : public engine::Component {
  KORVATH_COMPONENT(Background)
 public:
  /// The pictures of levels 1 to 5.
  std::vector<engine::Ref<engine::SceneObject>> Bg;

  void Start() override;
  void OnEnable() override;
  /// Shows the picture of the chosen level and hides the others.
  void Enable();

 private:
  void HideAll();
};

}  // namespace Korvath
