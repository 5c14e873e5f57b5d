// korvath sim: runs a scene headless at a fixed frame time, prints the log, then a summary line.
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/korvath/app_setup.h"
#include "apps/korvath/autoplay.h"
#include "apps/korvath/commands.h"
#include "apps/korvath/hosts.h"
#include "apps/korvath/maze_run.h"
#include "apps/korvath/run_report.h"
#include "engine/core/runtime.h"
#include "engine/input/input_recorder.h"
#include "engine/playback/input_timeline.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "game/input/debug_keys.h"
#include "game/menu/game_settings.h"

namespace korvath_app {
namespace {

// The text starts with the command name, so the messages below put "korvath " in front of it.
constexpr const char* kUsage =
    "sim --scene NAME [--input FILE | --autoplay] [--seconds S] [--seed N] [--log FILE] [--data-dir DIR] [--culture NAME] "
    "[--report FILE] [--host FILE] [--record FILE] [--cheats]";

/// The longest run (seconds): its frame count fits the counter with room to spare.
constexpr double kMaxSeconds = 1e9;

/// A whole decimal number of seconds, 0..kMaxSeconds, and nothing after it ("1x" is refused).
bool ParseSeconds(const std::string& text, double& out) {
  // strtod skips leading white space, so " 5" has to be refused here. The cast is needed because
  // isspace is undefined for negative char values.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Parsing must stop exactly at the end of the text: "1x" stops after one character of two. The
  // range test is written negated so that "nan", which fails every comparison, is refused along
  // with "inf". `out` keeps its old value on failure.
  if (end != text.c_str() + text.size() || !(v >= 0 && v <= kMaxSeconds)) return false;
  out = v;
  return true;
}

// Exit codes: 2 for refused arguments, settings or input files, 1 when the scene does not load or
// the recording or report cannot be written, 0 otherwise.
int RunSim(const std::vector<std::string>& input) {
  std::vector<std::string> args = input;
  CommonOptions common;
  // Works on the copy in `args`. The loop below has no branch for shared options such as --seed,
  // and refuses whatever it does not know.
  if (!ParseCommonOptions(args, common)) return 2;
  std::string scene;
  std::string inputFile;
  bool autoplay = false;
  bool cheats = false;
  std::string reportFile;
  std::string hostFile;
  std::string recordFile;
  double seconds = 10;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i] == "--help" || args[i] == "-h") {
      std::printf("korvath %s\n", kUsage);
      return 0;
    } else if (args[i] == "--scene") {
      if (!TakeValue(args, i, scene)) return 2;
    } else if (args[i] == "--input") {
      if (!TakeValue(args, i, inputFile)) return 2;
    } else if (args[i] == "--autoplay") {
      autoplay = true;
    } else if (args[i] == "--cheats") {
      cheats = true;
    } else if (args[i] == "--host") {
      if (!TakeValue(args, i, hostFile)) return 2;
    } else if (args[i] == "--record") {
      if (!TakeValue(args, i, recordFile)) return 2;
    } else if (args[i] == "--report") {
      if (!TakeValue(args, i, reportFile)) return 2;
    } else if (args[i] == "--seconds") {
      if (!TakeValue(args, i, value)) return 2;
      if (!ParseSeconds(value, seconds)) {
        std::fprintf(stderr, "korvath sim: --seconds needs a number of seconds from 0 to %.0f, not '%.60s'\n",
                     kMaxSeconds, value.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "korvath sim: unknown option '%s'\nUsage: korvath %s\n", args[i].c_str(), kUsage);
      return 2;
    }
  }
  if (scene.empty()) {
    std::fprintf(stderr, "korvath sim: --scene NAME is required\nUsage: korvath %s\n", kUsage);
    return 2;
  }
  if (autoplay && !inputFile.empty()) {
    std::fprintf(stderr, "korvath sim: --input and --autoplay both drive the player; give one of them\n");
    return 2;
  }
  // Applied once the whole command line has passed its checks, so a mistyped option ends the
  // command before these settings take effect.
  if (!ApplyCommonOptions(common)) return 2;

  // The host script and the timeline are read before the run: an unreadable file is a usage
  // error, bad lines are not.
  engine::HostScript hostScript;
  if (!hostFile.empty()) {
    try {
      hostScript = engine::LoadHostScript(TimelinePath(hostFile));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvath sim: --host: %s\n", e.what());
      return 2;
    }
  }
  std::optional<engine::InputTimeline> timeline;
  if (!inputFile.empty()) {
    try {
      timeline = engine::LoadInputTimeline(TimelinePath(inputFile));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvath sim: --input: %s\n", e.what());
      return 2;
    }
  }

  // Set on every run, not just with --cheats, so the flag alone decides.
  Korvath::DebugKeys::SetEnabled(cheats);
  engine::Runtime::Reset();
  auto& rt = engine::Runtime::Get();
  Korvath::GameSettings::ApplyVolumes();
  // Created before the scene loads, so that a failed load still writes a report, with 0 frames.
  std::optional<RunReport> report;
  if (!reportFile.empty()) report.emplace(reportFile);
  // A recording host: the game's host calls are logged; rewarded videos are answered by the host
  // script (every one watched, 1 s after the call, without --host); the timeline's "host" lines
  // send further messages.
  engine::HostActivity::Install(MakeScriptedHost(std::move(hostScript)));
  if (!rt.LoadScene(scene)) {
    if (report) report->Write(0);
    return 1;
  }
  if (!ApplyMazeSeed(common.seed)) return 2;
  // The backend takes over the timeline's contents; `timeline` must not be read after this.
  if (timeline) engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(std::move(*timeline)));
  const AutoplayBot* bot = autoplay ? &InstallAutoplay() : nullptr;
  engine::InputRecorder recorder;
  // Attached before the first step, so the recording covers the run from its first frame.
  if (!recordFile.empty()) recorder.Attach();

  constexpr float kFrame = 1.0f / 60.0f;
  // Rounded to the nearest frame: 2.5 s gives 150 frames, 0.01 s gives 1 (from 0.6), and 0 s steps
  // none. The longest run is 6e10 frames, too many for a 32-bit counter.
  const auto frames = static_cast<long long>(std::llround(seconds * 60.0));
  auto start = std::chrono::steady_clock::now();
  long long done = 0;
  // Quit is tested before each step, so the frame that asks for it is still counted and reported,
  // and `done` is the number of frames really stepped.
  for (; done < frames && !rt.quitRequested(); ++done) {
    rt.Step(kFrame);
    if (report) report->Frame();
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  try {
    engine::Prefs().Save();
  } catch (const std::exception& e) {
    // Unsaved preferences are only logged; the exit code does not change.
    engine::log::Error(std::string("PreferenceStore: ") + e.what());
  }
  if (!recordFile.empty()) {
    // Recording stops before the file is written.
    engine::InputRecorder::Detach();
    try {
      recorder.Save(recordFile);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvath sim: --record: %s\n", e.what());
      return 1;
    }
  }
  std::printf("summary: scene %s, frames %lld, game time %.3f s, wall time %.3f s%s%s\n", rt.activeSceneName().c_str(),
              done, rt.gameTime(), wall, bot ? bot->SummaryText().c_str() : "", PlayerSummaryText().c_str());
  std::fflush(stdout);
  // Written after the summary is flushed, so a report that fails still leaves the summary line on
  // stdout.
  if (report && !report->Write(done)) return 1;
  return 0;
}

const CommandRegistrar kSim{"sim", kUsage, RunSim};

}  // namespace
}  // namespace korvath_app
