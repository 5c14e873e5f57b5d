#pragma once
// The save file's binary object stream: a PlayerPreferences record graph written as a sequence of
// typed records (header, library, class records with their member values, element arrays, end).
// The writer's output is fully determined by the record in memory; the reader accepts that output,
// the variants other writers of the same stream format produce (a full library text, one text
// object shared by several members), and refuses anything else with the byte offset of the fault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/menu/player_preferences.h"

namespace Korvath {

/// The short name of the library that holds the save file's classes, as the writer stores it in
/// the library record and inside the list class name.
inline constexpr std::string_view kSaveLibraryName = "KorvathGame";

/// Limits of the reader. A real save file is a few hundred bytes.
inline constexpr std::size_t kMaxSaveBytes = 1 << 20;        // whole stream
inline constexpr std::size_t kMaxSaveTextBytes = 1 << 16;    // one text (tag, name)
inline constexpr int32_t kMaxSaveArrayLength = 1 << 16;      // one list's capacity
inline constexpr std::size_t kMaxSaveObjects = 1 << 16;      // objects in one stream
inline constexpr int32_t kMaxSaveMembers = 256;              // members of one class record

/// A stream the reader refuses: what was wrong and the offset of the record or value at fault.
class SaveFormatError : public std::runtime_error {
 public:
  SaveFormatError(std::size_t offset, const std::string& what);
  /// Byte offset from the start of the stream.
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

/// The stream of `record`. Never fails for a record built through the public operations.
std::string EncodePlayerPreferences(const PlayerPreferences& record);

/// The record a stream holds. Throws SaveFormatError for anything but a well-formed stream whose
/// root is a PlayerPreferences record; never reads outside `bytes` and allocates only what the
/// bytes themselves account for. Records referenced more than once come back as one shared
/// object; the lists hold exactly the stored arrays (capacity = stored length).
PlayerPreferences DecodePlayerPreferences(std::string_view bytes);

}  // namespace Korvath
