#pragma once
// The base of every component. A component belongs to one scene object, lives as long as it, and
// overrides the lifecycle hooks it needs; the runtime calls them in the frame order and guards
// every call.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/core/reported_keys.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  virtual const TypeInfo& Type() const = 0;

  SceneObject& object() const { return *owner_; }
  Transform& transform() const;
  /// "Type on Root/Child" for error lines.
  std::string DebugName() const override;

  // Errors of this component's configuration or use. The game goes on after each.
  /// Logs "Type: Root/Child: message" at error level.
  void ReportError(std::string_view message) const;
  /// As ReportError, but only the first time `key` is reported by this component (a fault met
  /// every frame is one line). Returns whether it logged.
  bool ReportErrorOnce(std::string_view key, std::string_view message);
  /// True the first time `key` is given for this component, then false: for a line the caller
  /// writes itself (a note at info level, or a fixed text that carries no object path).
  bool FirstReport(std::string_view key);

  bool enabled() const { return enabled_; }
  /// Enables or disables this component (OnEnable / OnDisable when its object is active).
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Lifecycle hooks. Each is called inside the runtime's guard.
  virtual void Awake() {}      // on creation (or on the object's first activation)
  virtual void OnEnable() {}   // on activation
  virtual void OnDisable() {}  // on deactivation
  virtual void Start() {}      // first frame, before the first Update
  virtual void Update() { missingHooks_ |= kUpdateHook; }
  virtual void LateUpdate() { missingHooks_ |= kLateUpdateHook; }
  virtual void FixedUpdate() { missingHooks_ |= kFixedUpdateHook; }
  virtual void OnTriggerEnter(Collider&) { missingHooks_ |= kTriggerEnterHook; }
  virtual void OnTriggerStay(Collider&) { missingHooks_ |= kTriggerStayHook; }
  virtual void OnTriggerExit(Collider&) { missingHooks_ |= kTriggerExitHook; }
  virtual void OnCollisionEnter(const Collision&) { missingHooks_ |= kCollisionEnterHook; }
  virtual void OnAnimatorIK(int /*layer*/) { missingHooks_ |= kAnimatorIKHook; }
  virtual void OnDestroy() {}

  // Routines (C++20 coroutines returning Routine): they run on game time and stop when this
  // component's object is deactivated or destroyed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Scheduled calls of this component's named operations, on game time.
  /// Calls operation `op` after `delay` seconds, then every `repeatRate` seconds if it is > 0.
  /// An unknown operation is a logged configuration error and nothing is scheduled.
  void ScheduleCall(const std::string& op, float delay, float repeatRate = 0);
  void CancelScheduledCall(const std::string& op);
  void CancelAllScheduledCalls();
  bool IsCallScheduled(const std::string& op) const;

  /// Calls a named operation now, inside the guard. Returns false (and logs) when the name is unknown
  /// or the call failed.
  bool CallOperation(const std::string& op, const OpArg& arg = {});

  enum HookBits : uint8_t {
    kUpdateHook = 1,
    kLateUpdateHook = 2,
    kFixedUpdateHook = 4,
    kTriggerEnterHook = 8,
    kTriggerStayHook = 16,
    kTriggerExitHook = 32,
    kCollisionEnterHook = 64,
    kAnimatorIKHook = 128
  };
  /// The hook was found not overridden (its default ran once): calling it again does nothing.
  bool HookMissing(HookBits hook) const { return missingHooks_ & hook; }

 private:
  friend class Runtime;
  friend class SceneObject;
  friend class SceneBuilder;
  friend class FindIndex;
  SceneObject* owner_ = nullptr;
  uint64_t addOrder_ = 0;       // when it was added to its object, for the scene's order of components
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool objectActive_ = true;    // mirror of the object's activeInHierarchy, read by the hot frame loops
  uint8_t missingHooks_ = 0;    // hooks found not overridden; the runtime drops them from its lists
  ReportedKeys reportedKeys_;  // keys of the errors already logged once
};

}  // namespace engine

// Component::GetComponent is defined at the end of scene_object.h.
#include "engine/core/scene_object.h"
