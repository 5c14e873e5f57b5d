/*
 * Owns the storage behind the shared call list and registers both components' members under text
 * names, so scene data can set them.
 */
#include "tests/engine/core/recorder.h"

namespace core_test {
// A function-local static is built on first use, whatever order globals initialise in.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
}  // namespace core_test

using core_test::Counter;
using core_test::Recorder;

KORVATH_REGISTER(Recorder) {
  t.Field("label", &Recorder::label)
      .Field("hits", &Recorder::hits)
      .Field("speed", &Recorder::speed)
      .Field("offset", &Recorder::offset)
      .Field("numbers", &Recorder::numbers)
      .Field("target", &Recorder::target)
      .Field("peer", &Recorder::peer)
      .Field("spawn", &Recorder::spawn)
      .Field("destroySelfInUpdate", &Recorder::destroySelfInUpdate)
      .Op("Hit", &Recorder::Hit)
      .Op("Add", &Recorder::Add)
      .Op("Fail", &Recorder::Fail);
}
KORVATH_REGISTER(Counter) {}
