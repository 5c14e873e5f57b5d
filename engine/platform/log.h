#pragma once
// The debug log: info and error lines, delivered to every installed sink in order.
// Game texts are UTF-8 and pass through unchanged.
#include <memory>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Error };

struct Entry {
  Level level;
  std::string text;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(Level level, std::string_view text) = 0;
};

/// Keeps every line in memory; tests read it.
class MemorySink : public Sink {
 public:
  void Write(Level level, std::string_view text) override;
  const std::vector<Entry>& Entries() const { return entries_; }
  /// True when some line of the given level contains `part`.
  bool Contains(std::string_view part, Level level = Level::Info) const;
  bool ContainsAny(std::string_view part) const;
  std::size_t ErrorCount() const;
  std::size_t Count(std::string_view part) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

/// Writes "I text" / "E text" lines to standard error.
class StderrSink : public Sink {
 public:
  void Write(Level level, std::string_view text) override;
};

/// Appends lines to a file, flushed per line so a crash loses nothing already logged.
class FileSink : public Sink {
 public:
  explicit FileSink(const std::string& path);
  ~FileSink() override;
  bool ok() const { return file_ != nullptr; }
  void Write(Level level, std::string_view text) override;

 private:
  std::FILE* file_ = nullptr;
};

void Info(std::string_view text);
void Error(std::string_view text);
void Write(Level level, std::string_view text);

/// Installs a sink; the log owns it. Returns it for the caller's convenience.
Sink* AddSink(std::unique_ptr<Sink> sink);
void RemoveSink(Sink* sink);
void ClearSinks();

/// Installs a memory sink for the lifetime of the object (tests).
class ScopedCapture {
 public:
  ScopedCapture();
  ~ScopedCapture();
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;
  const MemorySink& operator*() const { return *sink_; }
  const MemorySink* operator->() const { return sink_; }
  MemorySink& sink() { return *sink_; }

 private:
  MemorySink* sink_;
};

}  // namespace engine::log
