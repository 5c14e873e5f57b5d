#pragma once
// A door that rises as the object named "FPSController" comes near: the rise goal grows linearly
// from 0 at `openOnRange` metres to `riseUpBy` at distance 0, and the door moves towards it no
// faster than `speed` metres per second, sinking back as the object leaves.
#include "engine/core/runtime.h"

namespace Korvath {

class DoorAnimation : public engine::Component {
  KORVATH_COMPONENT(DoorAnimation)
 public:
  /// Name of the object whose approach opens the door.
  static constexpr const char* kTriggerName = "FPSController";

  // ---- scene data -------------------------------------------------------------------------------
  /// How far the door rises with the object standing at it, metres.
  float riseUpBy = 0;
  /// Distance within which the door starts to rise, metres.
  float openOnRange = 0;
  /// Largest vertical speed, metres per second.
  float speed = 0;

  // ---- runtime state (first frame) --------------------------------------------------------------
  engine::Ref<engine::SceneObject> trigger;
  /// The door's starting height.
  float initialY = 0;
  /// The current rise goal above initialY, metres.
  float toHeight = 0;

  void Start() override;
  void Update() override;
};

}  // namespace Korvath
