#pragma once
// FootStepControls: a floor-zone trigger of the zombie scenario. While a collider tagged "Player"
// is inside (on entering and in every physics step after), it tells the scenario's PlayerControl
// on "Main Camera" which floor type the player stands on. Leaving the zone resets nothing.
#include "engine/core/runtime.h"

namespace Korvath {

class FootStepControls : public engine::Component {
  KORVATH_COMPONENT(FootStepControls)
 public:
  int FloorZoneType = 0;
  engine::Ref<engine::SceneObject> MainCam;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

 private:
  void Tell(engine::Collider& other);
};

}  // namespace Korvath
