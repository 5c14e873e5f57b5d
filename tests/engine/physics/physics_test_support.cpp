/*
 * Callbacks from every recorder append to one shared list, so its order is the order of delivery
 * across objects.
 */
#include "tests/engine/physics/physics_test_support.h"

namespace physics_test {

std::vector<std::string>& Events() {
  // Lives until the program ends, so entries carry over between tests unless PhysicsTest::SetUp
  // clears them.
  static std::vector<std::string> events;
  return events;
}

void EventRecorder::OnTriggerEnter(engine::Collider& other) {
  Events().push_back(object().name() + ".Enter(" + other.object().name() + ")");
  if (disableColliderOnEnter) {
    // The enter is already recorded, and the collider goes off while the callback is still
    // running.
    if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(false);
  }
}
void EventRecorder::OnTriggerStay(engine::Collider& other) {
  if (recordStay) Events().push_back(object().name() + ".Stay(" + other.object().name() + ")");
}
void EventRecorder::OnTriggerExit(engine::Collider& other) {
  Events().push_back(object().name() + ".Exit(" + other.object().name() + ")");
}
void EventRecorder::OnCollisionEnter(const engine::Collision& c) {
  // A null object is written as "?", giving "Ball.Collision(?)".
  Events().push_back(object().name() + ".Collision(" + (c.object ? c.object->name() : std::string("?")) + ")");
  collisions.push_back(c);
}

}  // namespace physics_test

using physics_test::EventRecorder;
KORVATH_REGISTER(EventRecorder) {
  t.Field("recordStay", &EventRecorder::recordStay).Field("disableColliderOnEnter", &EventRecorder::disableColliderOnEnter);
}
