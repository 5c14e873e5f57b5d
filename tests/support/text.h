#pragma once
// Text helpers for tests that fill placeholders in scene snippets.
#include <string>

namespace korvath_test {

/// `text` with every `from` replaced by `to`, left to right (a `to` that contains `from` is not
/// replaced again).
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace korvath_test
