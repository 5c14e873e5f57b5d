/*
 * Turns a text timeline into events sorted by time and plays them into the input system. Each line
 * passes through Tokenize and ParseLine, and a BadLine thrown on the way costs that line alone.
 * Poll first sends the releases left over from the previous poll, then hands the events that are
 * due to Fire, which queues the releases of new presses and clicks in followUps_. Axis and
 * operation names are checked while parsing, so the axes and component types must be registered
 * before that.
 */
#include "engine/playback/input_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// Added to the clock in Poll, because a sum of frame times can fall a hair short of an event's
// time: at 0.999995 s an event set for 1.0 already fires.
constexpr double kTolerance = 1e-5;
// Clicks take finger ids from here up, clear of the 0 that a pointer line without an ID uses.
constexpr int kFirstClickFinger = 10;

/// Thrown for a bad line; the parser logs it with the file and line number.
struct BadLine : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Splits a line into words: double quotes group words with spaces, '#' outside quotes starts a comment.
std::vector<std::string> Tokenize(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // The carriage return counts as a blank, so files with CRLF line ends give the same words.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Reached only where a word would begin: in `a#b` the '#' stays part of the word.
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      // There is no escape character, so a quoted word cannot contain a double quote. Two quotes
      // in a row give an empty word, which still counts as a word.
      std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) throw BadLine("a quote is not closed");
      word = std::string(line.substr(i + 1, end - i - 1));
      i = end + 1;
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        throw BadLine("a closing quote must end the word");
      }
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      word = std::string(line.substr(i, end - i));
      i = end;
    }
    out.push_back(std::move(word));
  }
  return out;
}

/// At most `max` characters of an input text that goes into the log, so that a long bad line
/// is not echoed whole.
std::string Shortened(std::string_view text, std::size_t max = 120) {
  if (text.size() <= max) return std::string(text);
  return std::string(text.substr(0, max)) + "... (" + std::to_string(text.size()) + " characters)";
}

// strtod stops quietly at the first character it cannot use, so its end pointer must match the end
// of the word: `1.5x` stops after three of four characters and is refused. The words `inf` and
// `nan` are read in full but fail the isfinite test.
double Number(const std::string& word, const char* what) {
  const char* begin = word.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  if (word.empty() || end != begin + word.size() || !std::isfinite(v)) {
    throw BadLine(std::string(what) + " must be a number, not \"" + word + "\"");
  }
  // Every number ends up in a float: one beyond the float range would not convert.
  if (std::fabs(v) > std::numeric_limits<float>::max()) {
    throw BadLine(std::string(what) + " lies beyond the float range: \"" + word + "\"");
  }
  return v;
}

int Integer(const std::string& word, const char* what) {
  double v = Number(word, what);
  // Tested while still a double, so the cast below cannot overflow. `3.0` passes as 3; `3.5`, `-1`
  // and anything above 1000000 do not.
  if (v != std::floor(v) || v < 0 || v > 1e6) {
    throw BadLine(std::string(what) + " must be a whole number 0 or more, not \"" + word + "\"");
  }
  return static_cast<int>(v);
}

int MouseButton(const std::string& word) {
  if (word == "0" || word == "left") return 0;
  if (word == "1" || word == "right") return 1;
  if (word == "2" || word == "middle") return 2;
  throw BadLine("the mouse button is 0 / left, 1 / right or 2 / middle, not \"" + word + "\"");
}

// One registered type with the operation is enough. Whether the object named on the line has such
// a component is not checked here.
bool AnyTypeHasOp(const std::string& op) {
  for (const TypeInfo* t : TypeInfo::All()) {
    if (t->FindOp(op)) return true;
  }
  return false;
}

// The limits count every word of the line, with the time and the event word: `2 key down R` has 4.
void ExpectCount(const std::vector<std::string>& w, std::size_t min, std::size_t max, const char* form) {
  if (w.size() < min || w.size() > max) throw BadLine(std::string("expected \"") + form + "\"");
}

// Needs at least one word; the caller skips blank lines for that reason. The line number and text
// of the event are left for the caller to fill in.
TimelineEvent ParseLine(const std::vector<std::string>& w) {
  using Kind = TimelineEvent::Kind;
  TimelineEvent e;
  e.time = Number(w[0], "the time");
  if (e.time < 0) throw BadLine("the time must be 0 or more");
  if (w.size() < 2) throw BadLine("an event word must follow the time");
  const std::string& verb = w[1];
  if (verb == "key") {
    ExpectCount(w, 4, 4, "TIME key down|up|press KEY");
    if (w[2] == "down") e.kind = Kind::KeyDown;
    else if (w[2] == "up") e.kind = Kind::KeyUp;
    else if (w[2] == "press") e.kind = Kind::KeyPress;
    else throw BadLine("a key goes down, up or press, not \"" + w[2] + "\"");
    if (!KeyFromName(w[3], e.key) || e.key == KeyCode::None) throw BadLine("there is no key named \"" + w[3] + "\"");
  } else if (verb == "axis") {
    if (w.size() < 4) throw BadLine("expected \"TIME axis NAME VALUE\"");
    e.kind = Kind::Axis;
    // An axis name may have spaces without quotes: everything between `axis` and the last word is
    // joined again, so `1 axis Mouse X 0.5` gives the name "Mouse X" and the value 0.5.
    for (std::size_t i = 2; i + 1 < w.size(); ++i) e.name += (i > 2 ? " " : "") + w[i];
    if (!InputSystem::Get().HasAxis(e.name)) throw BadLine("there is no axis named \"" + e.name + "\"");
    double v = Number(w.back(), "the axis value");
    if (v < -1 || v > 1) throw BadLine("an axis value lies in -1..1, not " + w.back());
    e.value = static_cast<float>(v);
  } else if (verb == "mouse") {
    if (w.size() < 3) throw BadLine("expected \"TIME mouse move|delta|down|up ...\"");
    if (w[2] == "move" || w[2] == "delta") {
      ExpectCount(w, 5, 5, "TIME mouse move|delta X Y");
      e.kind = w[2] == "move" ? Kind::MouseMove : Kind::MouseDelta;
      e.point = {static_cast<float>(Number(w[3], "X")), static_cast<float>(Number(w[4], "Y"))};
    } else if (w[2] == "down" || w[2] == "up") {
      ExpectCount(w, 4, 4, "TIME mouse down|up BUTTON");
      e.kind = w[2] == "down" ? Kind::MouseDown : Kind::MouseUp;
      e.id = MouseButton(w[3]);
    } else {
      throw BadLine("the mouse can move, delta, down or up, not \"" + w[2] + "\"");
    }
  } else if (verb == "pointer") {
    ExpectCount(w, 5, 6, "TIME pointer down|drag|up X Y [ID]");
    if (w[2] == "down") e.kind = Kind::PointerDown;
    else if (w[2] == "drag") e.kind = Kind::PointerDrag;
    else if (w[2] == "up") e.kind = Kind::PointerUp;
    else throw BadLine("a pointer goes down, drag or up, not \"" + w[2] + "\"");
    e.point = {static_cast<float>(Number(w[3], "X")), static_cast<float>(Number(w[4], "Y"))};
    e.id = w.size() == 6 ? Integer(w[5], "the finger id") : 0;
  } else if (verb == "click") {
    ExpectCount(w, 3, 3, "TIME click PATH (quote a path with spaces)");
    e.kind = Kind::Click;
    e.name = w[2];
    if (e.name.empty() || e.name.front() == '/' || e.name.back() == '/') throw BadLine("the path is empty or has an empty part");
  } else if (verb == "host") {
    ExpectCount(w, 4, 5, "TIME host OBJECT OP [ARG]");
    e.kind = Kind::Host;
    e.name = w[2];
    e.op = w[3];
    if (e.name.empty()) throw BadLine("the object name is empty");
    if (!AnyTypeHasOp(e.op)) throw BadLine("no component type has an operation named \"" + e.op + "\"");
    // Left unset when the word is missing, which keeps "no argument" apart from an empty one
    // written as two quotes.
    if (w.size() == 5) e.arg = w[4];
  } else {
    throw BadLine("unknown event \"" + verb + "\" (key, axis, mouse, pointer, click, host)");
  }
  return e;
}

std::string Trimmed(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

InputTimeline ParseInputTimeline(std::string_view text, const std::string& file) {
  InputTimeline out;
  out.file = file;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Moved on before parsing, because the `continue` for a blank line jumps over the break at the
    // bottom. On a blank last line pos is then text.size() + 1, which ends the loop.
    pos = end + 1;
    ++lineNo;
    try {
      std::vector<std::string> words = Tokenize(line);
      if (words.empty()) continue;
      TimelineEvent e = ParseLine(words);
      e.line = lineNo;
      e.text = Trimmed(line);
      out.events.push_back(std::move(e));
    } catch (const BadLine& bad) {
      ++out.badLines;
      log::Error("InputTimeline: " + file + ":" + std::to_string(lineNo) + ": " + Shortened(bad.what(), 200) +
                 "; the line is skipped: " + Shortened(Trimmed(line)));
    }
    if (end == text.size()) break;
  }
  // Poll walks the events with a single index and stops at the first one not yet due, so an
  // unsorted list would hold back early events behind a late one.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
  return out;
}

InputTimeline LoadInputTimeline(const std::filesystem::path& path) {
  return ParseInputTimeline(ReadFile(path), path.string());
}

// ---- playback -----------------------------------------------------------------------------------

ScriptedInputBackend::ScriptedInputBackend(InputTimeline timeline, bool logEvents)
    : timeline_(std::move(timeline)), logEvents_(logEvents) {}

// Passes over ids that a queued release still needs and ids of touches in progress, so two clicks
// fired in the same poll get different fingers, 10 and 11 if both are free. A touch that is Ended
// or Canceled no longer blocks its id.
int ScriptedInputBackend::FreeClickFinger(const InputSystem& input) const {
  for (int id = kFirstClickFinger;; ++id) {
    bool used = std::any_of(followUps_.begin(), followUps_.end(), [id](const FollowUp& f) { return !f.isKey && f.finger == id; });
    for (const Touch& t : input.touches()) {
      if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) used = true;
    }
    if (!used) return id;
  }
}

void ScriptedInputBackend::Poll(InputSystem& input) {
  // The second halves of last frame's presses and clicks come first.
  std::vector<FollowUp> due;
  // Emptied before any event fires: what Fire adds below then waits for the next poll, and a press
  // is never released in the poll that made it.
  due.swap(followUps_);
  for (const FollowUp& f : due) {
    if (f.isKey) input.KeyUp(f.key);
    else input.TouchUp(f.finger, f.point);
  }
  const double now = Runtime::Get().realTime() + kTolerance;
  // A long frame fires several events at once: when the clock goes from 1.0 to 1.3, those at 1.1
  // and 1.2 both fire now, in that order.
  while (next_ < timeline_.events.size() && timeline_.events[next_].time <= now) {
    Fire(timeline_.events[next_], input);
    ++next_;
  }
}

void ScriptedInputBackend::Fire(const TimelineEvent& e, InputSystem& input) {
  using Kind = TimelineEvent::Kind;
  const std::string where = timeline_.file + ":" + std::to_string(e.line);
  if (logEvents_) log::Info("InputTimeline: " + where + ": " + e.text);
  switch (e.kind) {
    case Kind::KeyDown: input.KeyDown(e.key); break;
    case Kind::KeyUp: input.KeyUp(e.key); break;
    case Kind::KeyPress:
      input.KeyDown(e.key);
      followUps_.push_back({true, e.key, 0, {}});
      break;
    case Kind::Axis: input.SetAxisInput(e.name, e.value); break;
    case Kind::MouseMove: input.MouseMove(e.point); break;
    case Kind::MouseDelta: input.MouseDelta(e.point); break;
    case Kind::MouseDown: input.MouseButtonDown(e.id); break;
    case Kind::MouseUp: input.MouseButtonUp(e.id); break;
    case Kind::PointerDown: input.TouchDown(e.id, e.point); break;
    case Kind::PointerDrag: input.TouchMove(e.id, e.point); break;
    case Kind::PointerUp: input.TouchUp(e.id, e.point); break;
    case Kind::Click: {
      Vec2 point;
      std::string problem;
      // The path is looked up when the click fires, not while parsing, so it depends on the UI of
      // that moment. On failure no finger goes down and no release is queued.
      if (!UiSystem::ClickPoint(e.name, point, problem)) {
        log::Error("InputTimeline: " + where + ": cannot click: " + problem + "; the click is skipped.");
        break;
      }
      int finger = FreeClickFinger(input);
      input.TouchDown(finger, point);
      // The release repeats the finger and the point of the press, even if the object has moved by
      // then.
      followUps_.push_back({false, KeyCode::None, finger, point});
      break;
    }
    case Kind::Host: HostMessages::Send(HostMessage{e.name, e.op, e.arg, where}); break;
  }
}

}  // namespace engine
