#pragma once
// Records every event the input system applies as a timeline in the format ScriptedInputBackend
// plays (engine/playback/input_timeline.h), each at the run-clock time of the frame that applied
// it, so that `korvath sim --input` of the recording feeds the same events to the same frames.
#include <filesystem>
#include <string>

#include "engine/input/input.h"

namespace engine {

class InputRecorder {
 public:
  /// Starts observing the current runtime's input system (replaces any earlier observer).
  void Attach();
  /// Stops observing it.
  static void Detach();
  /// The timeline so far: a header comment and one line per event.
  const std::string& text() const { return text_; }
  int eventCount() const { return events_; }
  /// Writes the timeline atomically; throws std::runtime_error naming the file when it cannot.
  void Save(const std::filesystem::path& file) const;

  /// The timeline line of one event at `time` seconds (no newline).
  static std::string Line(double time, const InputEvent& e);

 private:
  std::string text_ = "# recorded input: seconds on the run clock, then the event\n";
  int events_ = 0;
};

}  // namespace engine
