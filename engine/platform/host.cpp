#include "engine/platform/host.h"

#include "engine/platform/log.h"

namespace engine {
namespace {

std::unique_ptr<HostBackend>& InstalledBackend() {
  static std::unique_ptr<HostBackend> backend;
  return backend;
}

const SystemRegistrar kHostMessages([] { return std::make_unique<HostMessages>(); });

// Real time tolerance for due messages, as for the runtime's own timers.
constexpr double kTolerance = 1e-5;

}  // namespace

// ---- calls --------------------------------------------------------------------------------------

HostActivity* HostActivity::Current() {
  static HostActivity activity;
  return InstalledBackend() ? &activity : nullptr;
}

void HostActivity::Install(std::unique_ptr<HostBackend> backend) { InstalledBackend() = std::move(backend); }

HostBackend* HostActivity::backend() { return InstalledBackend().get(); }

HostBackend* HostActivity::Backend(const char* method) {
  HostBackend* b = InstalledBackend().get();
  if (!b) log::Error(std::string("HostActivity: no host is installed; ") + method + " was not called.");
  return b;
}

void HostActivity::ShowViseo(const std::string& videoId) {
  if (HostBackend* b = Backend("ShowViseo")) b->ShowViseo(videoId);
}
void HostActivity::TableScreenAd() {
  if (HostBackend* b = Backend("TableScreenAd")) b->TableScreenAd();
}
void HostActivity::TableScreenAdA8() {
  if (HostBackend* b = Backend("TableScreenAdA8")) b->TableScreenAdA8();
}
void HostActivity::QuitGame() {
  if (HostBackend* b = Backend("QuitGame")) b->QuitGame();
}
void HostActivity::JavaStar() {
  if (HostBackend* b = Backend("JavaStar")) b->JavaStar();
}

bool HostActivity::CallStatic(const std::string& method, const std::vector<std::string>& args) {
  const std::size_t want = method == "ShowViseo" ? 1 : 0;
  bool known = method == "ShowViseo" || method == "TableScreenAd" || method == "TableScreenAdA8" ||
               method == "QuitGame" || method == "JavaStar";
  if (!known) {
    log::Error("HostActivity: the host has no method named \"" + method + "\"; nothing was called.");
    return false;
  }
  if (args.size() != want) {
    log::Error("HostActivity: " + method + " takes " + std::to_string(want) + " argument(s), not " +
               std::to_string(args.size()) + "; nothing was called.");
    return false;
  }
  if (method == "ShowViseo") ShowViseo(args[0]);
  else if (method == "TableScreenAd") TableScreenAd();
  else if (method == "TableScreenAdA8") TableScreenAdA8();
  else if (method == "QuitGame") QuitGame();
  else JavaStar();
  return true;
}

// ---- messages -----------------------------------------------------------------------------------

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

// ---- the scripted host --------------------------------------------------------------------------

void ScriptedHost::AnswerWith(const std::string& method, const std::string& arg, HostMessage message, float delay) {
  answers_.push_back({Call{method, arg}, Answer{std::move(message), delay}});
}

void ScriptedHost::AnswerRewardedVideos(const std::string& bridgeObject, float delay) {
  static const std::pair<const char*, const char*> kRewards[] = {
      {"1", "CallLoadAwardSucceed"}, {"2", "CallAddCoin"}, {"3", "CallAddCoin100"}, {"4", "CallTry"},
      {"5", "CallGrenade"},          {"6", "CallBUll"},    {"7", "CallHP"},         {"8", "CallWin600"}};
  for (const auto& [id, op] : kRewards) {
    AnswerWith("ShowViseo", id, HostMessage{bridgeObject, op, std::nullopt, "ScriptedHost"}, delay);
  }
}

void ScriptedHost::Record(const std::string& method, const std::string& arg) {
  calls_.push_back({method, arg});
  log::Info("ScriptedHost: " + method + (method == "ShowViseo" ? "(\"" + arg + "\")" : "()"));
  for (const auto& [call, answer] : answers_) {
    if (call.method == method && call.arg == arg) HostMessages::Send(answer.message, answer.delay);
  }
}

void ScriptedHost::QuitGame() {
  Record("QuitGame", "");
  if (quitEndsRun) Runtime::Get().Quit();
}

}  // namespace engine
