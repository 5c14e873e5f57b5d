/*
 * Turns applied input events into lines of timeline text. Attach installs an observer that the
 * input system calls for each event before applying it; the observer drops what the format cannot
 * name, formats the rest through Line and appends them to one growing string, which Save writes
 * out whole.
 */
#include "engine/input/input_recorder.h"

#include "engine/core/float_chars.h"

#include "engine/core/runtime.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

/// The shortest decimal that reads back as the same value.
template <typename T>
std::string Exact(T value) {
  return ShortestFloatText(value);
}

/// A word as the timeline tokenizer reads it: quoted when it holds a space.
std::string Word(const std::string& w) {
  // An empty word is quoted as well, so that it still stands as a word on the line.
  return w.find_first_of(" \t") == std::string::npos && !w.empty() ? w : "\"" + w + "\"";
}

std::string Point(Vec2 p) { return Exact(p.x) + " " + Exact(p.y); }

}  // namespace

std::string InputRecorder::Line(double time, const InputEvent& e) {
  using Kind = InputEvent::Kind;
  std::string what;
  switch (e.kind) {
    case Kind::KeyDown: what = "key down " + KeyName(e.key); break;
    case Kind::KeyUp: what = "key up " + KeyName(e.key); break;
    case Kind::MouseMove: what = "mouse move " + Point(e.point); break;
    case Kind::MouseDelta: what = "mouse delta " + Point(e.point); break;
    case Kind::MouseDown: what = "mouse down " + std::to_string(e.id); break;
    case Kind::MouseUp: what = "mouse up " + std::to_string(e.id); break;
    // Touches are written as "pointer" with the finger id last: finger 2 landing at (10.5, 20.5)
    // gives "pointer down 10.5 20.5 2".
    case Kind::TouchDown: what = "pointer down " + Point(e.point) + " " + std::to_string(e.id); break;
    case Kind::TouchMove: what = "pointer drag " + Point(e.point) + " " + std::to_string(e.id); break;
    case Kind::TouchUp: what = "pointer up " + Point(e.point) + " " + std::to_string(e.id); break;
    case Kind::Axis: what = "axis " + Word(e.axis) + " " + Exact(e.value); break;
  }
  return Exact(time) + " " + what;
}

void InputRecorder::Attach() {
  // The lambda holds `this`, so the recorder must stay alive and in place until Detach or until
  // another observer replaces it.
  InputSystem::Get().SetEventObserver([this](const InputEvent& e) {
    // Keys without a name, mouse buttons and fingers the timeline cannot name are left out.
    if ((e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp) && KeyName(e.key) == "None") return;
    if ((e.kind == InputEvent::Kind::MouseDown || e.kind == InputEvent::Kind::MouseUp) && (e.id < 0 || e.id > 2)) return;
    if ((e.kind == InputEvent::Kind::TouchDown || e.kind == InputEvent::Kind::TouchMove ||
         e.kind == InputEvent::Kind::TouchUp) && e.id < 0) {
      return;
    }
    text_ += Line(Runtime::Get().realTime(), e);
    text_ += '\n';
    ++events_;
  });
}

// An empty function fails PollInput's observer test, so no call is made. Being static, this
// removes whichever observer is installed, not just a recorder's.
void InputRecorder::Detach() { InputSystem::Get().SetEventObserver({}); }

void InputRecorder::Save(const std::filesystem::path& file) const { WriteFileAtomically(file, text_); }

}  // namespace engine
