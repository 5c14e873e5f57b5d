/*
 * Implements the non-inline part of the component base, mostly by handing each request to
 * RuntimeInternal together with this component. Routines, scheduled calls and enabling are
 * therefore handled by the runtime; what is kept here is the error text and the set of keys
 * already reported. Named operations are looked up through the component's TypeInfo and run inside
 * the runtime's guard.
 */
#include "engine/core/component.h"

#include "engine/core/runtime.h"
#include "engine/platform/log.h"
#include "engine/core/runtime_internal.h"

namespace engine {

// Needs an owner: unlike DebugName and ReportError, it does not check for a component that is not
// on an object.
Transform& Component::transform() const { return owner_->transform(); }

std::string Component::DebugName() const {
  return Type().name + " on " + (owner_ ? owner_->Path() : std::string("<no object>"));
}

void Component::ReportError(std::string_view message) const {
  std::string line = Type().name;
  line += ": ";
  line += owner_ ? owner_->Path() : std::string("<no object>");
  line += ": ";
  line += message;
  log::Error(line);
}

// Shares its keys with FirstReport, so a key already used there makes this stay silent too.
bool Component::ReportErrorOnce(std::string_view key, std::string_view message) {
  if (!FirstReport(key)) return false;
  ReportError(message);
  return true;
}

bool Component::FirstReport(std::string_view key) { return reportedKeys_.First(key); }

void Component::SetEnabled(bool enabled) { RuntimeInternal::SetComponentEnabled(this, enabled); }

// The component's own mirror of its object's activeInHierarchy, which the runtime sets with it:
// the object's memory is not read.
bool Component::isActiveAndEnabled() const { return enabled_ && alive() && objectActive_; }

RoutineId Component::StartRoutine(Routine routine) { return RuntimeInternal::StartRoutine(this, std::move(routine)); }
// Only the id is passed on, so nothing here ties the routine to this component.
void Component::StopRoutine(RoutineId id) { RuntimeInternal::StopRoutine(id); }
void Component::StopAllRoutines() { RuntimeInternal::StopRoutinesOf(this); }

void Component::ScheduleCall(const std::string& op, float delay, float repeatRate) {
  RuntimeInternal::ScheduleCall(this, op, delay, repeatRate);
}
void Component::CancelScheduledCall(const std::string& op) { RuntimeInternal::CancelScheduledCall(this, &op); }
// A null name stands for all of this component's operations, where CancelScheduledCall passes one.
void Component::CancelAllScheduledCalls() { RuntimeInternal::CancelScheduledCall(this, nullptr); }
bool Component::IsCallScheduled(const std::string& op) const { return RuntimeInternal::IsCallScheduled(this, op); }

bool Component::CallOperation(const std::string& op, const OpArg& arg) {
  const OpInfo* info = Type().FindOp(op);
  if (!info) {
    ReportError("no operation named \"" + op + "\".");
    return false;
  }
  // The lookup is done before the guard; the result is the guard's own, so a known operation can
  // still yield false.
  return RuntimeInternal::Guard(this, [&] { info->call(this, arg); });
}

}  // namespace engine
