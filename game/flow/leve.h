#pragma once
// The menu's level list: levels 2 to 5 are locked (their button disabled, a lock cover as the
// button's first child) until the stored unlocked count reaches them; the list scrolls so that
// the highest unlocked level is in view.
#include "engine/core/runtime.h"
#include "engine/ui/rect_transform.h"

namespace Korvath {

class Leve : public engine::Component {
  KORVATH_COMPONENT(Leve)
 public:
  engine::Ref<engine::SceneObject> Leve2, Leve3, Leve4, Leve5;
  /// The scrolled content of the list.
  engine::Ref<engine::RectTransform> Bgtransform;

  /// The list's x for an unlocked count (2 and more); false below 2.
  static bool ListX(int unlocked, float& x);

  void OnEnable() override;
  void Enable();
  void UnlockLeve();
};

}  // namespace Korvath
