#pragma once
// The input controller of game tests that drive the player by hand: it reads no device and casts
// no aim ray, so what a test writes into its state is what gameplay reads. A test derives from it
// to add setters (and registers the class with t.Base<korvath_test::TestInput>()).
#include "game/input/input_controller.h"

namespace korvath_test {

class TestInput : public Korvath::InputController {
  KORVATH_COMPONENT(TestInput)
 public:
  void UpdateVariables() override {}
  void StopResume() override {}
  void PlayerGetInCar() override {}
  void PlayerGetOutCar() override {}
};

}  // namespace korvath_test
