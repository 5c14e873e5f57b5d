#pragma once
// Pointer events of the UI. A component that wants them derives from IPointerHandler as well as
// from Component. A pointer that goes down is routed to the topmost UI graphic under it that
// accepts hits; the event goes to the nearest object, from that graphic's object up through its
// parents, that holds an enabled IPointerHandler component, and to every enabled handler on it.
// Drags and the up of that pointer go to the same object, wherever the pointer is by then; a click
// follows the up when the pointer comes up over the same object it went down on.
// Events are delivered in the input phase of the frame, each inside the runtime's guard.
#include "engine/core/math.h"

namespace engine {

struct PointerEvent {
  int pointerId = 0;     // -1 the left mouse button, else the finger id
  Vec2 position;         // screen pixels, origin lower-left, y up
  Vec2 delta;            // movement since the previous event of this pointer, pixels
  Vec2 pressPosition;    // where the pointer went down
};

class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
};

}  // namespace engine
