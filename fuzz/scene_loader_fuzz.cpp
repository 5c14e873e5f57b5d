// libFuzzer target for the scene and template loader. The input is the text of a scene file; it
// is loaded as the game loads one (scene templates, the template library of data/templates, the
// navigation bake, every system's settings section), then a few frames run. Any input must load
// or be refused with an error line; a crash, a hang, a sanitizer report or an exception that
// escapes is a find, and so is a refused load that logged nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"

namespace {

/// Counts error lines and keeps nothing, so that a long run does not grow.
class CountingSink : public engine::log::Sink {
 public:
  void Write(engine::log::Level level, std::string_view) override { errors += level == engine::log::Level::Error; }
  std::size_t errors = 0;
};

CountingSink* Setup() {
  // Saves and preferences that scene components write go to a folder of this process.
  const auto dir = std::filesystem::temp_directory_path() / ("korvath-scene-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  engine::SetDataDirectory(dir);
  engine::log::ClearSinks();
  return static_cast<CountingSink*>(engine::log::AddSink(std::make_unique<CountingSink>()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static CountingSink* const sink = Setup();
  engine::Runtime::Reset();
  engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
  auto& rt = engine::Runtime::Get();
  sink->errors = 0;
  const bool loaded = rt.LoadSceneFromText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
  if (!loaded && sink->errors == 0) std::abort();  // refused without a word
  for (int i = 0; i < 3; ++i) rt.Step(1.0f / 60.0f);
  return 0;
}
