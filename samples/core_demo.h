#pragma once
// Components of the core demo scene: they show the runner's routines, scheduled calls and the
// preference store at work.
#include <string>

#include "engine/core/runtime.h"

namespace Korvath {

/// Counts the runs of the demo in the preference store and greets.
class RunCounter : public engine::Component {
  KORVATH_COMPONENT(RunCounter)
 public:
  std::string key = "demo.runs";
  void Start() override;
};

/// Blinks its object's light level between 0 and 1 from a routine.
class Blinker : public engine::Component {
  KORVATH_COMPONENT(Blinker)
 public:
  float interval = 0.5f;
  int blinks = 4;
  void Start() override;

 private:
  engine::Routine Blink();
};

/// Schedules its "Tick" operation at a fixed rate and stops after a number of ticks.
class Ticker : public engine::Component {
  KORVATH_COMPONENT(Ticker)
 public:
  float delay = 1.0f;
  float rate = 1.0f;
  int ticks = 3;
  void Start() override;
  void Tick();

 private:
  int done_ = 0;
};

}  // namespace Korvath
