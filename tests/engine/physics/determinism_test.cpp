// The same scene run twice gives the same world, bit for bit, and the same events in the same order.
#include <cstring>

#include "tests/engine/physics/physics_test_support.h"

namespace {

// Runs one scene twice from a fresh runtime and compares a hash of the final poses together with
// the recorded events. The hash covers only the end state; the event list covers what happened on
// the way.
class PhysicsDeterminism : public physics_test::PhysicsTest {
 protected:
  /// Runs a busy scene (falling crates on a ramp, a car, a trigger) and hashes every pose.
  uint64_t RunAndHash(std::vector<std::string>& events) {
    // Both the runtime and the event list outlive a run. Without clearing them the second run
    // would start from the first one's leftovers.
    engine::Runtime::Reset();
    physics_test::Events().clear();
    Load(R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider", "size": [60, 1, 60], "center": [0, -0.5, 0]}]},
      {"name": "Ramp", "position": [0, 1, 5], "rotation": [-25, 10, 0], "components": [{"type": "BoxCollider", "size": [6, 0.5, 8]}]},
      {"name": "Zone", "position": [0, 0.5, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 1, 8]}, {"type": "EventRecorder"}]},
      {"name": "A", "position": [0.3, 4, 6], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "EventRecorder"}]},
      {"name": "B", "position": [-0.4, 6, 6.5], "rotation": [10, 20, 30], "components": [{"type": "Rigidbody", "mass": 3}, {"type": "SphereCollider", "radius": 0.4}]},
      {"name": "C", "position": [0.1, 8, 5.5], "components": [{"type": "Rigidbody"}, {"type": "CapsuleCollider", "direction": 0}, {"type": "EventRecorder"}]},
      {"name": "Car", "position": [10, 0.3, -10], "components": [{"type": "Rigidbody", "mass": 1200}], "children": [
        {"name": "Shell", "position": [0, 0.7, 0], "components": [{"type": "BoxCollider", "size": [1.8, 0.8, 4]}]},
        {"name": "W1", "position": [-0.8, 0.4, 1.3], "components": [{"type": "WheelCollider", "radius": 0.35, "motorTorque": 200, "steerAngle": 15}]},
        {"name": "W2", "position": [0.8, 0.4, 1.3], "components": [{"type": "WheelCollider", "radius": 0.35, "motorTorque": 200, "steerAngle": 15}]},
        {"name": "W3", "position": [-0.8, 0.4, -1.3], "components": [{"type": "WheelCollider", "radius": 0.35}]},
        {"name": "W4", "position": [0.8, 0.4, -1.3], "components": [{"type": "WheelCollider", "radius": 0.35}]}]}]})");
    // Long enough for contacts, the trigger and the wheels to act, so that small differences in
    // order can grow into different poses.
    Run(4.0);
    uint64_t h = 1469598103934665603ull;
    // The hash depends on the order of the objects as well as on their poses, so both runs must
    // list them alike.
    for (auto* o : rt().objects()) {
      engine::Vec3 p = o->transform().position();
      engine::Quat q = o->transform().rotation();
      float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
      unsigned char bytes[sizeof v];
      // Hashing the raw bits is stricter than comparing floats: a change in the last bit counts,
      // and so does 0.0 against -0.0.
      std::memcpy(bytes, v, sizeof v);
      // Xor followed by multiply makes each byte's effect depend on its place. The unsigned
      // product wraps around, which is well defined.
      for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
    }
    // Taken before the next run clears the shared list.
    events = physics_test::Events();
    return h;
  }
};

TEST_F(PhysicsDeterminism, SameSceneSameWorld) {
  std::vector<std::string> first, second;
  uint64_t a = RunAndHash(first);
  uint64_t b = RunAndHash(second);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first, second);
  // Two empty lists would also be equal, so the scene must have produced events for the comparison
  // to mean anything.
  EXPECT_FALSE(first.empty());
  // Something moved: the crates are no longer where they started.
  EXPECT_LT(Pos("A").y, 3.0f);
  // Reads the second run's world, which is still loaded. The shell's underside starts 0.6 m above
  // the ground, so merely dropping cannot account for a full metre; the car has to drive.
  EXPECT_GT(Distance(Pos("Car"), engine::Vec3{10, 0.3f, -10}), 1.0f);
}

}  // namespace
