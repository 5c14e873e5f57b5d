#pragma once
// A fixture for tests that build a scene from a JSON snippet and run frames headless. Every case
// starts and ends with all process-wide services reset (engine::ResetServices). Game tests use
// GameSceneTest (tests/support/game_scene_test.h), which adds a data folder of their own.
//   class MyTest : public korvath_test::SceneTest {};
//   TEST_F(MyTest, X) { Load(R"({"objects": [...]})"); Run(1.0); EXPECT_...; }
#include <gtest/gtest.h>

#include <string>

#include "engine/core/runtime.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/platform/log.h"

namespace korvath_test {

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetServices(); }
  void TearDown() override { engine::ResetServices(); }

  engine::Runtime& rt() { return engine::Runtime::Get(); }
  /// Loads a scene from JSON text (no frame runs yet).
  void Load(const std::string& json) { rt().LoadSceneFromText(json, "test-scene"); }
  /// Runs frames of `frame` seconds until `seconds` of real time have passed.
  void Run(double seconds, float frame = 1.0f / 60.0f) {
    int n = static_cast<int>(seconds / frame + 0.5);
    for (int i = 0; i < n; ++i) rt().Step(frame);
  }
  void Frames(int n, float frame = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) rt().Step(frame);
  }
  engine::InputSystem& input() { return engine::InputSystem::Get(); }
  /// Presses `key` for one frame and releases it for one, as a player's tap.
  void Tap(engine::KeyCode key) {
    input().KeyDown(key);
    Frames(1);
    input().KeyUp(key);
    Frames(1);
  }
  engine::SceneObject* Find(const std::string& name) { return rt().FindByName(name); }
  template <class T>
  T* Get(const std::string& objectName) {
    auto* o = Find(objectName);
    return o ? o->GetComponent<T>() : nullptr;
  }

  engine::log::ScopedCapture log_;
};

}  // namespace korvath_test
