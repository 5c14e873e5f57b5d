#pragma once
// The host activity the game runs inside: the five static calls the game makes to it, and the
// messages it sends back, delivered by object name and operation name.
//
// Calls: HostActivity::Current() is the process's host activity, or nullptr when none is
// installed (a build without a host). It lives for the whole process, so a game component may
// keep the pointer; each call goes to the backend installed at the time of the call.
//
// Messages: the host's answers go through HostMessages (engine/core/host_messages.h), the
// runtime's system that delivers them in the host-message phase of the frame.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/host_messages.h"
#include "engine/core/runtime.h"

namespace engine {

/// A host implementation (scripted, desktop, ...). Its methods are the host's static methods.
class HostBackend {
 public:
  virtual ~HostBackend() = default;
  virtual void ShowViseo(const std::string& videoId) = 0;
  virtual void TableScreenAd() = 0;
  virtual void TableScreenAdA8() = 0;
  virtual void QuitGame() = 0;
  virtual void JavaStar() = 0;
};

/// The host activity of the process: forwards each call to the installed backend.
class HostActivity {
 public:
  /// The host activity, or nullptr when no backend is installed.
  static HostActivity* Current();
  /// Installs a backend (owned until replaced); nullptr removes it.
  static void Install(std::unique_ptr<HostBackend> backend);
  static HostBackend* backend();

  void ShowViseo(const std::string& videoId);
  void TableScreenAd();
  void TableScreenAdA8();
  void QuitGame();
  void JavaStar();
  /// Calls a host method by its exact name ("ShowViseo" takes one text argument, the others none).
  /// An unknown name or a wrong argument count is logged and nothing is called; returns false then.
  bool CallStatic(const std::string& method, const std::vector<std::string>& args = {});

 private:
  HostActivity() = default;
  HostBackend* Backend(const char* method);
};

/// The host's answer to a finished rewarded video `videoId` ("1".."8"): the message a watched
/// video sends ("CallLoadAwardSucceed", "CallAddCoin", ...), or for `watched` false the one a
/// video closed early sends (only "1" has one: "CallLoadAwardLoser"). None for other ids.
std::optional<std::string> RewardedVideoAnswer(const std::string& videoId, bool watched);

/// What a scripted host does with a rewarded video.
enum class VideoOutcome { Watched, Skipped, NeverAnswered };

/// The rewarded-video outcomes of a scripted host, by video id, with a default for the others.
struct HostScript {
  struct Rule {
    VideoOutcome outcome = VideoOutcome::Watched;
    float delay = 1;  // real seconds from the call to the answer
  };
  Rule fallback;
  std::map<std::string, Rule> videos;
  const Rule& For(const std::string& videoId) const;
};

/// Parses a host script; `file` names it in error lines. One rule a line:
///   video ID OUTCOME [SECONDS]     ID "1".."8", or * for every other id; OUTCOME watched,
///                                  skipped or never; SECONDS the delay of the answer (default 1)
///   # a comment                    also after a rule; blank lines are skipped
/// A bad line is one error line "HostScript: FILE:LINE: what is wrong: the line" and is skipped.
HostScript ParseHostScript(std::string_view text, const std::string& file);
/// Reads and parses a file; throws std::runtime_error naming the file when it cannot be read.
HostScript LoadHostScript(const std::filesystem::path& path);

/// A host for sim and tests: records every call, logs it, and answers per its script.
class ScriptedHost : public HostBackend {
 public:
  struct Call {
    std::string method;
    std::string arg;  // the video id for ShowViseo, else empty
  };
  struct Answer {
    HostMessage message;
    float delay = 0;  // real seconds after the call
  };

  /// Answers a call of `method` (with `arg` for ShowViseo) with a message. Several answers to
  /// the same call are all sent, in the order given.
  void AnswerWith(const std::string& method, const std::string& arg, HostMessage message, float delay = 0);
  /// The rewarded-video answers of a completed video, sent to the bridge object `bridgeObject`:
  /// "1" CallLoadAwardSucceed, "2" CallAddCoin, "3" CallAddCoin100, "4" CallTry, "5" CallGrenade,
  /// "6" CallBUll, "7" CallHP, "8" CallWin600.
  void AnswerRewardedVideos(const std::string& bridgeObject, float delay = 0);

  /// Answers every rewarded video as a phone host would, by `script`: ShowVideoMusic at the call;
  /// after the rule's delay CloseVideoMusic and the reward message of a watched video, or of a
  /// skipped one where the id has one; nothing at all for a video never answered. The messages go
  /// to the object `bridgeObject()` names when they are sent.
  void AnswerVideosBy(HostScript script, std::function<std::string()> bridgeObject);

  const std::vector<Call>& calls() const { return calls_; }
  /// Whether QuitGame ends the run (Runtime::Quit), as the real host ends the app. On by default.
  bool quitEndsRun = true;

  void ShowViseo(const std::string& videoId) override { Record("ShowViseo", videoId); }
  void TableScreenAd() override { Record("TableScreenAd", ""); }
  void TableScreenAdA8() override { Record("TableScreenAdA8", ""); }
  void QuitGame() override;
  void JavaStar() override { Record("JavaStar", ""); }

 private:
  void Record(const std::string& method, const std::string& arg);
  std::vector<Call> calls_;
  std::vector<std::pair<Call, Answer>> answers_;
  std::optional<HostScript> videoScript_;
  std::function<std::string()> bridgeObject_;
};

}  // namespace engine
