// libFuzzer target for the save file reader. Any input must either decode or be refused with a
// SaveFormatError; anything else escaping (another exception, a sanitizer report) is a find.
// A decoded record must write a stream that reads back and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/menu/save_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Korvath::PlayerPreferences record;
  try {
    record = Korvath::DecodePlayerPreferences(input);
  } catch (const Korvath::SaveFormatError&) {
    return 0;
  }
  const std::string written = Korvath::EncodePlayerPreferences(record);
  const std::string again = Korvath::EncodePlayerPreferences(Korvath::DecodePlayerPreferences(written));
  if (again != written) std::abort();
  return 0;
}
