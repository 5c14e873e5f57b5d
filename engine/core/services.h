#pragma once
// The process-wide services and their one reset. Besides the runtime, a process holds state that
// outlives a scene: the data and content folders, the preference store, the culture and the frozen
// date, the random generator, the screen size, the host backend and the audio backend factory, and
// whatever a game keeps for the whole run (its save record, a list every scene shares). Tests and
// tools that run several independent cases in one process start each from ResetServices().
#include <functional>

namespace engine {

/// Puts every process-wide service back to its start state: the runtime's objects go first (their
/// OnDisable / OnDestroy hooks still see the old services), then the data and content folders go
/// back to their defaults, the preference store becomes an empty in-memory one, the culture
/// "en-US" with the real date, the random generator its default seed, the screen 1280 x 720 and
/// windowed, no host backend and no audio factory; then every registered ServiceReset runs, and last a fresh
/// runtime with fresh systems is made.
void ResetServices();

/// Registers the reset of state a module keeps for the whole process outside the services above
/// (a static record or list). Declare one at namespace scope next to the state:
///   static const engine::ServiceReset kResetRecord([] { Current() = Record(); });
struct ServiceReset {
  explicit ServiceReset(std::function<void()> reset);
};

}  // namespace engine
