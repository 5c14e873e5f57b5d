#pragma once
// Messages from the host activity to the scene: HostMessages::Send({"UIData", "CallAddCoin"})
// queues a message; in the host-message phase of the frame it is delivered to the first active
// object with that name: every component of it whose type has an operation of exactly that name
// is called, with the optional text argument, inside the guard. An unknown object or operation is
// one error line, and the message is dropped. Messages may be delayed by real seconds (they arrive
// while the game is paused).
#include <optional>
#include <string>
#include <vector>

#include "engine/core/runtime.h"

namespace engine {

/// A message from the host to a scene object's operation.
struct HostMessage {
  std::string object;                // the object's name
  std::string op;                    // the operation's exact name
  std::optional<std::string> arg;    // optional text argument
  std::string source;                // where it came from, for error lines ("modules_demo.txt:12")
};

/// The message queue of the current runtime; delivered in the host-message phase of each frame.
class HostMessages : public System {
 public:
  SystemOrder order() const override { return SystemOrder::HostMessages; }
  static HostMessages& Get();
  /// Queues a message for the current runtime, delivered in the first frame at least `delay`
  /// real seconds from now (0: this frame's host-message phase, or the next one if it has passed).
  static void Send(HostMessage message, float delay = 0);

  void DeliverHostMessages() override;
  /// Delivers one message now.
  void Deliver(const HostMessage& message);
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    HostMessage message;
    double due;
  };
  std::vector<Pending> pending_;
};

}  // namespace engine
