#pragma once
// Shared pieces of the physics tests: a fixture that loads a scene snippet and steps it, and a
// component that records the trigger and collision events its object receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "tests/support/scene_fixture.h"

namespace physics_test {

/// Every event any EventRecorder received, in order: "Receiver.Enter(Other)", "Receiver.Stay(Other)",
/// "Receiver.Exit(Other)", "Receiver.Collision(Other)".
std::vector<std::string>& Events();

class EventRecorder : public engine::Component {
  KORVATH_COMPONENT(EventRecorder)
 public:
  bool recordStay = false;
  /// Disables this object's first collider when a trigger enter arrives (for re-entrancy tests).
  bool disableColliderOnEnter = false;
  std::vector<engine::Collision> collisions;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& c) override;
};

class PhysicsTest : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Events().clear();
  }
  /// Runs whole fixed steps (frames of exactly one step).
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt().Step(rt().fixedStep());
  }
  /// Error lines of the physics (other modules' complaints about the test scenes left out).
  std::size_t PhysicsErrors() {
    std::size_t n = 0;
    for (const auto& e : log_->Entries()) {
      if (e.level == engine::log::Level::Error && e.text.rfind("NavigationSystem", 0) != 0) ++n;
    }
    return n;
  }
  engine::Vec3 Pos(const std::string& name) { return Find(name)->transform().position(); }
  std::vector<std::string> TakeEvents() { return std::exchange(Events(), {}); }
  /// Events that name `receiver` as the receiving side.
  std::vector<std::string> EventsOf(const std::string& receiver) {
    std::vector<std::string> out;
    for (const auto& e : Events()) {
      if (e.rfind(receiver + ".", 0) == 0) out.push_back(e);
    }
    return out;
  }
};

}  // namespace physics_test
