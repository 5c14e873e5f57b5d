#pragma once
// Where things live: the player's data directory (save file, preferences, screenshots) and the
// game's content directory (the data/ folder with scenes, templates, animation controllers, sounds).
#include <cstdint>
#include <filesystem>
#include <optional>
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

/// Writes `bytes` to `file` atomically: a temporary file "<file>.tmp-<process id>" in the same
/// folder, flushed to disk, then renamed over the old one. A `file` that exists and is not a
/// regular file (a directory, a device, a pipe, or a link to one) is never replaced. On failure
/// the old file is untouched and the error is thrown as std::runtime_error naming the file and
/// the reason.
void WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);
/// How many files WriteFileAtomically wrote and MoveFileAside moved in this process: the web
/// build stores the data directory in the browser's storage again after every change.
std::uint64_t FileChangeCount();
/// Removes the temporary files that WriteFileAtomically left beside `file` in processes that no
/// longer run (killed mid-save). Returns how many it removed.
int RemoveStaleTemporaryFiles(const std::filesystem::path& file);

/// The most ReadFile reads unless told otherwise (bytes): far above any content file.
inline constexpr std::uintmax_t kMaxReadBytes = 64u << 20;
/// Reads a whole regular file of at most `maxBytes` bytes, checked before and while reading.
/// Throws std::runtime_error naming the file when it cannot be read, is not a regular file (a
/// pipe, a device, a directory) or is longer.
std::string ReadFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxReadBytes);

/// Renames `file` to the first "<file>.corrupt-<n>" (n from 1) that does not exist, never
/// replacing one; the check and the rename are one step where the file system allows it. Used
/// for a save or preference file that cannot be read or decoded, so that the next save does not
/// destroy what it held. Returns the new name, or nothing with `error` set to the errno.
std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file, int& error);

}  // namespace engine
