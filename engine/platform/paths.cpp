/*
 * Decides where the game keeps its data and finds its content, and reads, replaces and sets aside
 * single files. Each directory is worked out on first use and kept until its setter clears
 * `ready`; a directory that was set wins over the environment, which wins over the default. Writes
 * go to a temporary file beside the target and are then renamed over it. Replacing a file and
 * moving one aside both raise the counter behind FileChangeCount.
 */
#include "engine/platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "engine/platform/log.h"

namespace engine {
namespace {

struct DataDirectoryState {
  std::optional<std::filesystem::path> chosen;  // set by SetDataDirectory
  std::filesystem::path resolved;
  bool ready = false;  // resolved and creation attempted
};

DataDirectoryState& DataState() {
  static DataDirectoryState state;
  return state;
}

struct ContentDirectoryState {
  std::optional<std::filesystem::path> chosen;  // set by SetContentDirectory
  std::filesystem::path resolved;
  bool ready = false;
};

ContentDirectoryState& ContentState() {
  static ContentDirectoryState state;
  return state;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path HomeDirectory() {
  if (std::string home = EnvironmentValue("HOME"); !home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return ".";
}

std::filesystem::path DefaultDataDirectory() {
  // XDG requires an absolute path; a relative one is ignored like an unset one.
  const std::filesystem::path xdg = EnvironmentValue("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.is_absolute()) return xdg / "korvath";
  return HomeDirectory() / ".local" / "share" / "korvath";
}

std::filesystem::path DefaultContentDirectory() {
  if (std::string env = EnvironmentValue("KORVATH_CONTENT"); !env.empty()) return env;
#ifdef KORVATH_SOURCE_DIR
  return std::filesystem::path(KORVATH_SOURCE_DIR) / "data";
#else
  return "./data";
#endif
}

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

[[noreturn]] void ThrowWriteError(const std::filesystem::path& file, const std::string& step, int error) {
  throw std::runtime_error("cannot write " + Quoted(file) + ": " + step + ": " + std::strerror(error));
}

// Flushes the directory entry of a rename to disk. Best effort: some file systems refuse it and
// the data of the file itself is already safe.
void SyncDirectory(const std::filesystem::path& dir) {
  // A bare file name has an empty parent path, which stands for the current directory.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

const std::filesystem::path& DataDirectory() {
  DataDirectoryState& s = DataState();
  if (!s.ready) {
    s.resolved = s.chosen ? *s.chosen : DefaultDataDirectory();
    // Set before the directory is created, so a failure is logged once and not at every call; the
    // path is returned all the same.
    s.ready = true;
    std::error_code ec;
    std::filesystem::create_directories(s.resolved, ec);
    if (ec || !std::filesystem::is_directory(s.resolved)) {
      log::Error("DataDirectory: cannot create " + Quoted(s.resolved) + ": " +
                 (ec ? ec.message() : std::string("a file of that name is in the way")));
    }
  }
  return s.resolved;
}

// An empty path withdraws the choice. The new directory is created at the next DataDirectory call,
// not here.
void SetDataDirectory(const std::filesystem::path& dir) {
  DataDirectoryState& s = DataState();
  s.chosen = dir.empty() ? std::nullopt : std::optional(dir);
  s.ready = false;
}

// Unlike the data directory, this one is neither created nor checked.
const std::filesystem::path& ContentDirectory() {
  ContentDirectoryState& s = ContentState();
  if (!s.ready) {
    s.resolved = s.chosen ? *s.chosen : DefaultContentDirectory();
    s.ready = true;
  }
  return s.resolved;
}

void SetContentDirectory(const std::filesystem::path& dir) {
  ContentDirectoryState& s = ContentState();
  s.chosen = dir.empty() ? std::nullopt : std::optional(dir);
  s.ready = false;
}

// An absolute `relative` replaces the content directory altogether, as path's operator/ does.
std::filesystem::path ContentPath(const std::string& relative) { return ContentDirectory() / relative; }

namespace {
std::atomic<std::uint64_t> g_fileChanges{0};
}  // namespace

// Readers find either the old bytes or the new ones, as the target changes only by the rename. The
// data is synced before that; otherwise a crash could leave the new name on an incomplete file. A
// failed step removes the temporary file and throws std::runtime_error.
void WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
  const std::filesystem::path dir = file.parent_path();
  std::filesystem::path temp = file;
  // For save.dat in process 4242 this is save.dat.tmp-4242. RemoveStaleTemporaryFiles takes such
  // names apart, so both must agree.
  temp += ".tmp-" + std::to_string(::getpid());

  // The rename would replace a device, a pipe or a link to one with a plain file.
  struct stat target {};
  if (::stat(file.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    throw std::runtime_error("cannot write " + Quoted(file) + ": it is not a regular file; it is left as it is");
  }

  // "wx": create only; a stale file of ours under the temporary name is removed first, but
  // anything else in the way (a directory) makes the write fail instead of being clobbered.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(temp, ignored))) std::filesystem::remove(temp, ignored);
  std::FILE* out = std::fopen(temp.c_str(), "wbx");
  if (!out) ThrowWriteError(file, "cannot create the temporary file " + Quoted(temp), errno);

  int error = 0;
  const char* step = nullptr;
  // The chain stops at the first failure and keeps its errno, since the later clean-up may change
  // it.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    error = errno, step = "cannot write the temporary file";
  } else if (std::fflush(out) != 0) {
    error = errno, step = "cannot write the temporary file";
  } else if (::fsync(::fileno(out)) != 0) {
    error = errno, step = "cannot flush the temporary file to disk";
  }
  // Closed on every path, but its error counts only when no earlier step failed.
  if (std::fclose(out) != 0 && !step) error = errno, step = "cannot close the temporary file";
  if (!step && std::rename(temp.c_str(), file.c_str()) != 0) {
    error = errno, step = "cannot replace the file";
  }
  if (step) {
    std::filesystem::remove(temp, ignored);
    ThrowWriteError(file, step, error);
  }
  SyncDirectory(dir);
  ++g_fileChanges;
}

std::uint64_t FileChangeCount() { return g_fileChanges; }

int RemoveStaleTemporaryFiles(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    // Nine digits at most keep the value within 32 bits, so stol cannot overflow and the pid is
    // exact.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Id 0 is refused below because kill would then address this process's own group. Only ESRCH
    // shows that the writer is gone; EPERM, for one, means it runs under another user.
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    // A process of that id that still runs may be writing it (or is another program): kept.
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code removeError;
    if (std::filesystem::is_regular_file(entry.symlink_status(removeError)) && std::filesystem::remove(entry.path(), removeError)) {
      ++removed;
    }
  }
  return removed;
}

// The checks use the open descriptor, not the path, so the file checked is the one read. A file of
// exactly `maxBytes` is still allowed.
std::string ReadFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  const auto fail = [&](const std::string& why) -> std::runtime_error {
    return std::runtime_error("cannot read " + Quoted(file) + ": " + why);
  };
  // Non-blocking, so that opening a pipe with no writer returns at once; fstat then refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // close may change errno, so it is saved first.
    const int error = errno;
    ::close(fd);
    throw fail(std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw fail(S_ISDIR(st.st_mode) ? std::string(std::strerror(EISDIR)) : "it is not a regular file");
  }
  const auto tooLong = [&] {
    return fail("it is longer than the " + std::to_string(maxBytes) + " bytes such a file may have");
  };
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    ::close(fd);
    throw tooLong();
  }
  // The size is checked again while reading: the file may grow in the meantime.
  std::string bytes;
  // Reserved only after the size check, which bounds the allocation by maxBytes.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw fail(std::strerror(error));
    }
    if (n == 0) break;
    // Checked before appending: with a limit of 100000 and 65536 bytes held, 34464 more fit and
    // 34465 throw.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      throw tooLong();
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Takes the first free number: with save.dat.corrupt-1 present, save.dat becomes
// save.dat.corrupt-2. `error` is written only on failure.
std::optional<std::filesystem::path> MoveFileAside(const std::filesystem::path& file, int& error) {
  constexpr int kMaxTries = 100000;
  for (int n = 1; n <= kMaxTries; ++n) {
    std::filesystem::path aside = file;
    aside += ".corrupt-" + std::to_string(n);
#ifdef RENAME_NOREPLACE
    // The kernel tests and renames in one step, so a file created meanwhile under that name is not
    // overwritten.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      ++g_fileChanges;
      return aside;
    }
    if (errno == EEXIST) continue;
    // These three codes mean the flag is not supported, so the plain rename below is tried. Any
    // other error, such as a missing source, would not go away with a higher number.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      error = errno;
      return std::nullopt;
    }
#endif
    // No RENAME_NOREPLACE in this file system or C library: the check, then a plain rename.
    std::error_code ec;
    // A dangling link counts as taken too, since symlink_status looks at the link itself.
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    if (std::rename(file.c_str(), aside.c_str()) == 0) {
      ++g_fileChanges;
      return aside;
    }
    error = errno;
    return std::nullopt;
  }
  error = EEXIST;
  return std::nullopt;
}

}  // namespace engine
