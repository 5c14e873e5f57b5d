/*
 * Rebuilds the list of reachable controls in each frame the pad is in charge, then looks up the
 * remembered focus in it. Between frames only the focus, the stick's repeat state and the number
 * of the last frame with a pad click survive; candidate pointers live for one call. The order
 * inside Frame matters: back first, then regaining a lost focus, then moving, and last the A
 * press, which therefore acts on the control the focus has just moved to.
 */
#include "engine/ui/ui_navigation.h"

#include <cmath>

#include "engine/input/input.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

constexpr float kStickPush = 0.5f;
constexpr float kFirstRepeat = 0.4f;  // seconds
constexpr float kRepeat = 0.15f;

/// The object whose pointer handlers take a hit on `graphic` (as the UI system routes pointers).
SceneObject* Receiver(UiSystem& ui, const std::vector<Graphic*>& drawList, Vec2 point) {
  // The draw list runs bottom first, so the walk starts at its end. The first graphic hit decides,
  // even if nothing above it handles pointers: the result is then nullptr and whatever lies below
  // counts as covered.
  for (auto it = drawList.rbegin(); it != drawList.rend(); ++it) {
    if ((*it)->Raycast(point)) return ui.HandlerObjectFor(*it);
  }
  return nullptr;
}

}  // namespace

std::vector<UiNavigation::Candidate> UiNavigation::Candidates(UiSystem& ui) const {
  std::vector<Candidate> out;
  const std::vector<Graphic*> drawList = ui.DrawList();
  for (Selectable* s : Runtime::Get().FindObjectsOfType<Selectable>()) {
    if (!s->IsInteractable()) continue;
    RectTransform* rect = s->GetComponent<RectTransform>();
    if (!rect || !rect->canvas()) continue;
    const Vec2 centre = rect->ScreenCentre();
    // Compares objects, not graphics: a hit on a child such as a label still counts when the climb
    // from it ends at this control.
    if (Receiver(ui, drawList, centre) != &s->object()) continue;
    out.push_back({s, centre});
  }
  return out;
}

Vec2 UiNavigation::Direction(float frameTime) {
  using Input::GetKeyDown;
  if (GetKeyDown(KeyCode::PadDpadUp)) return {0, 1};
  if (GetKeyDown(KeyCode::PadDpadDown)) return {0, -1};
  if (GetKeyDown(KeyCode::PadDpadLeft)) return {-1, 0};
  if (GetKeyDown(KeyCode::PadDpadRight)) return {1, 0};
  const float x = Input::GetAxis(kPadLeftX), y = Input::GetAxis(kPadLeftY);
  Vec2 stick;
  if (std::fabs(x) >= kStickPush || std::fabs(y) >= kStickPush) {
    // The larger deflection picks the axis and a tie goes to the vertical one: (0.6, -0.8) becomes
    // (0, -1).
    stick = std::fabs(x) > std::fabs(y) ? Vec2{x > 0 ? 1.0f : -1.0f, 0} : Vec2{0, y > 0 ? 1.0f : -1.0f};
  }
  if (stick.x == 0 && stick.y == 0) {
    stickHeld_ = stick;
    return {};
  }
  // A new direction acts at once. Held on, it acts again after 0.4 s and then every 0.15 s, at
  // most once per call however long the frame was.
  if (stick.x != stickHeld_.x || stick.y != stickHeld_.y) {
    stickHeld_ = stick;
    repeatIn_ = kFirstRepeat;
    return stick;
  }
  repeatIn_ -= frameTime;
  if (repeatIn_ > 0) return {};
  repeatIn_ = kRepeat;
  return stick;
}

bool UiNavigation::TookPadButtons() const { return tookFrame_ == Runtime::Get().frameCount(); }

void UiNavigation::Frame(UiSystem& ui, float frameTime) {
  InputSystem& input = InputSystem::Get();
  if (input.lastDevice() != InputDevice::Gamepad || input.cursorLockState() == CursorLockMode::Locked) {
    focused_ = Ref<Selectable>();
    stickHeld_ = {};
    return;
  }
  const std::vector<Candidate> candidates = Candidates(ui);
  if (Input::GetKeyDown(KeyCode::PadEast)) {
    // Back needs no focus. Candidates are uncovered, so a cancel button among them is on the
    // panel in front.
    Button* back = nullptr;
    for (const Candidate& c : candidates) {
      if (auto* button = dynamic_cast<Button*>(c.control); button && button->cancel) back = button;
    }
    if (back) {
      // Recorded before Press, so code run by the button already sees TookPadButtons() as true.
      tookFrame_ = Runtime::Get().frameCount();
      back->Press();
      return;
    }
  }
  const Candidate* current = nullptr;
  for (const Candidate& c : candidates) {
    if (c.control == focused_.get()) current = &c;
  }
  if (!current) {
    focused_ = Ref<Selectable>();
    for (const Candidate& c : candidates) {
      // Centres within half a pixel in height count as one row, where the leftmost wins: (100,
      // 600.0) beats (300, 600.2).
      if (!current || c.centre.y > current->centre.y + 0.5f ||
          (std::fabs(c.centre.y - current->centre.y) <= 0.5f && c.centre.x < current->centre.x)) {
        current = &c;
      }
    }
    Direction(frameTime);  // keeps the stick's repeat in step
    if (!current) return;
    // The first use of the pad shows where the focus is; it moves and clicks from the next.
    focused_ = Ref<Selectable>(current->control);
    return;
  }

  const Vec2 dir = Direction(frameTime);
  if (dir.x != 0 || dir.y != 0) {
    auto* slider = dynamic_cast<Slider*>(current->control);
    if (slider && dir.x != 0) {
      float step = (slider->maxValue - slider->minValue) / 20.0f;
      // A whole-number slider must move by at least 1: a range of 6 gives 0.3, which rounds to 0
      // and is raised to 1.
      if (slider->wholeNumbers) step = std::max(1.0f, std::round(step));
      slider->SetValue(slider->value() + dir.x * step);
    } else {
      const Candidate* best = nullptr;
      float bestScore = 0;
      for (const Candidate& c : candidates) {
        if (&c == current) continue;
        const Vec2 d{c.centre.x - current->centre.x, c.centre.y - current->centre.y};
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1.0f) continue;  // not in that direction
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Sideways distance costs double, which favours aligned controls. Going right, an offset
        // of (100, 0) scores 100 and beats the closer (60, 30), which scores 60 + 2 x 30 = 120.
        const float score = along + 2.0f * across;
        if (!best || score < bestScore) {
          best = &c;
          bestScore = score;
        }
      }
      if (best) {
        focused_ = Ref<Selectable>(best->control);
        current = best;
      }
    }
  }

  if (Input::GetKeyDown(KeyCode::PadSouth)) {
    tookFrame_ = Runtime::Get().frameCount();
    Selectable* s = current->control;
    if (auto* button = dynamic_cast<Button*>(s)) {
      button->Press();
    } else if (auto* toggle = dynamic_cast<Toggle*>(s)) {
      toggle->SetIsOn(!toggle->isOn());
    }
  }
}

}  // namespace engine
