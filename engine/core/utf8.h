#pragma once
// UTF-8 checks for texts that come from files and the player.
#include <string_view>

namespace engine {

/// Strict UTF-8: well-formed sequences only, no overlong forms, no surrogates, nothing above
/// U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace engine
