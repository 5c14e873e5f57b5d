#include "game/input/virtual_joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/log.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace Korvath {

KORVATH_REGISTER(VirtualJoystick) {
  t.Field("ImgBackground", &VirtualJoystick::ImgBackground).Field("ImgJoystick", &VirtualJoystick::ImgJoystick);
}

namespace {

engine::RectTransform* RectOf(const engine::Ref<engine::Image>& image) {
  engine::Image* i = image.get();
  return i ? i->rectTransform() : nullptr;
}

}  // namespace

void VirtualJoystick::Start() {
  engine::Image* background = ImgBackground.get();
  engine::Image* knob = ImgJoystick.get();
  if (background && !background->raycastTarget) {
    engine::log::Error("VirtualJoystick (ImgBackground): UI tarvo raycastTarger value has to be true.");
  }
  if (knob && !knob->raycastTarget) {
    engine::log::Error("VirtualJoystick (ImgJoystick): UI tarvo raycastTarget value has to be true.");
  }
  engine::RectTransform* rect = RectOf(ImgBackground);
  if (!rect) {
    ReportError("ImgBackground is not set to an image with a UI rectangle; the joystick gives no input.");
    return;
  }
  const engine::Rect r = rect->rect();
  width = r.width;
  height = r.height;
  minWidth = width * 0.125f;
  minHeight = height * 0.125f;
  minRunWidth = width * 0.5f + width * 0.25f;
  minRunHeight = height + height / 6.0f;
}

void VirtualJoystick::OnPointerDown(const engine::PointerEvent& e) { OnDrag(e); }

void VirtualJoystick::OnDrag(const engine::PointerEvent& e) {
  engine::RectTransform* rect = RectOf(ImgBackground);
  // A pad of no size (or one never measured) has no centre to measure the finger from.
  if (!rect || !(width > 0) || !(height > 0)) return;
  engine::Vec2 local;
  if (!engine::ScreenPointToLocalPointInRectangle(*rect, e.position, local)) return;

  // The finger's offset from the centre of the pad (the pivot is the lower-right corner).
  const float px = local.x + width * 0.5f;
  const float py = local.y - height * 0.5f;
  const float ax = std::fabs(px);
  const float ay = std::fabs(py);

  if (py > minRunHeight) {
    // Run zone, well above the pad: full forward in the middle, fading out to the sides.
    isRun = true;
    const float half = minRunWidth * 0.5f;
    if (ax < half) {
      x = px / half;
      y = 1;
    } else {
      x = GetNormalizedValue(px);
      y = std::max((minRunWidth - ax) / half, 0.0f);
    }
  } else {
    isRun = false;
    if (ax > minWidth && ay > minHeight) {
      // Diagonal: the larger component is full, the other proportional.
      if (ay > ax) {
        x = px / ay;
        y = GetNormalizedValue(py);
      } else {
        x = GetNormalizedValue(px);
        y = py / ax;
      }
    } else if (ax > minWidth && ay < minHeight) {
      x = GetNormalizedValue(px);
      y = 0;
    } else {
      // The vertical band: no dead zone, only the exact centre is still.
      x = 0;
      y = GetNormalizedValue(py);
    }
  }

  // The knob follows the finger within an ellipse of 0.4 x the pad's size of this moment.
  const engine::Rect r = rect->rect();
  if (!(r.width > 0) || !(r.height > 0)) return;
  const float u = local.x / r.width;
  const float v = local.y / r.height;
  inputVector = engine::Vec3(2 * u + 1, 0, 2 * v - 1);
  if (inputVector.Length() > 1) inputVector = inputVector.Normalized();
  if (engine::RectTransform* knob = RectOf(ImgJoystick)) {
    knob->SetAnchoredPosition({inputVector.x * r.width * 0.4f, inputVector.z * r.height * 0.4f});
  }
}

void VirtualJoystick::OnPointerUp(const engine::PointerEvent&) { Release(); }

void VirtualJoystick::OnDisable() {
  if (x != 0 || y != 0 || isRun || inputVector != engine::Vec3()) Release();
}

void VirtualJoystick::Release() {
  inputVector = engine::Vec3();
  if (engine::RectTransform* knob = RectOf(ImgJoystick)) knob->SetAnchoredPosition({0, 0});
  x = 0;
  y = 0;
  isRun = false;
}

}  // namespace Korvath
