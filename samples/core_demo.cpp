/*
 * Three small components that log their progress: one keeps a run count across launches in the
 * preference store, one suspends a routine between its log lines, and one repeats a call scheduled
 * by name until it cancels itself.
 */
#include "samples/core_demo.h"

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"

namespace Korvath {

KORVATH_REGISTER(RunCounter) { t.Field("key", &RunCounter::key); }

void RunCounter::Start() {
  int runs = engine::Prefs().GetInt(key, 0) + 1;
  engine::Prefs().SetInt(key, runs);
  engine::Prefs().Save();
  engine::log::Info("RunCounter: this is run " + std::to_string(runs) + " of the demo.");
}

KORVATH_REGISTER(Blinker) { t.Field("interval", &Blinker::interval).Field("blinks", &Blinker::blinks); }

void Blinker::Start() { StartRoutine(Blink()); }

engine::Routine Blinker::Blink() {
  for (int i = 1; i <= blinks; ++i) {
    co_await engine::Wait(interval);
    engine::log::Info("Blinker: " + object().name() + " blink " + std::to_string(i) + " at " +
                      std::to_string(engine::GameTime()).substr(0, 4) + " s");
  }
}

KORVATH_REGISTER(Ticker) {
  t.Field("delay", &Ticker::delay).Field("rate", &Ticker::rate).Field("ticks", &Ticker::ticks).Op("Tick", &Ticker::Tick);
}

void Ticker::Start() { ScheduleCall("Tick", delay, rate); }

void Ticker::Tick() {
  ++done_;
  engine::log::Info("Ticker: tick " + std::to_string(done_));
  // Tested after counting, so ticks = 3 logs ticks 1 to 3 and cancels inside the third call; zero
  // or less still logs one.
  if (done_ >= ticks) CancelScheduledCall("Tick");
}

}  // namespace Korvath
