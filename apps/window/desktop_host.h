#pragma once
// The desktop host of `korvath play`, in place of the phone's host activity. It answers the
// game's host calls itself:
//   - a rewarded video is an overlay with a 5-second countdown and a skip button. The game is
//     paused behind it through the bridge's ShowVideoMusic / CloseVideoMusic, as a phone host
//     does. Watched to the end it sends the id's reward message; skipped, the message of a video
//     closed early where the id has one (video "1": CallLoadAwardLoser) and nothing otherwise;
//   - an advertisement is an overlay that closes on a click or after 3 seconds;
//   - QuitGame ends the app; JavaStar is logged.
// One overlay at a time: a call that comes while one is shown is logged and dropped.
#include <SDL.h>

#include <optional>
#include <string>

#include "engine/platform/host.h"

namespace korvath_app {

class DesktopHost : public engine::HostBackend {
 public:
  static constexpr float kVideoSeconds = 5;
  static constexpr float kAdSeconds = 3;

  void ShowViseo(const std::string& videoId) override;
  void TableScreenAd() override { ShowAd("TableScreenAd"); }
  void TableScreenAdA8() override { ShowAd("TableScreenAdA8"); }
  void QuitGame() override;
  void JavaStar() override;

  /// Takes the mouse clicks meant for the overlay (the skip button, a click on an
  /// advertisement). Returns true when the event was the overlay's and must not reach the game.
  bool HandleEvent(const SDL_Event& event);
  /// Advances the overlay by `seconds` of real time and draws it with ImGui (call between
  /// ImGui::NewFrame and ImGui::Render). `width`, `height`: the window in ImGui units.
  void Frame(float seconds, float width, float height);
  bool overlayShown() const { return overlay_.has_value(); }

 private:
  struct Overlay {
    bool video = false;
    std::string videoId;
    float elapsed = 0;
  };
  void ShowAd(const char* method);
  void FinishVideo(bool watched);
  void Send(const std::string& op);
  bool OverSkipButton(float x, float y) const;

  std::optional<Overlay> overlay_;
  float width_ = 0, height_ = 0;
};

}  // namespace korvath_app
