#pragma once
// Where things live: the player's data directory (save file, preferences, screenshots) and the
// game's content directory (the data/ folder with scenes, templates, animation controllers, sounds).
#include <filesystem>
#include <string>

namespace engine {

/// The data directory: set by --data-dir, else $XDG_DATA_HOME/korvath, else ~/.local/share/korvath.
/// Created on first use.
const std::filesystem::path& DataDirectory();
/// An empty `dir` goes back to the default, read from the environment again on the next use.
void SetDataDirectory(const std::filesystem::path& dir);

/// The content directory (data/): $KORVATH_CONTENT, else the source tree's data/ the binary was built from.
const std::filesystem::path& ContentDirectory();
/// An empty `dir` goes back to the default, read from the environment again on the next use.
void SetContentDirectory(const std::filesystem::path& dir);
/// ContentDirectory() / relative.
std::filesystem::path ContentPath(const std::string& relative);

/// Writes `bytes` to `file` atomically: a temporary file in the same folder, flushed to disk,
/// then renamed over the old one. On failure the old file is untouched and the error is thrown
/// as std::runtime_error naming the file and the reason.
void WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);
/// Reads a whole file; throws std::runtime_error naming the file when it cannot.
std::string ReadFile(const std::filesystem::path& file);

}  // namespace engine
