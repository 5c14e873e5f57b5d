/*
 * Hands each log line to the installed sinks in the order they were added. Info and Error go
 * through Write, which walks one process-wide list. That list owns the sinks, so the pointers that
 * AddSink returns are good only until RemoveSink or ClearSinks destroys them.
 */
#include "engine/platform/log.h"

#include <algorithm>
#include <cstdio>

namespace engine::log {
namespace {

std::vector<std::unique_ptr<Sink>>& Sinks() {
  // Never destroyed, so that a line logged while the process exits still finds its sinks.
  static auto& sinks = *new std::vector<std::unique_ptr<Sink>>();
  return sinks;
}

}  // namespace

void MemorySink::Write(Level level, std::string_view text) { entries_.push_back({level, std::string(text)}); }

bool MemorySink::Contains(std::string_view part, Level level) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.level == level && e.text.find(part) != std::string::npos;
  });
}

bool MemorySink::ContainsAny(std::string_view part) const {
  return Contains(part, Level::Info) || Contains(part, Level::Error);
}

std::size_t MemorySink::ErrorCount() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.level == Level::Error; });
}

std::size_t MemorySink::Count(std::string_view part) const {
  return std::count_if(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.text.find(part) != std::string::npos; });
}

void StderrSink::Write(Level level, std::string_view text) {
  // The precision bounds the text, as a string_view need not end in a null.
  std::fprintf(stderr, "%c %.*s\n", level == Level::Error ? 'E' : 'I', static_cast<int>(text.size()), text.data());
}

// When the file cannot be opened, file_ stays null and Write drops its lines; ok() tells.
FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}

void FileSink::Write(Level level, std::string_view text) {
  if (!file_) return;
  std::fprintf(file_, "%c %.*s\n", level == Level::Error ? 'E' : 'I', static_cast<int>(text.size()), text.data());
  std::fflush(file_);
}

void Write(Level level, std::string_view text) {
  // A sink must not add or remove sinks from its own Write, which would upset this walk.
  for (auto& sink : Sinks()) sink->Write(level, text);
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

Sink* AddSink(std::unique_ptr<Sink> sink) {
  Sinks().push_back(std::move(sink));
  // Read back from the list, because the move above left `sink` null.
  return Sinks().back().get();
}

void RemoveSink(Sink* sink) {
  auto& sinks = Sinks();
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [&](const auto& s) { return s.get() == sink; }), sinks.end());
}

// This also destroys the sink of a live ScopedCapture, which must not be read afterwards.
void ClearSinks() { Sinks().clear(); }

ScopedCapture::ScopedCapture() : sink_(static_cast<MemorySink*>(AddSink(std::make_unique<MemorySink>()))) {}
ScopedCapture::~ScopedCapture() { RemoveSink(sink_); }

}  // namespace engine::log
