// korvath in the browser: the game of `korvath play` built for WebAssembly. The page
// (web/index.html, web/korvath-page.js) loads the data package and the browser's storage, then
// this module opens the canvas with an OpenGL ES 3.0 (WebGL 2) context, draws the world and the
// UI as the window app does and runs one frame of the game per animation frame of the browser
// (emscripten_set_main_loop): nothing here blocks or sleeps.
//
// Arguments come from the page's address (?scene=Play&controls=desktop&timedemo=FILE):
//   --scene NAME      start in that scene instead of the menu
//   --desktop         keyboard-and-mouse controls; by default the touch controls (a mouse button
//                     acts as a finger on them)
//   --timedemo FILE   play the timeline FILE of data/ at fixed 1/60 s steps and print the frame
//                     figures, as `korvath play --timedemo` does
//   --cheats          the debug keys
// Each scene's first frame is logged as "Web: scene NAME shown, cash N" (the saved cash).
// Once a second in a scene with a player the log (the browser's console) gets one line
// "Web: frame N, scene S, player at (x, y, z), magazine M, reserve R, mean frame F ms, mean
// interval I ms over K frames", for the page's own test and for measuring.
#include <emscripten.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/korvath/app_setup.h"
#include "apps/korvath/run_report.h"
#include "apps/web/web_host.h"
#include "apps/window/frame_stats.h"
#include "engine/audio/audio_device.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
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
#include "engine/platform/web/web_page.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/ui_painter.h"
#include "game/input/debug_keys.h"
#include "game/input/input_controller_selector.h"
#include "game/menu/save_load.h"

namespace korvath_app {
namespace {

constexpr const char* kFontFile = "/data/fonts/wqy-microhei.ttc";
constexpr float kFixedFrame = 1.0f / 60.0f;

struct WebOptions {
  std::string scene;  // empty: the menu
  bool touch = true;
  bool cheats = false;
  std::string timedemo;
};

/// Frame figures of the running scene, logged once a second.
struct SceneFrames {
  std::string scene;
  long long frames = 0;
  double workMs = 0, intervalMs = 0;
  long long sinceLine = 0;
  double lineAt = 0;
};

struct WebGame {
  WebOptions options;
  std::unique_ptr<engine::sdl::Window> window;
  std::unique_ptr<engine::gl::WorldRenderer> world;
  std::unique_ptr<engine::gl::UiPainter> painter;
  std::unique_ptr<engine::sdl::AudioDevice> audio;
  std::unique_ptr<engine::sdl::EventTranslator> translator;
  WebHost* host = nullptr;
  int drawW = 0, drawH = 0, winW = 0, winH = 0;
  double previous = 0;  // start of the previous frame, ms
  bool running = false;
  std::string shownScene;
  SceneFrames frames;
  long long timedemoSteps = -1;  // fixed steps left; -1: real time
  std::vector<double> timedemoFrames;
  double timedemoUpdateMs = 0, timedemoWorldMs = 0, timedemoUiMs = 0;  // sums over the timedemo's frames
};

std::unique_ptr<WebGame> g_game;

void LogSceneLine(const WebGame& game, double now) {
  const SceneFrames& f = game.frames;
  const std::optional<PlayerFacts> player = ReadPlayer();
  if (!player || f.frames == 0) return;
  char text[320];
  std::snprintf(text, sizeof text,
                "Web: frame %lld, scene %s, player at (%.2f, %.2f, %.2f), magazine %d, reserve %d, mean frame %.2f ms, "
                "mean interval %.2f ms over %lld frames",
                f.frames, f.scene.c_str(), player->position.x, player->position.y, player->position.z,
                player->magazine.value_or(-1), player->reserve.value_or(-1), f.workMs / static_cast<double>(f.frames),
                f.intervalMs / static_cast<double>(f.frames), f.frames);
  engine::log::Info(text);
  (void)now;
}

void LoadFirstScene(WebGame& game) {
  engine::Runtime::Reset();
  engine::Runtime& rt = engine::Runtime::Get();
  bool loaded = false;
  if (game.options.scene.empty()) {
    loaded = !rt.sceneList().empty() && rt.LoadScene(0);
  } else {
    loaded = rt.LoadScene(game.options.scene);
  }
  if (!loaded) {
    engine::web::ShowFatal("The game's first scene could not be loaded; the browser's console says why.");
    return;
  }
  game.running = true;
  game.shownScene.clear();
  game.frames = {};
  game.previous = emscripten_get_now();
}

/// The phone saves the preference store when the app pauses; a page can be closed at any moment,
/// so the store is written at the end of every frame in which it changed (a failure is logged
/// once until a save succeeds again, and the changes stay pending).
void SavePreferencesIfChanged() {
  static bool failing = false;
  try {
    engine::Prefs().Save();
    failing = false;
  } catch (const std::exception& e) {
    if (!failing) engine::log::Error(std::string("PreferenceStore: ") + e.what());
    failing = true;
  }
}

/// Saves the preference store and asks the page to store the data directory.
void SaveAndPersist() {
  SavePreferencesIfChanged();
  engine::web::PersistNow();
}

/// The host's QuitGame, or the end of a timedemo: the scene goes, the page shows its start screen.
void EndGame(WebGame& game) {
  game.running = false;
  SaveAndPersist();
  engine::Runtime::Reset();
  engine::web::ShowStartScreen();
}

void FinishTimedemo(WebGame& game) {
  const FrameSummary f = Summarise(game.timedemoFrames);
  const double n = static_cast<double>(std::max<std::size_t>(1, f.frames));
  std::printf("timedemo: %s, %dx%d, WebGL 2 (OpenGL ES 3.0): frames %zu, mean %.2f ms, p50 %.2f ms, p95 %.2f ms, p99 %.2f ms "
              "(update %.2f, world %.2f, ui %.2f)\n",
              game.options.timedemo.c_str(), game.drawW, game.drawH, f.frames, f.mean, f.p50, f.p95, f.p99,
              game.timedemoUpdateMs / n, game.timedemoWorldMs / n, game.timedemoUiMs / n);
  std::fflush(stdout);
}

void Frame() {
  if (!g_game || !g_game->running) return;
  WebGame& game = *g_game;
  engine::Runtime& rt = engine::Runtime::Get();
  const double frameStart = emscripten_get_now();

  SDL_Event ev;
  std::vector<engine::InputEvent> events;
  while (SDL_PollEvent(&ev)) {
    events.clear();
    const auto action = game.translator->Translate(ev, events);
    for (engine::InputEvent& e : events) engine::InputSystem::Get().Push(std::move(e));
    if (action == engine::sdl::EventTranslator::WindowAction::Resized) {
      game.window->DrawableSize(game.drawW, game.drawH);
      game.window->WindowSize(game.winW, game.winH);
      game.translator->SetSizes(game.winW, game.winH, game.drawW, game.drawH);
      engine::SetScreenSize(std::max(1, game.drawW), std::max(1, game.drawH));
    }
  }

  float dt = kFixedFrame;
  const double interval = frameStart - game.previous;
  if (game.timedemoSteps < 0) dt = static_cast<float>(std::clamp(interval / 1000.0, 0.0, 0.25));
  game.previous = frameStart;
  const double updateStart = emscripten_get_now();
  rt.Step(dt);
  if (game.timedemoSteps > 0) --game.timedemoSteps;
  game.window->ApplyCursor(engine::Cursor::lockState(), engine::Cursor::visible(), *game.translator,
                           engine::InputSystem::Get());

  const double worldStart = emscripten_get_now();
  if (game.drawW > 0 && game.drawH > 0) game.world->Render(game.drawW, game.drawH);
  const double uiStart = emscripten_get_now();
  engine::sdl::BeginImGuiFrame();
  game.painter->Paint(ImGui::GetBackgroundDrawList(),
                      game.winW > 0 ? static_cast<float>(game.drawW) / static_cast<float>(game.winW) : 1.0f, game.drawH);
  engine::sdl::EndImGuiFrame(*game.painter);

  const double frameEnd = emscripten_get_now();
  const std::string& scene = rt.activeSceneName();
  if (scene != game.shownScene) {
    game.shownScene = scene;
    game.frames = {scene, 0, 0, 0, 0, frameEnd};
    engine::log::Info("Web: scene " + scene + " shown, cash " + std::to_string(Korvath::SaveLoad::PlayerCash()));
    engine::web::SceneShown(scene);
  } else {
    SceneFrames& f = game.frames;
    ++f.frames;
    f.workMs += frameEnd - frameStart;
    f.intervalMs += interval;
    if (frameEnd - f.lineAt >= 1000.0) {
      f.lineAt = frameEnd;
      LogSceneLine(game, frameEnd);
    }
  }
  if (game.timedemoSteps >= 0) {
    game.timedemoFrames.push_back(interval);
    game.timedemoUpdateMs += worldStart - updateStart;
    game.timedemoWorldMs += uiStart - worldStart;
    game.timedemoUiMs += frameEnd - uiStart;
  }

  SavePreferencesIfChanged();
  engine::web::PersistIfChanged();
  if (game.timedemoSteps == 0) {
    FinishTimedemo(game);
    EndGame(game);
  } else if (rt.quitRequested()) {
    EndGame(game);
  }
}

std::string AddressValue(const std::vector<std::string>& args, std::size_t& i) {
  return i + 1 < args.size() ? args[++i] : std::string();
}

WebOptions ParseArguments(const std::vector<std::string>& args) {
  WebOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--scene") {
      o.scene = AddressValue(args, i);
    } else if (a == "--desktop") {
      o.touch = false;
    } else if (a == "--cheats") {
      o.cheats = true;
    } else if (a == "--timedemo") {
      o.timedemo = AddressValue(args, i);
    } else {
      engine::log::Error("Web: unknown argument '" + a + "'; it is ignored.");
    }
  }
  return o;
}

bool Start(WebGame& game) {
  engine::sdl::Window::Options wo;
  wo.gles = true;
  wo.vsync = true;
  std::string error;
  game.window = engine::sdl::Window::Open(wo, error);
  if (!game.window) {
    engine::web::ShowFatal("This browser cannot draw the game: it has no WebGL 2 (" + error + ").");
    return false;
  }
  game.world = std::make_unique<engine::gl::WorldRenderer>();
  if (!game.world->Init(engine::gl::GlProfile::Es30, error)) {
    engine::web::ShowFatal("This browser cannot draw the game: " + error);
    return false;
  }
  engine::log::Info(std::string("Window: ") + SDL_GetCurrentVideoDriver() + ", " +
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  engine::sdl::StartImGui(*game.window, true);
  game.painter = std::make_unique<engine::gl::UiPainter>(game.world->textures(), kFontFile,
                                                         engine::gl::CollectCodepoints(engine::ContentDirectory()));
  game.painter->BuildFonts();

  engine::web::LinkSdlAudioHelpers();
  game.audio = engine::sdl::AudioDevice::Open(error);
  if (game.audio) {
    engine::sdl::AudioDevice* device = game.audio.get();
    engine::audio::SetBackendFactory([device] { return device->MakeBackend(); });
    engine::log::Info("Audio: " + game.audio->Describe() + " (it sounds from the first touch or key on)");
  } else {
    engine::log::Info("Audio: no audio device (" + error + "); the game runs without sound.");
  }

  Korvath::InputControllerSelector::SetTouchControls(game.options.touch);
  Korvath::DebugKeys::SetEnabled(game.options.cheats || !game.options.timedemo.empty());
  auto host = std::make_unique<WebHost>();
  game.host = host.get();
  engine::HostActivity::Install(std::move(host));

  game.window->DrawableSize(game.drawW, game.drawH);
  game.window->WindowSize(game.winW, game.winH);
  engine::SetScreenSize(std::max(1, game.drawW), std::max(1, game.drawH));
  game.translator = std::make_unique<engine::sdl::EventTranslator>(game.options.touch);
  game.translator->SetSizes(game.winW, game.winH, game.drawW, game.drawH);

  LoadFirstScene(game);
  if (!game.running) return false;
  if (!game.options.timedemo.empty()) {
    try {
      engine::InputTimeline timeline = engine::LoadInputTimeline(engine::ContentPath(game.options.timedemo));
      const double seconds = timeline.events.empty() ? 0.0 : timeline.events.back().time;
      game.timedemoSteps = std::max(1LL, static_cast<long long>(std::llround(seconds * 60.0)));
      engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(std::move(timeline)));
    } catch (const std::exception& e) {
      engine::log::Error(std::string("Web: --timedemo: ") + e.what());
    }
  }
  return true;
}

}  // namespace
}  // namespace korvath_app

extern "C" {

/// The page's video overlay closed. Returns the reward message sent ("" for none); the text
/// stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* korvath_web_video_finished(int watched) {
  static std::string reward;
  reward.clear();
  if (korvath_app::g_game && korvath_app::g_game->host) reward = korvath_app::g_game->host->VideoFinished(watched != 0);
  return reward.c_str();
}

EMSCRIPTEN_KEEPALIVE void korvath_web_ad_closed() {
  if (korvath_app::g_game && korvath_app::g_game->host) korvath_app::g_game->host->AdClosed();
}

/// Play on the page's start screen: the game starts again from its first scene.
EMSCRIPTEN_KEEPALIVE void korvath_web_restart() {
  if (!korvath_app::g_game || korvath_app::g_game->running) return;
  korvath_app::LoadFirstScene(*korvath_app::g_game);
}

/// The page is hidden or closing: saves the preference store and stores the data directory.
EMSCRIPTEN_KEEPALIVE void korvath_web_page_hidden() { korvath_app::SaveAndPersist(); }

/// The WebGL context was lost: the game stops drawing and keeps what is saved.
EMSCRIPTEN_KEEPALIVE void korvath_web_context_lost() {
  if (!korvath_app::g_game) return;
  korvath_app::g_game->running = false;
  engine::log::Error("Web: the WebGL context was lost; the game stops.");
  korvath_app::SaveAndPersist();
}

}  // extern "C"

int main(int argc, char** argv) {
  using namespace korvath_app;
  std::vector<std::string> args(argv + 1, argv + argc);
  CommonOptions common;
  common.dataDir = engine::web::kStorageDirectory;
  if (!ParseCommonOptions(args, common) || !ApplyCommonOptions(common)) return 1;
  engine::SetContentDirectory(engine::web::kContentDirectory);
  g_game = std::make_unique<WebGame>();
  g_game->options = ParseArguments(args);
  if (!Start(*g_game)) return 1;
  emscripten_set_main_loop(Frame, 0, false);
  // A timedemo measures what a frame costs, as the desktop's runs without vsync: its frames follow
  // one another as fast as the page can run them instead of waiting for the browser's next
  // animation frame (the browser still shows the canvas at its own pace).
  if (!g_game->options.timedemo.empty()) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  return 0;
}
