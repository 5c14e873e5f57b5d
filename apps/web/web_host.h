#pragma once
// The host of the browser build, in place of the phone's host activity: the page's script
// (web/korvath-page.js) shows the overlays, as the desktop host does in the window:
//   - a rewarded video is a page overlay with a 5-second countdown and a Skip button; the game is
//     paused behind it through the bridge's ShowVideoMusic / CloseVideoMusic. When it ends the
//     page calls korvath_web_video_finished, which sends the id's reward message (watched to the
//     end) or the message of a video closed early, and the page shows which reward came;
//   - an advertisement is a page overlay that closes on a tap or after 3 seconds;
//   - QuitGame ends the game; the page shows its start screen, from which Play starts it again;
//   - JavaStar is logged.
// One overlay at a time: a call that comes while one is shown is logged and dropped.
#include <string>

#include "engine/platform/host.h"

namespace korvath_app {

class WebHost : public engine::HostBackend {
 public:
  void ShowViseo(const std::string& videoId) override;
  void TableScreenAd() override { ShowAd("TableScreenAd"); }
  void TableScreenAdA8() override { ShowAd("TableScreenAdA8"); }
  void QuitGame() override;
  void JavaStar() override;

  /// The page's video overlay closed: `watched` to the end or skipped. Returns the reward
  /// message sent ("" for none).
  std::string VideoFinished(bool watched);
  /// The page's advertisement overlay closed.
  void AdClosed();
  bool overlayShown() const { return overlay_; }

 private:
  void ShowAd(const char* method);
  void Send(const std::string& op);

  bool overlay_ = false;
  std::string videoId_;
};

}  // namespace korvath_app
