#pragma once
// The game's window: SDL video, one resizable window with an OpenGL 3.3 core context (or an
// OpenGL ES 3.0 one, as phones have), the cursor
// lock and visibility, and buffer swaps. One per process; it shuts SDL video down when it goes.
#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/reported_keys.h"
#include "engine/input/input.h"

namespace engine::sdl {

class EventTranslator;

class Window {
 public:
  struct Options {
    int width = 1280;   // window size in window units (pixels on ordinary screens)
    int height = 720;
    bool fullscreen = false;  // the desktop's size, borderless
    bool vsync = true;        // wait for the screen's refresh on every swap, where the driver can
    bool gles = false;        // an OpenGL ES 3.0 context instead of OpenGL 3.3 core
    std::string title = "Korvath";
  };

  /// Opens the window. On failure returns null and says why in `error` (no display, no OpenGL 3.3 or ES 3.0).
  static std::unique_ptr<Window> Open(const Options& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* handle() const { return window_; }
  SDL_GLContext glContext() const { return context_; }
  /// Size in window units (what SDL's mouse coordinates use) and in drawable pixels.
  void WindowSize(int& width, int& height) const;
  void DrawableSize(int& width, int& height) const;
  /// Whether swaps wait for the screen refresh.
  bool vsync() const { return vsync_; }

  /// Follows the engine's cursor state: locked means hidden, held at the window's centre and
  /// reporting relative movement; otherwise free. The translator is told, and a newly locked
  /// cursor is moved to the centre without that jump counting as mouse movement.
  void ApplyCursor(CursorLockMode mode, bool visible, EventTranslator& translator, InputSystem& input);

  void Swap();
  /// Switches between the desktop's size, borderless, and the window; a resize event follows.
  void SetFullScreen(bool on);
  bool fullScreen() const { return fullScreen_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool vsync_ = false;
  bool controllers_ = false;  // the game controller subsystem started
  bool locked_ = false;
  bool visible_ = true;
  ReportedKeys reported_;
  bool fullScreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;  // the size to go back to when leaving full screen
};

}  // namespace engine::sdl
