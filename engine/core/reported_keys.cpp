/*
 * Remembers reported fault keys in a linearly searched list; forgetting a key lets First return
 * true for it again.
 */
#include "engine/core/reported_keys.h"

#include <algorithm>

namespace engine {

bool ReportedKeys::First(std::string_view key) {
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return false;
  keys_.emplace_back(key);
  return true;
}

void ReportedKeys::Forget(std::string_view key) {
  if (keys_.empty()) return;
  std::erase(keys_, key);
}

}  // namespace engine
