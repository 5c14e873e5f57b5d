/*
 * Each hook writes its label, a dot and the hook's name to one list, so a test can compare the
 * order of hooks across several components.
 */
#pragma once
// Components for the core tests: a recorder that logs every hook it receives into one shared list.
#include <string>
#include <vector>

#include "engine/core/runtime.h"

namespace core_test {

// Entries pile up until the list is cleared, so clear it before comparing the whole of it.
std::vector<std::string>& Calls();

class Recorder : public engine::Component {
  KORVATH_COMPONENT(Recorder)
 public:
  std::string label = "r";
  int hits = 0;
  float speed = 1;
  engine::Vec3 offset;
  std::vector<int> numbers;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<Recorder> peer;
  engine::Template spawn;

  void Awake() override { Calls().push_back(label + ".Awake"); }
  void OnEnable() override { Calls().push_back(label + ".OnEnable"); }
  void OnDisable() override { Calls().push_back(label + ".OnDisable"); }
  void Start() override { Calls().push_back(label + ".Start"); }
  bool destroySelfInUpdate = false;
  void Update() override {
    Calls().push_back(label + ".Update");
    // The Update entry is already in the list when the component asks for its own object's
    // destruction.
    if (destroySelfInUpdate) engine::Destroy(&object());
  }
  void LateUpdate() override { Calls().push_back(label + ".LateUpdate"); }
  void FixedUpdate() override { Calls().push_back(label + ".FixedUpdate"); }
  void OnDestroy() override { Calls().push_back(label + ".OnDestroy"); }
  void Hit() { ++hits; Calls().push_back(label + ".Hit"); }
  // Unlike Hit, this changes the count without leaving an entry.
  void Add(int n) { hits += n; }
  void Fail() { throw std::runtime_error("deliberate failure"); }
};

/// Only has a frame update, for dispatch tests.
class Counter : public engine::Component {
  KORVATH_COMPONENT(Counter)
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

}  // namespace core_test
