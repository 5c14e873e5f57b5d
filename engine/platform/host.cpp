/*
 * Passes the game's calls to whichever backend is installed, and provides a scripted backend that
 * answers them by itself. A call by name goes through CallStatic to the typed method and then
 * through Backend, which logs and drops it when nothing is installed. The scripted backend records
 * each call, then sends its answers as HostMessages. RewardedVideoAnswer holds the one table of
 * video ids, on which both the script parser and the scripted answers rely.
 */
#include "engine/platform/host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

std::unique_ptr<HostBackend>& InstalledBackend() {
  static std::unique_ptr<HostBackend> backend;
  return backend;
}

}  // namespace

// ---- calls --------------------------------------------------------------------------------------

HostActivity* HostActivity::Current() {
  // The object holds no state of its own, so a pointer kept by a component stays valid when the
  // backend is replaced or removed.
  static HostActivity activity;
  return InstalledBackend() ? &activity : nullptr;
}

// The previous backend is destroyed here, and pointers obtained from backend() die with it.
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

// True means only that the name and argument count matched; with no backend installed it is still
// returned.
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
  // The last branch needs no test because unknown names were turned away above. A new method must
  // be added both to `known` and to this chain, or it would end up calling JavaStar.
  if (method == "ShowViseo") ShowViseo(args[0]);
  else if (method == "TableScreenAd") TableScreenAd();
  else if (method == "TableScreenAdA8") TableScreenAdA8();
  else if (method == "QuitGame") QuitGame();
  else JavaStar();
  return true;
}

// ---- rewarded videos and host scripts ----------------------------------------------------------

std::optional<std::string> RewardedVideoAnswer(const std::string& videoId, bool watched) {
  // The first message is for a watched video, the second for a skipped one; nullptr sends nothing.
  static const std::map<std::string, std::pair<const char*, const char*>> kAnswers = {
      {"1", {"CallLoadAwardSucceed", "CallLoadAwardLoser"}},
      {"2", {"CallAddCoin", nullptr}},
      {"3", {"CallAddCoin100", nullptr}},
      {"4", {"CallTry", nullptr}},
      {"5", {"CallGrenade", nullptr}},
      {"6", {"CallBUll", nullptr}},
      {"7", {"CallHP", nullptr}},
      {"8", {"CallWin600", nullptr}}};
  auto found = kAnswers.find(videoId);
  if (found == kAnswers.end()) return std::nullopt;
  const char* op = watched ? found->second.first : found->second.second;
  if (!op) return std::nullopt;
  return std::string(op);
}

const HostScript::Rule& HostScript::For(const std::string& videoId) const {
  auto found = videos.find(videoId);
  return found == videos.end() ? fallback : found->second;
}

// Bad lines are logged and skipped, so the result holds the good rules around them. A later rule
// for the same id replaces the earlier one whole: after "video 2 never 5", the line "video 2
// watched" brings the delay back to 1.
HostScript ParseHostScript(std::string_view text, const std::string& file) {
  HostScript script;
  int lineNumber = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    // The last line may lack a newline; min then turns npos into the end of the text. For "a\nb"
    // the ends are 1 and 3, and `at` becomes 4, past the size of 3, which ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line(text.substr(at, end - at));
    at = end + 1;
    ++lineNumber;
    const std::string content = line.substr(0, line.find('#'));
    std::istringstream words(content);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto bad = [&](const std::string& what) {
      log::Error("HostScript: " + file + ":" + std::to_string(lineNumber) + ": " + what + ": " + line);
    };
    if (w[0] != "video" || w.size() < 3 || w.size() > 4) {
      bad("expected \"video ID watched|skipped|never [SECONDS]\"");
      continue;
    }
    HostScript::Rule rule;
    if (w[2] == "watched") rule.outcome = VideoOutcome::Watched;
    else if (w[2] == "skipped") rule.outcome = VideoOutcome::Skipped;
    else if (w[2] == "never") rule.outcome = VideoOutcome::NeverAnswered;
    else {
      bad("the outcome \"" + w[2] + "\" is not watched, skipped or never");
      continue;
    }
    if (w.size() == 4) {
      char* stop = nullptr;
      const float seconds = std::strtof(w[3].c_str(), &stop);
      // The whole word must be a number, so "2s" is refused. The negated comparison also catches
      // NaN, and isfinite catches "inf" and overflow such as "1e99".
      if (stop != w[3].c_str() + w[3].size() || !(seconds >= 0) || !std::isfinite(seconds)) {
        bad("the delay \"" + w[3] + "\" is not a number of seconds >= 0");
        continue;
      }
      rule.delay = seconds;
    }
    // Every known id has a message for a watched video, so asking for that one doubles as the
    // check that the id exists.
    if (w[1] == "*") {
      script.fallback = rule;
    } else if (RewardedVideoAnswer(w[1], true)) {
      script.videos[w[1]] = rule;
    } else {
      bad("the video id \"" + w[1] + "\" is not one of 1 to 8 or *");
    }
  }
  return script;
}

HostScript LoadHostScript(const std::filesystem::path& path) {
  return ParseHostScript(ReadFile(path), path.string());
}

// ---- the scripted host --------------------------------------------------------------------------

void ScriptedHost::AnswerWith(const std::string& method, const std::string& arg, HostMessage message, float delay) {
  answers_.push_back({Call{method, arg}, Answer{std::move(message), delay}});
}

void ScriptedHost::AnswerRewardedVideos(const std::string& bridgeObject, float delay) {
  for (const char* id : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    AnswerWith("ShowViseo", id, HostMessage{bridgeObject, *RewardedVideoAnswer(id, true), std::nullopt, "ScriptedHost"},
               delay);
  }
}

void ScriptedHost::AnswerVideosBy(HostScript script, std::function<std::string()> bridgeObject) {
  videoScript_ = std::move(script);
  bridgeObject_ = std::move(bridgeObject);
}

// Stores the call before answering it. Scripted video messages go out first, then every fixed
// answer whose method and argument both match, so a video with both kinds gets both.
void ScriptedHost::Record(const std::string& method, const std::string& arg) {
  calls_.push_back({method, arg});
  log::Info("ScriptedHost: " + method + (method == "ShowViseo" ? "(\"" + arg + "\")" : "()"));
  if (method == "ShowViseo" && videoScript_) {
    const HostScript::Rule& rule = videoScript_->For(arg);
    const std::string bridge = bridgeObject_ ? bridgeObject_() : std::string("UIData");
    if (rule.outcome != VideoOutcome::NeverAnswered) {
      // Video "3" watched with a delay of 2 sends ShowVideoMusic at once, then CloseVideoMusic and
      // CallAddCoin100 after 2 seconds. Skipped, it sends only the two music messages, while a
      // skipped "1" adds CallLoadAwardLoser.
      const std::optional<std::string> reward = RewardedVideoAnswer(arg, rule.outcome == VideoOutcome::Watched);
      HostMessages::Send({bridge, "ShowVideoMusic", std::nullopt, "ScriptedHost"});
      HostMessages::Send({bridge, "CloseVideoMusic", std::nullopt, "ScriptedHost"}, rule.delay);
      if (reward) HostMessages::Send({bridge, *reward, std::nullopt, "ScriptedHost"}, rule.delay);
    }
  }
  for (const auto& [call, answer] : answers_) {
    if (call.method == method && call.arg == arg) HostMessages::Send(answer.message, answer.delay);
  }
}

void ScriptedHost::QuitGame() {
  Record("QuitGame", "");
  if (quitEndsRun) Runtime::Get().Quit();
}

}  // namespace engine
