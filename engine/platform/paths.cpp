#include "engine/platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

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

void SetDataDirectory(const std::filesystem::path& dir) {
  DataDirectoryState& s = DataState();
  s.chosen = dir.empty() ? std::nullopt : std::optional(dir);
  s.ready = false;
}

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

std::filesystem::path ContentPath(const std::string& relative) { return ContentDirectory() / relative; }

void WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
  const std::filesystem::path dir = file.parent_path();
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());

  // "wx": create only; a stale file of ours under the temporary name is removed first, but
  // anything else in the way (a directory) makes the write fail instead of being clobbered.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(temp, ignored))) std::filesystem::remove(temp, ignored);
  std::FILE* out = std::fopen(temp.c_str(), "wbx");
  if (!out) ThrowWriteError(file, "cannot create the temporary file " + Quoted(temp), errno);

  int error = 0;
  const char* step = nullptr;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    error = errno, step = "cannot write the temporary file";
  } else if (std::fflush(out) != 0) {
    error = errno, step = "cannot write the temporary file";
  } else if (::fsync(::fileno(out)) != 0) {
    error = errno, step = "cannot flush the temporary file to disk";
  }
  if (std::fclose(out) != 0 && !step) error = errno, step = "cannot close the temporary file";
  if (!step && std::rename(temp.c_str(), file.c_str()) != 0) {
    error = errno, step = "cannot replace the file";
  }
  if (step) {
    std::filesystem::remove(temp, ignored);
    ThrowWriteError(file, step, error);
  }
  SyncDirectory(dir);
}

std::string ReadFile(const std::filesystem::path& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) throw std::runtime_error("cannot read " + Quoted(file) + ": " + std::strerror(errno));
  std::string bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  const bool failed = std::ferror(in);
  const int error = errno;
  std::fclose(in);
  if (failed) throw std::runtime_error("cannot read " + Quoted(file) + ": " + std::strerror(error));
  return bytes;
}

}  // namespace engine
