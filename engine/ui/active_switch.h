#pragma once
// Shows or hides its own object by operation name, so that scene data can bind a control to it
// (a close button: "onClick": [{"target": "#notice", "op": "Hide"}]).
#include "engine/core/runtime.h"

namespace engine {

class ActiveSwitch : public Component {
  KORVATH_COMPONENT(ActiveSwitch)
 public:
  void Show() { object().SetActive(true); }
  void Hide() { object().SetActive(false); }
  void SetActive(bool active) { object().SetActive(active); }
};

}  // namespace engine
