/*
 * Carries the game's host calls to the browser page and turns the page's answers into host
 * messages. `overlay_` is set while an overlay is up, and a non-empty `videoId_` then tells a
 * video from an advertisement. ShowViseo and ShowAd set this state before they call the page;
 * VideoFinished and AdClosed clear it, called directly when the page has no host.
 */
#include "apps/web/web_host.h"

#include <emscripten.h>

#include "apps/korvath/hosts.h"
#include "engine/core/runtime.h"
#include "engine/platform/log.h"

namespace korvath_app {
namespace {

// The page's host (Module.korvathHost in web/korvath-page.js). Without one the overlay closes at
// once, as if skipped, so the game is never left paused.
EM_JS(int, PageShowVideo, (const char* id), {
  if (!Module.korvathHost) return 0;
  Module.korvathHost.showVideo(UTF8ToString(id));
  return 1;
});
EM_JS(int, PageShowAd, (const char* method), {
  if (!Module.korvathHost) return 0;
  Module.korvathHost.showAd(UTF8ToString(method));
  return 1;
});

}  // namespace

void WebHost::ShowViseo(const std::string& videoId) {
  if (overlay_) {
    engine::log::Info("WebHost: ShowViseo(\"" + videoId + "\") while an overlay is shown; dropped.");
    return;
  }
  engine::log::Info("WebHost: rewarded video \"" + videoId + "\"");
  overlay_ = true;
  videoId_ = videoId;
  Send("ShowVideoMusic");
  // VideoFinished acts only if the state above is already set; its CloseVideoMusic then pairs with
  // the ShowVideoMusic just sent.
  if (!PageShowVideo(videoId.c_str())) VideoFinished(false);
}

void WebHost::ShowAd(const char* method) {
  if (overlay_) {
    engine::log::Info(std::string("WebHost: ") + method + " while an overlay is shown; dropped.");
    return;
  }
  engine::log::Info(std::string("WebHost: advertisement (") + method + ")");
  overlay_ = true;
  videoId_.clear();
  if (!PageShowAd(method)) AdClosed();
}

std::string WebHost::VideoFinished(bool watched) {
  // A repeated call finds no video up and sends nothing, so a video is answered once.
  if (!overlay_ || videoId_.empty()) return "";
  const std::string id = videoId_;
  overlay_ = false;
  videoId_.clear();
  engine::log::Info("WebHost: video \"" + id + "\" " + (watched ? "watched" : "skipped"));
  Send("CloseVideoMusic");
  const std::optional<std::string> reward = engine::RewardedVideoAnswer(id, watched);
  if (reward) Send(*reward);
  return reward.value_or("");
}

void WebHost::AdClosed() {
  // Ignored while a video is up: that overlay ends through VideoFinished.
  if (!overlay_ || !videoId_.empty()) return;
  overlay_ = false;
  engine::log::Info("WebHost: advertisement closed");
}

void WebHost::QuitGame() {
  engine::log::Info("WebHost: QuitGame");
  engine::Runtime::Get().Quit();
}

void WebHost::JavaStar() { engine::log::Info("WebHost: JavaStar"); }

void WebHost::Send(const std::string& op) {
  engine::HostMessages::Send({BridgeObjectName(), op, std::nullopt, "WebHost"});
}

}  // namespace korvath_app
