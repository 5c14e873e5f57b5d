#pragma once
// Components for the UI, input and host tests: a pointer-event recorder and an operation target
// that records every call it receives, in order, into one shared list.
#include <string>
#include <vector>

#include "engine/ui/ui_system.h"

namespace ui_test {

/// Every event and call, as "label.Event" or "label.Op(arg)", in arrival order.
std::vector<std::string>& Events();

class UiProbe : public engine::Component, public engine::IPointerHandler {
  KORVATH_COMPONENT(UiProbe)
 public:
  std::string label = "probe";
  std::vector<engine::PointerEvent> drags;
  void OnPointerDown(const engine::PointerEvent&) override { Events().push_back(label + ".Down"); }
  void OnDrag(const engine::PointerEvent& e) override {
    drags.push_back(e);
    Events().push_back(label + ".Drag");
  }
  void OnPointerUp(const engine::PointerEvent&) override { Events().push_back(label + ".Up"); }
  void OnPointerClick(const engine::PointerEvent&) override { Events().push_back(label + ".Click"); }
};

class OpProbe : public engine::Component {
  KORVATH_COMPONENT(OpProbe)
 public:
  std::string label = "ops";
  void Clicked() { Events().push_back(label + ".Clicked"); }
  void Level(int n) { Events().push_back(label + ".Level(" + std::to_string(n) + ")"); }
  void Amount(float v) { Events().push_back(label + ".Amount(" + std::to_string(v) + ")"); }
  void Flag(bool b) { Events().push_back(label + ".Flag(" + std::string(b ? "true" : "false") + ")"); }
  void Message(std::string s) { Events().push_back(label + ".Message(" + s + ")"); }
  void Boom() { throw std::runtime_error("boom"); }
};

}  // namespace ui_test
