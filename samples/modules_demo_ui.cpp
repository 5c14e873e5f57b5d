/*
 * Turns polled keys and axes, control callbacks and host messages into one-line reports. The first
 * component sends each of them through one helper, which writes to the log and, if a label is set,
 * replaces its text. The second moves its rectangle by pointer deltas and logs only the pick-up
 * and the drop.
 */
#include "samples/modules_demo_ui.h"

#include <cstdio>

#include "engine/platform/log.h"

namespace Korvath {
namespace {

std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string Point(engine::Vec2 p) { return "(" + Number(p.x) + ", " + Number(p.y) + ")"; }

}  // namespace

KORVATH_REGISTER(ModulesDemoUi) {
  t.Field("statusText", &ModulesDemoUi::statusText)
      .Op("PlayClicked", &ModulesDemoUi::PlayClicked)
      .Op("VolumeChanged", &ModulesDemoUi::VolumeChanged)
      .Op("MusicToggled", &ModulesDemoUi::MusicToggled)
      .Op("CallAddCoin", &ModulesDemoUi::CallAddCoin)
      .Op("SwitchPay", &ModulesDemoUi::SwitchPay);
}

void ModulesDemoUi::Show(const std::string& line) {
  engine::log::Info("ModulesDemoUi: " + line);
  if (engine::Text* t = statusText.get()) t->text = line;
}

void ModulesDemoUi::Update() {
  // Starts at 1 to pass over code 0. Several keys in one frame each get a log line, but the label
  // keeps only the last.
  for (int k = 1; k < engine::kKeyCodeCount; ++k) {
    auto key = static_cast<engine::KeyCode>(k);
    if (engine::Input::GetKeyDown(key)) Show("key " + engine::KeyName(key) + " pressed");
    if (engine::Input::GetKeyUp(key)) Show("key " + engine::KeyName(key) + " released");
  }
  float h = engine::Input::GetAxisRaw("Horizontal"), v = engine::Input::GetAxisRaw("Vertical");
  // Both stored values start at 0, so axes at rest log nothing; a held key logs once, when the
  // value changes.
  if (h != lastHorizontal_ || v != lastVertical_) {
    Show("axes Horizontal " + Number(h) + ", Vertical " + Number(v));
    lastHorizontal_ = h;
    lastVertical_ = v;
  }
}

// Incremented before printing, so the first click shows 1.
void ModulesDemoUi::PlayClicked() { Show("button clicked (" + std::to_string(++clicks_) + ")"); }

void ModulesDemoUi::VolumeChanged(float value) { Show("volume " + Number(value)); }

void ModulesDemoUi::MusicToggled(bool on) { Show(std::string("music ") + (on ? "on" : "off")); }

void ModulesDemoUi::CallAddCoin() {
  coins_ += 200;
  Show("host message CallAddCoin: coins " + std::to_string(coins_));
}

void ModulesDemoUi::SwitchPay(std::string value) { Show("host message SwitchPay \"" + value + "\""); }

KORVATH_REGISTER(DemoDraggable) {}

void DemoDraggable::OnPointerDown(const engine::PointerEvent& e) {
  engine::log::Info("DemoDraggable: " + object().name() + " picked up at " + Point(e.position));
}

void DemoDraggable::OnDrag(const engine::PointerEvent& e) {
  auto* rt = GetComponent<engine::RectTransform>();
  auto* canvas = rt ? rt->canvas() : nullptr;
  // Without a canvas there is no scale to convert with, so the drag is ignored. At a scale factor
  // of 2, a 10 pixel move shifts the rectangle by 5 units and it keeps pace with the pointer.
  if (!rt || !canvas) return;
  // The pointer moves in pixels; the rectangle in canvas units.
  rt->SetAnchoredPosition(rt->anchoredPosition + e.delta / canvas->ScaleFactor());
}

void DemoDraggable::OnPointerUp(const engine::PointerEvent& e) {
  auto* rt = GetComponent<engine::RectTransform>();
  engine::log::Info("DemoDraggable: " + object().name() + " dropped at " + Point(e.position) +
                    (rt ? ", its centre now at " + Point(rt->ScreenCentre()) : std::string()));
}

}  // namespace Korvath
