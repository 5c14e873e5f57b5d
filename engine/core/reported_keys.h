#pragma once
// The faults one reporter has already logged, so that a fault met every frame is one line.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Keys of the faults one component, system or backend has reported. A reporter meets few kinds of
/// fault, so the keys are a short list.
class ReportedKeys {
 public:
  /// True the first time `key` is given (it is remembered), then false until it is forgotten.
  bool First(std::string_view key);
  /// The fault of `key` went away: its next occurrence is reported again.
  void Forget(std::string_view key);

 private:
  std::vector<std::string> keys_;
};

}  // namespace engine
