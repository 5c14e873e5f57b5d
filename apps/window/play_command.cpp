// korvath play: the game in a window. SDL2 opens the window and feeds keyboard, mouse and touch
// input; OpenGL draws the world; Dear ImGui draws the UI and the frame-time overlay; SDL audio
// plays the sound. F3 shows or hides the frame times, F12 saves a screenshot in the data directory.
// Without --scene the game starts in the menu. The desktop host (desktop_host.h) answers the
// game's host calls with its video and advertisement overlays.
//
// --touch plays with the touch controls: the scene's input-controller selector takes the touch
// controller instead of the keyboard-and-mouse one, and the mouse acts as a finger.
// --seconds S runs S seconds at a fixed 60 frames per second and ends; with --screenshot FILE the
// last frame is written to FILE (for automated checks).
// --timedemo FILE plays the timeline FILE at fixed 1/60 s game steps as fast as the window allows,
// to its last event, with the debug keys on, and prints the frame-time figures. --gles opens an OpenGL ES 3.0 context
// instead of OpenGL 3.3 core; --no-shadows draws the world without the sun's shadows.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/korvath/maze_run.h"
#include "apps/korvath/app_setup.h"
#include "apps/korvath/commands.h"
#include "apps/window/desktop_host.h"
#include "apps/window/frame_stats.h"
#include "apps/korvath/run_report.h"
#include "engine/audio/audio_device.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/input_recorder.h"
#include "engine/playback/input_timeline.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "engine/platform/sdl/sdl_audio.h"
#include "engine/platform/sdl/sdl_imgui.h"
#include "engine/platform/sdl/sdl_input.h"
#include "engine/platform/sdl/sdl_window.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/screenshot.h"
#include "engine/render/gl/ui_painter.h"
#include "game/input/debug_keys.h"
#include "game/input/input_controller_selector.h"
#include "game/input/mobile_input_controller.h"
#include "game/menu/game_settings.h"
#include "game/menu/menu_preview.h"

namespace korvath_app {
namespace {

constexpr const char* kUsage =
    "play [--scene NAME] [--touch] [--window WxH] [--fullscreen] [--input FILE] [--seconds S --screenshot FILE] "
    "[--timedemo FILE] [--gles] [--no-shadows] [--data-dir DIR] [--culture NAME] [--seed N] [--log FILE] [--report FILE] [--record FILE] [--cheats]";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr float kFixedFrame = 1.0f / 60.0f;

struct PlayOptions {
  std::string scene;  // empty: the menu, build index 0
  bool touch = false;
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string inputFile;
  std::optional<double> seconds;
  std::string screenshot;
  std::string report;
  std::string record;
  bool cheats = false;
  std::string timedemo;  // a timeline played at fixed steps, with frame figures at the end
  bool gles = false;
  bool shadows = true;
};

bool ParseSize(const std::string& text, int& w, int& h) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    std::size_t a = 0, b = 0;
    w = std::stoi(text.substr(0, x), &a);
    h = std::stoi(text.substr(x + 1), &b);
    if (a != x || b != text.size() - x - 1) return false;
  } catch (const std::exception&) {
    return false;
  }
  return w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

/// 0: go on; otherwise the exit code.
int ParsePlay(std::vector<std::string>& args, PlayOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string value;
    if (a == "--help" || a == "-h") {
      std::printf("korvath %s\n", kUsage);
      return -1;
    } else if (a == "--scene") {
      if (!TakeValue(args, i, o.scene)) return 2;
    } else if (a == "--touch") {
      o.touch = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--window") {
      if (!TakeValue(args, i, value)) return 2;
      if (!ParseSize(value, o.width, o.height)) {
        std::fprintf(stderr, "korvath play: --window needs a size like 1280x720 (64 to 16384 each way), not '%s'\n",
                     value.c_str());
        return 2;
      }
    } else if (a == "--input") {
      if (!TakeValue(args, i, o.inputFile)) return 2;
    } else if (a == "--seconds") {
      if (!TakeValue(args, i, value)) return 2;
      double s = -1;
      try {
        s = std::stod(value);
      } catch (const std::exception&) {
      }
      if (!(s >= 0) || !std::isfinite(s)) {
        std::fprintf(stderr, "korvath play: --seconds needs a number of seconds >= 0, not '%s'\n", value.c_str());
        return 2;
      }
      o.seconds = s;
    } else if (a == "--screenshot") {
      if (!TakeValue(args, i, o.screenshot)) return 2;
    } else if (a == "--report") {
      if (!TakeValue(args, i, o.report)) return 2;
    } else if (a == "--record") {
      if (!TakeValue(args, i, o.record)) return 2;
    } else if (a == "--cheats") {
      o.cheats = true;
    } else if (a == "--timedemo") {
      if (!TakeValue(args, i, o.timedemo)) return 2;
    } else if (a == "--gles") {
      o.gles = true;
    } else if (a == "--no-shadows") {
      o.shadows = false;
    } else {
      std::fprintf(stderr, "korvath play: unknown option '%s'\nUsage: korvath %s\n", a.c_str(), kUsage);
      return 2;
    }
  }
  if (!o.timedemo.empty() && (!o.inputFile.empty() || o.seconds)) {
    std::fprintf(stderr, "korvath play: --timedemo FILE plays its own timeline to its end; leave out --input and --seconds\n");
    return 2;
  }
  if (!o.screenshot.empty() && !o.seconds && o.timedemo.empty()) {
    std::fprintf(stderr, "korvath play: --screenshot FILE needs --seconds S (the frame after S seconds is written)\n");
    return 2;
  }
  return 0;
}

/// The last frames' times for the F3 overlay, milliseconds.
class FrameTimes {
 public:
  void Add(double frame, double update, double world, double ui) {
    samples_[next_] = {frame, update, world, ui};
    next_ = (next_ + 1) % samples_.size();
    count_ = std::min(count_ + 1, samples_.size());
  }
  struct Sample {
    double frame = 0, update = 0, world = 0, ui = 0;
  };
  Sample Last() const { return count_ ? samples_[(next_ + samples_.size() - 1) % samples_.size()] : Sample{}; }
  Sample Mean() const {
    Sample m;
    for (std::size_t i = 0; i < count_; ++i) {
      m.frame += samples_[i].frame;
      m.update += samples_[i].update;
      m.world += samples_[i].world;
      m.ui += samples_[i].ui;
    }
    if (count_) {
      const double n = static_cast<double>(count_);
      m = {m.frame / n, m.update / n, m.world / n, m.ui / n};
    }
    return m;
  }
  double Worst() const {
    double w = 0;
    for (std::size_t i = 0; i < count_; ++i) w = std::max(w, samples_[i].frame);
    return w;
  }
  std::size_t count() const { return count_; }

 private:
  std::array<Sample, 120> samples_{};
  std::size_t next_ = 0, count_ = 0;
};

void DrawOverlay(const FrameTimes& times, const engine::gl::WorldRenderer::Stats& stats, bool touch, bool vsync) {
  ImGui::SetNextWindowPos(ImVec2(8, 8));
  ImGui::SetNextWindowBgAlpha(0.65f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("Frame times", nullptr, flags)) {
    const auto last = times.Last();
    const auto mean = times.Mean();
    engine::Runtime& rt = engine::Runtime::Get();
    ImGui::Text("frame %.2f ms (%.0f fps)%s", last.frame, last.frame > 0 ? 1000.0 / last.frame : 0.0,
                vsync ? ", vsync" : "");
    ImGui::Text("mean %.2f ms, worst %.2f ms over %zu frames", mean.frame, times.Worst(), times.count());
    ImGui::Text("update %.2f  world %.2f  ui %.2f ms (mean)", mean.update, mean.world, mean.ui);
    ImGui::Text("meshes %d (culled %d)  draws %d  shadow casters %d  particles %d  objects %zu", stats.meshes,
                stats.culled, stats.drawCalls, stats.shadowCasters, stats.particles, rt.objects().size());
    ImGui::Text("triangles %d  in the shadow map %d", stats.triangles, stats.shadowTriangles);
    ImGui::Text("scene %s  game time %.1f s  time scale %.2g%s", rt.activeSceneName().c_str(), rt.gameTime(),
                static_cast<double>(rt.timeScale()), touch ? "  touch controls" : "");
  }
  ImGui::End();
}

void TakeScreenshot(const std::filesystem::path& file, int width, int height) {
  std::string error;
  if (engine::gl::WritePng(file, width, height, engine::gl::ReadFrame(width, height), error)) {
    engine::log::Info("Screenshot: " + file.string());
  } else {
    engine::log::Error("Screenshot: cannot write " + file.string() + ": " + error);
  }
}

int RunPlay(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  CommonOptions common;
  if (!ParseCommonOptions(args, common)) return 2;
  PlayOptions o;
  if (int rc = ParsePlay(args, o); rc != 0) return rc < 0 ? 0 : rc;
  if (!ApplyCommonOptions(common)) return 2;

  std::optional<engine::InputTimeline> timeline;
  const std::string& timelineFile = o.timedemo.empty() ? o.inputFile : o.timedemo;
  if (!timelineFile.empty()) {
    try {
      timeline = engine::LoadInputTimeline(TimelinePath(timelineFile));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvath play: %s: %s\n", o.timedemo.empty() ? "--input" : "--timedemo", e.what());
      return 2;
    }
  }
  // A timedemo runs at fixed steps to the timeline's last event.
  if (!o.timedemo.empty()) o.seconds = timeline->events.empty() ? 0.0 : timeline->events.back().time;

  // ---- window, renderer, UI -----------------------------------------------------------------------
  engine::sdl::Window::Options wo;
  wo.width = o.width;
  wo.height = o.height;
  // --fullscreen, or the player's window setting.
  wo.fullscreen = o.fullscreen || Korvath::GameSettings::Flag(Korvath::Setting::Fullscreen);
  wo.vsync = !o.seconds;  // a timed run goes as fast as it can
  wo.gles = o.gles;
  std::string error;
  std::unique_ptr<engine::sdl::Window> window = engine::sdl::Window::Open(wo, error);
  if (!window) {
    std::fprintf(stderr, "korvath play: cannot open a window: %s\n", error.c_str());
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
      std::fprintf(stderr, "korvath play: there is no display (DISPLAY is not set).\n");
    }
    std::fprintf(stderr,
                 "korvath play: without a screen, run it under a virtual X server, for example:\n"
                 "  xvfb-run -a korvath play --seconds 5 --screenshot shot.png\n");
    return 1;
  }
  engine::gl::WorldRenderer world;
  world.SetShadowsAllowed(o.shadows);
  if (!world.Init(o.gles ? engine::gl::GlProfile::Es30 : engine::gl::GlProfile::Desktop33, error)) {
    std::fprintf(stderr, "korvath play: the renderer cannot start: %s\n", error.c_str());
    return 1;
  }
  engine::log::Info(std::string("Window: ") + SDL_GetCurrentVideoDriver() + ", OpenGL " +
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  engine::sdl::StartImGui(*window, o.gles);
  engine::gl::UiPainter painter(world.textures(), kFontFile, engine::gl::CollectCodepoints(engine::ContentDirectory()));
  painter.BuildFonts();

  // ---- sound --------------------------------------------------------------------------------------
  std::unique_ptr<engine::sdl::AudioDevice> audio = engine::sdl::AudioDevice::Open(error);
  if (audio) {
    engine::sdl::AudioDevice* device = audio.get();
    engine::audio::SetBackendFactory([device] { return device->MakeBackend(); });
    engine::log::Info("Audio: " + audio->Describe());
  } else {
    engine::log::Info("Audio: no audio device (" + error + "); the game runs without sound.");
  }

  // ---- the game -----------------------------------------------------------------------------------
  Korvath::InputControllerSelector::SetTouchControls(o.touch);
  // A timedemo's timeline keeps the player alive with the debug keys (B refills health).
  Korvath::DebugKeys::SetEnabled(o.cheats || !o.timedemo.empty());
  engine::Runtime::Reset();
  engine::Runtime& rt = engine::Runtime::Get();
  engine::SetFullScreen(wo.fullscreen);
  Korvath::GameSettings::ApplyVolumes();
  std::optional<RunReport> report;
  if (!o.report.empty()) report.emplace(o.report);
  // The desktop host answers the game's host calls with its overlays.
  auto desktopHost = std::make_unique<DesktopHost>();
  DesktopHost* host = desktopHost.get();
  engine::HostActivity::Install(std::move(desktopHost));
  int drawW = 0, drawH = 0, winW = 0, winH = 0;
  window->DrawableSize(drawW, drawH);
  window->WindowSize(winW, winH);
  engine::SetScreenSize(drawW, drawH);
  bool loaded = false;
  if (o.scene.empty()) {
    const auto& list = rt.sceneList();
    if (!list.empty()) {
      loaded = rt.LoadScene(0);
    } else {
      engine::log::Error("korvath play: the scene list is empty; there is no menu scene (build index 0).");
    }
  } else {
    loaded = rt.LoadScene(o.scene);
  }
  int rc = 0;
  if (!loaded) rc = 1;
  if (loaded && !ApplyMazeSeed(common.seed)) rc = 2;
  // The menu has no input controller; the play scenes it loads take the touch one.
  if (loaded && o.touch && !rt.FindObjectOfType<Korvath::MenuPreview>(true) &&
      !rt.FindObjectOfType<Korvath::MobileInputController>()) {
    engine::log::Error("korvath play: --touch: the scene " + rt.activeSceneName() +
                       " has no active touch controller (an InputControllerSelector with the touch_controls "
                       "template); it plays with the controls it has.");
  }
  if (timeline) {
    engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(std::move(*timeline)));
  }

  engine::InputRecorder recorder;
  if (!o.record.empty()) recorder.Attach();

  engine::sdl::EventTranslator translator(o.touch);
  translator.SetSizes(winW, winH, drawW, drawH);
  const long long frames = o.seconds ? static_cast<long long>(std::llround(*o.seconds * 60.0)) : -1;
  long long done = 0;
  bool overlay = false;
  bool screenshotRequested = false;
  FrameTimes times;
  std::vector<double> timedemoFrames;
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  Clock::time_point previous = Clock::now();
  bool running = loaded;
  std::vector<engine::InputEvent> events;

  while (running) {
    const Clock::time_point frameStart = Clock::now();
    // ---- events ----
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      events.clear();
      if (host->HandleEvent(ev)) continue;  // a click meant for the host's overlay
      const auto action = translator.Translate(ev, events);
      for (engine::InputEvent& e : events) engine::InputSystem::Get().Push(std::move(e));
      if (action == engine::sdl::EventTranslator::WindowAction::Quit) running = false;
      if (action == engine::sdl::EventTranslator::WindowAction::Resized) {
        window->DrawableSize(drawW, drawH);
        window->WindowSize(winW, winH);
        translator.SetSizes(winW, winH, drawW, drawH);
        engine::SetScreenSize(std::max(1, drawW), std::max(1, drawH));
      }
    }
    if (!running) break;

    // ---- one frame of the game ----
    const Clock::time_point updateStart = Clock::now();
    float dt = kFixedFrame;
    if (!o.seconds) dt = static_cast<float>(std::clamp(ms(updateStart - previous) / 1000.0, 0.0, 0.25));
    previous = updateStart;
    if (frames != 0) {
      rt.Step(dt);
      ++done;
      if (report) report->Frame();
    }
    window->ApplyCursor(engine::Cursor::lockState(), engine::Cursor::visible(), translator, engine::InputSystem::Get());
    // The window follows the game's full-screen flag (the settings page sets it).
    if (engine::FullScreen() != window->fullScreen()) window->SetFullScreen(engine::FullScreen());
    // The app's own keys, read from the frame's input like the game's (a timeline can press them).
    if (engine::Input::GetKeyDown(engine::KeyCode::F3)) overlay = !overlay;
    if (engine::Input::GetKeyDown(engine::KeyCode::F12)) screenshotRequested = true;

    // ---- drawing ----
    const Clock::time_point worldStart = Clock::now();
    if (drawW > 0 && drawH > 0) world.Render(drawW, drawH);
    const Clock::time_point uiStart = Clock::now();
    engine::sdl::BeginImGuiFrame();
    painter.Paint(ImGui::GetBackgroundDrawList(), winW > 0 ? static_cast<float>(drawW) / static_cast<float>(winW) : 1.0f,
                  drawH);
    host->Frame(dt, static_cast<float>(winW), static_cast<float>(winH));
    if (overlay) DrawOverlay(times, world.stats(), o.touch, window->vsync());
    engine::sdl::EndImGuiFrame(painter);
    const Clock::time_point uiEnd = Clock::now();

    const bool last = frames >= 0 && done >= frames;
    if (screenshotRequested) {
      screenshotRequested = false;
      TakeScreenshot(engine::gl::NextScreenshotPath(engine::DataDirectory()), drawW, drawH);
    }
    if (last && !o.screenshot.empty()) {
      std::string why;
      if (engine::gl::WritePng(o.screenshot, drawW, drawH, engine::gl::ReadFrame(drawW, drawH), why)) {
        engine::log::Info("Screenshot: " + o.screenshot);
      } else {
        std::fprintf(stderr, "korvath play: --screenshot: cannot write %s: %s\n", o.screenshot.c_str(), why.c_str());
        rc = 1;
      }
    }
    window->Swap();
    times.Add(ms(Clock::now() - frameStart), ms(worldStart - updateStart), ms(uiStart - worldStart),
              ms(uiEnd - uiStart));
    if (!o.timedemo.empty()) timedemoFrames.push_back(ms(Clock::now() - frameStart));
    if (last || rt.quitRequested()) running = false;

    // An interactive run holds the game's target frame rate, else 60 without vsync; and never
    // more than 250 frames a second, for drivers whose vsync does not wait (virtual displays).
    if (!o.seconds) {
      int fps = rt.targetFrameRate() > 0 ? rt.targetFrameRate() : (window->vsync() ? 250 : 60);
      fps = std::min(fps, 250);
      const auto budget = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      const auto spent = Clock::now() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }

  if (loaded) {
    const auto mean = times.Mean();
    std::printf("summary: scene %s, frames %lld, game time %.3f s, mean frame %.2f ms (update %.2f, world %.2f, ui %.2f)%s\n",
                rt.activeSceneName().c_str(), done, rt.gameTime(), mean.frame, mean.update, mean.world, mean.ui,
                PlayerSummaryText().c_str());
    if (!o.timedemo.empty()) {
      const FrameSummary f = Summarise(timedemoFrames);
      std::printf("timedemo: %s, %dx%d, %s, shadows %s: frames %zu, mean %.2f ms, p50 %.2f ms, p95 %.2f ms, p99 %.2f ms\n",
                  o.timedemo.c_str(), drawW, drawH, o.gles ? "OpenGL ES 3.0" : "OpenGL 3.3", o.shadows ? "on" : "off",
                  f.frames, f.mean, f.p50, f.p95, f.p99);
    }
    std::fflush(stdout);
  }
  if (report && !report->Write(done)) rc = 1;
  if (!o.record.empty()) {
    engine::InputRecorder::Detach();
    try {
      recorder.Save(o.record);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvath play: --record: %s\n", e.what());
      rc = 1;
    }
  }
  try {
    engine::Prefs().Save();
  } catch (const std::exception& e) {
    engine::log::Error(std::string("PreferenceStore: ") + e.what());
  }
  // The scene goes before the sound card and the GL context it uses.
  engine::audio::SetBackendFactory(nullptr);
  engine::Runtime::Reset();
  audio.reset();
  engine::sdl::StopImGui();
  return rc;
}

const CommandRegistrar kPlay{"play", kUsage, RunPlay};

}  // namespace
}  // namespace korvath_app
