/*
 * Decodes a text sequence by sequence: the lead byte sets the length, the following bytes fill in
 * the code point, and the result must lie in the range meant for that length.
 */
#include "engine/core/utf8.h"

#include <cstddef>

namespace engine {

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    const unsigned c = byte(i);
    std::size_t extra;
    unsigned min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (s.size() - i <= extra) return false;
    // Keeps the lead byte's payload bits: E2 82 AC has extra 2 and mask 0x0F, so code goes 0x2,
    // 0x82, 0x20AC.
    unsigned code = c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace engine
