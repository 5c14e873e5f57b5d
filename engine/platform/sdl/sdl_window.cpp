#include "engine/platform/sdl/sdl_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "engine/platform/sdl/sdl_input.h"

namespace engine::sdl {

std::unique_ptr<Window> Window::Open(const Options& options, std::string& error) {
  // Touches make no mouse events of their own (the translator drops them anyway) and the mouse
  // makes no touch events: the touch mode of the translator decides what the mouse is.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("SDL cannot start its video: ") + SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that draw where nobody sees it. That is only
  // wanted when asked for by name (SDL_VIDEODRIVER=offscreen).
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((name == "offscreen" || name == "dummy") && !(asked && name == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    error = "there is no display to open a window on";
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  // Game controllers are optional: without them the keyboard and mouse still play.
  w->controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!w->controllers_) log::Error(std::string("Window: no game controller support: ") + SDL_GetError());

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  if (options.gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->fullScreen_ = options.fullscreen;
  w->windowedWidth_ = options.width;
  w->windowedHeight_ = options.height;
  // A full-screen window is made at the screen's size: SDL asks the window manager to make it
  // fill the screen, and where there is none (a bare X server) nothing else would resize it.
  int width = options.width, height = options.height;
  SDL_DisplayMode desktop;
  if (options.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    width = desktop.w;
    height = desktop.h;
  }
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                flags);
  if (!w->window_) {
    error = std::string("SDL cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = std::string(options.gles ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  w->vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::WindowSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void Window::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void Window::ApplyCursor(CursorLockMode mode, bool visible, EventTranslator& translator, InputSystem& input) {
  const bool lock = mode == CursorLockMode::Locked;
  if (lock != locked_) {
    locked_ = lock;
    if (SDL_SetRelativeMouseMode(lock ? SDL_TRUE : SDL_FALSE) != 0 && reported_.First("relativeMouse")) {
      log::Error(std::string("Window: the cursor cannot be locked here (") + SDL_GetError() +
                 "); mouse looking may stop at the window's edges.");
    }
    translator.SetRelativeMouse(lock);
    if (lock) {
      // A locked cursor sits at the centre of the screen, where the aim ray goes through.
      int w = 0, h = 0;
      DrawableSize(w, h);
      std::vector<InputEvent> events;
      translator.MouseWarped({static_cast<float>(w / 2), static_cast<float>(h / 2)}, events);
      for (InputEvent& e : events) input.Push(std::move(e));
    }
  }
  // Relative mode hides the cursor by itself; otherwise follow the engine's flag.
  const bool show = visible && !lock;
  if (show != visible_) {
    visible_ = show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

void Window::SetFullScreen(bool on) {
  if (on == fullScreen_) return;
  // The window itself is sized too, as at opening: without a window manager the request to fill
  // the screen changes only what SDL reports.
  SDL_DisplayMode desktop;
  if (on) {
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    if (SDL_GetDesktopDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &desktop) == 0) {
      SDL_SetWindowPosition(window_, 0, 0);
      SDL_SetWindowSize(window_, desktop.w, desktop.h);
    }
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::Error(std::string("Window: cannot ") + (on ? "fill the screen" : "leave full screen") + ": " + SDL_GetError());
  }
  if (!on) {
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  fullScreen_ = on;  // asked once: a refusal is not asked again every frame
}

}  // namespace engine::sdl
