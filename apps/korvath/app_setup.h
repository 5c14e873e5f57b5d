#pragma once
// Start-up shared by the subcommands: data directory, preference store, culture, random seed, log sinks.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvath_app {

struct CommonOptions {
  std::optional<std::string> dataDir;
  std::optional<std::string> culture;
  std::optional<std::string> logFile;
  std::optional<unsigned long long> seed;
};

/// Takes the common flags (--data-dir DIR, --culture NAME, --log FILE, --seed N) out of `args`.
/// Returns false and prints an error for a malformed one.
bool ParseCommonOptions(std::vector<std::string>& args, CommonOptions& out);

/// Applies them: stderr log (plus the file), the data directory, the preference store, the culture.
bool ApplyCommonOptions(const CommonOptions& options);

/// A file named on the command line (an input timeline, a host script): as given, else relative to
/// the content directory (data/).
std::filesystem::path TimelinePath(const std::string& given);

/// Reads the value after a flag; prints an error and returns false when it is missing.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& out);

}  // namespace korvath_app
