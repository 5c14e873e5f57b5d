/*
 * Reads the start-up flags shared by the subcommands and puts them into effect. ParseCommonOptions
 * runs first: it fills a CommonOptions and leaves in the argument list just what it did not
 * recognise. ApplyCommonOptions then sets up process-wide engine state from it, stopping at the
 * first failure with earlier steps still in force.
 */
#include "apps/korvath/app_setup.h"

#include <cstdio>
#include <memory>

#include "engine/platform/culture.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"

namespace korvath_app {

bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& out) {
  if (i + 1 >= args.size()) {
    std::fprintf(stderr, "korvath: %s needs a value\n", args[i].c_str());
    return false;
  }
  // Leaves i on the value, so the caller's loop steps past it: for "--seed 7" at index 0, i
  // becomes 1 and the loop goes on at 2.
  out = args[++i];
  return true;
}

bool ParseCommonOptions(std::vector<std::string>& args, CommonOptions& out) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Still refers to the flag after TakeValue advances i, which the comparisons below rely on.
    const std::string& a = args[i];
    std::string value;
    if (a == "--data-dir" || a == "--culture" || a == "--log" || a == "--seed") {
      if (!TakeValue(args, i, value)) return false;
      if (a == "--data-dir") out.dataDir = value;
      if (a == "--culture") out.culture = value;
      if (a == "--log") out.logFile = value;
      if (a == "--seed") {
        // Digits only: stoull would take "-1" (as the largest seed) and leading spaces.
        try {
          if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
            throw std::invalid_argument(value);
          // A number too large for the type makes stoull throw out_of_range, which ends in the
          // same message.
          out.seed = std::stoull(value);
        } catch (const std::exception&) {
          std::fprintf(stderr, "korvath: --seed needs a whole number 0 or more, not '%.60s'\n", value.c_str());
          return false;
        }
      }
    } else {
      rest.push_back(a);
    }
  }
  // Reached on success alone: after an error args is unchanged, though out may already hold
  // earlier flags.
  args = std::move(rest);
  return true;
}

bool ApplyCommonOptions(const CommonOptions& options) {
  engine::log::ClearSinks();
  engine::log::AddSink(std::make_unique<engine::log::StderrSink>());
  if (options.logFile) {
    auto sink = std::make_unique<engine::log::FileSink>(*options.logFile);
    if (!sink->ok()) {
      std::fprintf(stderr, "korvath: cannot open the log file '%s'\n", options.logFile->c_str());
      return false;
    }
    engine::log::AddSink(std::move(sink));
  }
  if (options.dataDir) engine::SetDataDirectory(*options.dataDir);
  if (options.culture) {
    if (!engine::SetCurrentCulture(*options.culture)) {
      std::fprintf(stderr, "korvath: unknown culture '%s' (try en-US or de-DE)\n", options.culture->c_str());
      return false;
    }
  } else {
    engine::ChooseCultureFromEnvironment();
  }
  // Without --seed each run starts from seed 1, so the default is repeatable.
  engine::random::Seed(options.seed.value_or(1));
  // Must follow SetDataDirectory, since the path is built from the data directory in force now.
  engine::SetPrefs(engine::PreferenceStore(engine::DataDirectory() / "prefs.json"));
  return true;
}

std::filesystem::path TimelinePath(const std::string& given) {
  std::filesystem::path p(given);
  std::error_code ec;
  // With ec, a failed lookup counts as absent instead of throwing. If neither place has the file,
  // the path comes back as given.
  if (p.is_relative() && !std::filesystem::exists(p, ec) && std::filesystem::exists(engine::ContentPath(given), ec)) {
    return engine::ContentPath(given);
  }
  return p;
}

}  // namespace korvath_app
