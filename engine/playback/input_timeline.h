#pragma once
// Scripted input: a timeline file of device events and host messages, played back by
// `korvath sim --input FILE` and by tests. It sits above engine/input (the events it feeds),
// engine/ui (the objects a click names) and the host messages, so that none of them includes it.
//
// One event per line, at TIME seconds since the start of the run:
//   TIME key down KEY             a key goes down; KEY is a key text: Space, LeftShift, R, W, Alpha1, ...
//   TIME key up KEY               it goes up
//   TIME key press KEY            down at TIME, up in the next frame
//   TIME axis NAME VALUE          analogue value (-1..1) of a named axis, held until set again
//                                 ("axis Horizontal 1", "axis Mouse X 0.5", "axis Vertical 0")
//   TIME mouse move X Y           the mouse moves to (X, Y)
//   TIME mouse delta DX DY        the mouse moves by (DX, DY) with the position kept (a locked cursor)
//   TIME mouse down BUTTON        BUTTON is 0 / left, 1 / right or 2 / middle
//   TIME mouse up BUTTON
//   TIME pointer down X Y [ID]    finger ID (0 when left out) touches the screen at (X, Y)
//   TIME pointer drag X Y [ID]    it moves to (X, Y)
//   TIME pointer up X Y [ID]      it lifts at (X, Y)
//   TIME click PATH               taps the centre of the UI object at PATH ("Canvas/Pause/Button"):
//                                 down at TIME and up in the next frame, with finger 10 (or the
//                                 next free one above)
//   TIME host OBJECT OP [ARG]     the host sends the message OP (an operation name) to the object
//                                 named OBJECT, with an optional text argument
//   # a comment                   also after an event; blank lines are skipped
//
// X and Y are screen pixels, origin at the lower-left corner, y up. A word with spaces goes in
// double quotes: host "Main Camera" Op, click "Canvas/Pause Panel/Button". TIME is a number of
// seconds >= 0 on the run's clock (the sum of the frame times): it equals game time while the time
// scale is 1 and keeps running while the game is paused, so a timeline can also resume a paused
// game. An event fires in the first frame that reaches its time; lines need not be in order, and
// events of the same time keep the order of the file.
//
// A bad line (unknown word, key, axis or operation, a missing or malformed number) is one error
// line "InputTimeline: FILE:LINE: what is wrong: the line"; the rest of the file still plays.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace engine {

struct TimelineEvent {
  enum class Kind {
    KeyDown, KeyUp, KeyPress, Axis, MouseMove, MouseDelta, MouseDown, MouseUp,
    PointerDown, PointerDrag, PointerUp, Click, Host
  };
  double time = 0;
  int line = 0;
  Kind kind = Kind::KeyDown;
  KeyCode key = KeyCode::None;
  std::string name;                 // axis name, click path, host object
  std::string op;                   // host operation
  std::optional<std::string> arg;   // host argument
  Vec2 point;                       // position or movement
  float value = 0;                  // axis value
  int id = 0;                       // mouse button or finger id
  std::string text;                 // the line as written, for the log
};

struct InputTimeline {
  std::string file;
  std::vector<TimelineEvent> events;  // sorted by time, file order within one time
  int badLines = 0;
};

/// Parses a timeline; `file` names it in error lines. Axis names are checked against the current
/// runtime's input system and operation names against the registered component types.
InputTimeline ParseInputTimeline(std::string_view text, const std::string& file);
/// Reads and parses a file; throws std::runtime_error naming the file when it cannot be read.
InputTimeline LoadInputTimeline(const std::filesystem::path& path);

/// Plays a timeline into the input system, frame by frame.
class ScriptedInputBackend : public InputBackend {
 public:
  explicit ScriptedInputBackend(InputTimeline timeline, bool logEvents = true);
  void Poll(InputSystem& input) override;
  /// Every event has fired and nothing waits for a next frame.
  bool finished() const { return next_ >= timeline_.events.size() && followUps_.empty(); }
  const InputTimeline& timeline() const { return timeline_; }

 private:
  struct FollowUp {  // the second half of a press or a click, due in the next frame
    bool isKey;
    KeyCode key;
    int finger;
    Vec2 point;
  };
  void Fire(const TimelineEvent& e, InputSystem& input);
  int FreeClickFinger(const InputSystem& input) const;

  InputTimeline timeline_;
  std::size_t next_ = 0;
  std::vector<FollowUp> followUps_;
  bool logEvents_;
};

}  // namespace engine
