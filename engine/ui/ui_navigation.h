#pragma once
// Moving through the UI with a game controller, while the controller is the device used last and
// the cursor is free (menus, pause and game-over panels; never while the cursor is locked for
// play). The candidates are the interactable buttons, toggles and sliders whose centre is on
// screen and not covered by another graphic that takes pointers (a panel on top hides the ones
// below it). One of them has the focus (the window draws a frame round it):
//   - the d-pad, or the left stick pushed past half-way (repeating while held), moves the focus to
//     the nearest candidate in that direction; on a slider left and right change its value by a
//     twentieth of its range instead;
//   - A (PadSouth) clicks the focused button or flips the focused toggle;
//   - B (PadEast) clicks the topmost candidate button marked `cancel` (a panel's back or close).
// Without a focus, or when the focused one stops being a candidate, the focus goes to the
// candidate nearest the top left of the screen; that frame's direction and A do nothing else (B
// goes back all the same).
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Selectable;
class UiSystem;

class UiNavigation {
 public:
  /// One frame: called by the UI system after the pointers were routed.
  void Frame(UiSystem& ui, float frameTime);
  /// The focused control, or nullptr while the pad does not navigate.
  Selectable* focused() const { return focused_.get(); }
  /// True in a frame in which the pad's buttons clicked in the UI: the game should not also act
  /// on them (B that resumed a paused game is not a crouch).
  bool TookPadButtons() const;

 private:
  struct Candidate {
    Selectable* control;
    Vec2 centre;
  };
  std::vector<Candidate> Candidates(UiSystem& ui) const;
  /// The direction asked for this frame (a unit axis), or zero.
  Vec2 Direction(float frameTime);

  Ref<Selectable> focused_;
  uint64_t tookFrame_ = UINT64_MAX;  // the frame whose pad buttons clicked
  Vec2 stickHeld_;          // the stick direction held, zero when centred
  float repeatIn_ = 0;      // seconds until the held stick moves again
};

}  // namespace engine
