#pragma once
// The runtime's bookkeeping, for the engine's own modules (objects, components, scene building,
// the systems that call component code). Game code and apps never include this header: they
// reach the same things through Component and SceneObject.
#include <functional>
#include <string>

#include "engine/core/runtime.h"

namespace engine {

class RuntimeInternal {
 public:
  static Runtime& rt() { return Runtime::Get(); }
  /// Runs `fn` inside the guard: an exception is logged as "Type: what" and swallowed.
  /// Returns false when it threw.
  static bool Guard(const Component* who, const std::function<void()>& fn) { return rt().Guard(who, fn); }
  static bool Guard(const std::string& who, const std::function<void()>& fn) { return rt().Guard(who, fn); }
  static RoutineId StartRoutine(Component* owner, Routine routine) { return rt().StartRoutine(owner, std::move(routine)); }
  static void StopRoutine(RoutineId id) { rt().StopRoutine(id); }
  static void StopRoutinesOf(const Component* owner) { rt().StopRoutinesOf(owner); }
  static void ScheduleCall(Component* owner, const std::string& op, float delay, float repeatRate) {
    rt().ScheduleCall(owner, op, delay, repeatRate);
  }
  static void CancelScheduledCall(const Component* owner, const std::string* op) { rt().CancelScheduledCall(owner, op); }
  static bool IsCallScheduled(const Component* owner, const std::string& op) { return rt().IsCallScheduled(owner, op); }
  /// Wakes a component that was added to an active object (Awake, then OnEnable).
  static void Wake(Component* c) { rt().Wake(c); }
  static void SetObjectActive(SceneObject* object, bool active) { rt().SetObjectActive(object, active); }
  /// Recomputes whether `object`'s subtree takes part (after SetActive or re-parenting) and tells
  /// the components whose state changed.
  static void RefreshActivation(SceneObject* object) { rt().RefreshActivation(object); }
  /// Registers a component just added to its object; wakes it now when `wake` is set.
  static void AddedComponent(Component* c, bool wake) { rt().AddedComponent(c, wake); }
  static void SetComponentEnabled(Component* c, bool enabled) { rt().SetComponentEnabled(c, enabled); }
  /// An object's tag has just changed from `from`.
  static void Retagged(SceneObject* object, const std::string& from) { rt().findIndex_.Retagged(object, from); }
};

}  // namespace engine
