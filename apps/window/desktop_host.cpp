/*
 * Keeps at most one overlay in overlay_ and moves it through its life. The ShowViseo and
 * advertisement calls fill it, and Frame ages and paints it. It is emptied either by a click in
 * HandleEvent or by the time limit in Frame. Both ways of ending a video meet in FinishVideo,
 * which sends the closing messages to the game; an advertisement just disappears. Frame also
 * stores the window size that the skip button's hit test relies on.
 */
#include "apps/window/desktop_host.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "apps/korvath/hosts.h"
#include "engine/core/runtime.h"
#include "engine/platform/log.h"

namespace korvath_app {
namespace {

constexpr float kSkipWidth = 180, kSkipHeight = 56, kSkipMargin = 32;

}  // namespace

// A dropped call sends the game nothing at all: no ShowVideoMusic, no closing message and no
// reward, so the start and close messages stay paired.
void DesktopHost::ShowViseo(const std::string& videoId) {
  if (overlay_) {
    engine::log::Info("DesktopHost: ShowViseo(\"" + videoId + "\") while an overlay is shown; dropped.");
    return;
  }
  engine::log::Info("DesktopHost: rewarded video \"" + videoId + "\"");
  overlay_ = Overlay{true, videoId, 0};
  Send("ShowVideoMusic");
}

// The method name serves only the log. Unlike a video, an advertisement sends no bridge message
// when it opens or closes.
void DesktopHost::ShowAd(const char* method) {
  if (overlay_) {
    engine::log::Info(std::string("DesktopHost: ") + method + " while an overlay is shown; dropped.");
    return;
  }
  engine::log::Info(std::string("DesktopHost: advertisement (") + method + ")");
  overlay_ = Overlay{false, "", 0};
}

void DesktopHost::QuitGame() {
  engine::log::Info("DesktopHost: QuitGame");
  engine::Runtime::Get().Quit();
}

void DesktopHost::JavaStar() { engine::log::Info("DesktopHost: JavaStar"); }

void DesktopHost::Send(const std::string& op) {
  engine::HostMessages::Send({BridgeObjectName(), op, std::nullopt, "DesktopHost"});
}

void DesktopHost::FinishVideo(bool watched) {
  // Copied first, because the reset destroys the overlay that holds the id, and the log and the
  // reward lookup still need it.
  const std::string id = overlay_->videoId;
  overlay_.reset();
  engine::log::Info("DesktopHost: video \"" + id + "\" " + (watched ? "watched" : "skipped"));
  Send("CloseVideoMusic");
  if (std::optional<std::string> reward = engine::RewardedVideoAnswer(id, watched)) Send(*reward);
}

// Must match the rectangle Frame draws. In a 1280x720 window the button spans x 1068 to 1248 and y
// 632 to 688, edges included.
bool DesktopHost::OverSkipButton(float x, float y) const {
  const float left = width_ - kSkipMargin - kSkipWidth, top = height_ - kSkipMargin - kSkipHeight;
  return x >= left && x <= left + kSkipWidth && y >= top && y <= top + kSkipHeight;
}

bool DesktopHost::HandleEvent(const SDL_Event& e) {
  if (!overlay_) return false;
  const bool pointer = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION ||
                       e.type == SDL_MOUSEWHEEL || e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP ||
                       e.type == SDL_FINGERMOTION;
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    if (!overlay_->video) {
      overlay_.reset();  // a click closes an advertisement
    } else if (OverSkipButton(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) {
      FinishVideo(false);
    }
  }
  // Every mouse or finger event is withheld while the overlay is up, including the click that has
  // just closed it; keys and window events still go through.
  return pointer;
}

void DesktopHost::Frame(float seconds, float width, float height) {
  width_ = width;
  height_ = height;
  if (!overlay_) return;
  // A negative step counts as zero, so the countdown cannot run backwards.
  overlay_->elapsed += std::max(0.0f, seconds);
  const float limit = overlay_->video ? kVideoSeconds : kAdSeconds;
  if (overlay_->elapsed >= limit) {
    if (overlay_->video) {
      FinishVideo(true);
    } else {
      overlay_.reset();
    }
    // The frame that ends an overlay draws none of it.
    return;
  }

  ImDrawList* list = ImGui::GetForegroundDrawList();
  ImFont* font = ImGui::GetFont();
  list->AddRectFilled(ImVec2(0, 0), ImVec2(width, height), IM_COL32(8, 10, 14, 235));
  const float big = std::max(24.0f, height * 0.07f);
  const float small = std::max(16.0f, height * 0.035f);
  auto centred = [&](const std::string& text, float size, float y, ImU32 colour) {
    const ImVec2 extent = font->CalcTextSizeA(size, width, 0, text.c_str());
    list->AddText(font, size, ImVec2((width - extent.x) * 0.5f, y), colour, text.c_str());
  };
  // Rounded up, so 4.5 of 5 seconds elapsed shows 1; 0 never appears, since reaching the limit
  // returned above.
  const int left = static_cast<int>(std::ceil(limit - overlay_->elapsed));
  if (overlay_->video) {
    // A moving bar stands in for the video's picture.
    const float t = overlay_->elapsed / limit;
    // The bar grows from 20% to 80% of the width: halfway through, its right edge is at 50%.
    list->AddRectFilled(ImVec2(width * 0.2f, height * 0.3f), ImVec2(width * 0.8f, height * 0.55f), IM_COL32(30, 60, 110, 255));
    list->AddRectFilled(ImVec2(width * 0.2f, height * 0.55f - 8), ImVec2(width * (0.2f + 0.6f * t), height * 0.55f),
                        IM_COL32(242, 184, 51, 255));
    centred("Rewarded video " + overlay_->videoId, big, height * 0.15f, IM_COL32(242, 184, 51, 255));
    centred("Reward in " + std::to_string(left) + " s", small, height * 0.62f, IM_COL32(220, 224, 232, 255));
    const ImVec2 a(width - kSkipMargin - kSkipWidth, height - kSkipMargin - kSkipHeight);
    const ImVec2 b(width - kSkipMargin, height - kSkipMargin);
    list->AddRectFilled(a, b, IM_COL32(72, 76, 86, 255));
    const ImVec2 extent = font->CalcTextSizeA(small, FLT_MAX, 0, "Skip");
    list->AddText(font, small, ImVec2(a.x + (kSkipWidth - extent.x) * 0.5f, a.y + (kSkipHeight - extent.y) * 0.5f),
                  IM_COL32(255, 255, 255, 255), "Skip");
  } else {
    list->AddRectFilled(ImVec2(width * 0.15f, height * 0.25f), ImVec2(width * 0.85f, height * 0.7f), IM_COL32(120, 40, 40, 255));
    centred("Advertisement", big, height * 0.38f, IM_COL32(255, 255, 255, 255));
    centred("Click to close (" + std::to_string(left) + " s)", small, height * 0.52f, IM_COL32(230, 230, 230, 255));
  }
}

}  // namespace korvath_app
