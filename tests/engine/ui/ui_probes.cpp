/*
 * Holds the single event list that the probes append to and the tests read and clear, and
 * registers both probes so scene JSON can create and bind them.
 */
#include "tests/engine/ui/ui_probes.h"

namespace ui_test {
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}
}  // namespace ui_test

using ui_test::OpProbe;
using ui_test::UiProbe;

KORVATH_REGISTER(UiProbe) { t.Field("label", &UiProbe::label); }
KORVATH_REGISTER(OpProbe) {
  t.Field("label", &OpProbe::label)
      .Op("Clicked", &OpProbe::Clicked)
      .Op("Level", &OpProbe::Level)
      .Op("Amount", &OpProbe::Amount)
      .Op("Flag", &OpProbe::Flag)
      .Op("Message", &OpProbe::Message)
      .Op("Boom", &OpProbe::Boom);
}
