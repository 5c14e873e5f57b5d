#include "engine/core/host_messages.h"

#include <utility>

#include "engine/platform/log.h"

namespace engine {
namespace {

const SystemRegistrar kHostMessages([] { return std::make_unique<HostMessages>(); });

// Real time tolerance for due messages, as for the runtime's own timers.
constexpr double kTolerance = 1e-5;

}  // namespace

HostMessages& HostMessages::Get() {
  if (auto* m = Runtime::Get().GetSystem<HostMessages>()) return *m;
  static HostMessages fallback;  // only if the system was never registered
  return fallback;
}

void HostMessages::Send(HostMessage message, float delay) {
  double due = Runtime::Get().realTime() + (delay > 0 ? delay : 0);
  Get().pending_.push_back({std::move(message), due});
}

void HostMessages::DeliverHostMessages() {
  if (pending_.empty()) return;
  double now = Runtime::Get().realTime() + kTolerance;
  // Take the due ones out first: a delivered message may send more, which wait for a later frame.
  std::vector<HostMessage> due;
  std::vector<Pending> later;
  for (auto& p : pending_) {
    if (p.due <= now) due.push_back(std::move(p.message));
    else later.push_back(std::move(p));
  }
  pending_ = std::move(later);
  for (const HostMessage& m : due) Deliver(m);
}

void HostMessages::Deliver(const HostMessage& m) {
  const std::string from = m.source.empty() ? std::string() : " (from " + m.source + ")";
  SceneObject* o = Runtime::Get().FindByName(m.object);
  if (!o) {
    log::Error("HostMessages: there is no active object named \"" + m.object + "\"; the message \"" + m.op +
               "\" is dropped" + from + ".");
    return;
  }
  std::vector<Component*> targets;
  for (const auto& c : o->components()) {
    if (c->alive() && c->Type().FindOp(m.op)) targets.push_back(c.get());
  }
  if (targets.empty()) {
    log::Error("HostMessages: " + o->Path() + " has no operation named \"" + m.op + "\"; the message is dropped" +
               from + ".");
    return;
  }
  OpArg arg;
  if (m.arg) arg = *m.arg;
  for (Component* c : targets) {
    if (c->alive()) c->CallOperation(m.op, arg);
  }
}

}  // namespace engine
