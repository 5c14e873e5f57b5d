#pragma once
// The engine modules that take part in the frame (input, UI, physics, navigation, animation,
// audio, effects, host messages), and the one table of the order they run in.
#include <functional>
#include <memory>

#include "engine/core/scene_value.h"

namespace engine {

/// The order of the systems within every phase of the frame (input, host messages, fixed step,
/// animation, end of frame, render, scene loaded and unloading): lower runs first.
enum class SystemOrder : int {
  Input = -200,      // the devices and the timeline, before the UI routes this frame's pointers
  Ui = -100,         // pointer events to the UI tree
  Animation = 0,
  Audio = 1,
  Fx = 2,
  Physics = 3,
  HostMessages = 4,
  Navigation = 100,  // agents plan on the bodies the physics step has moved
};

/// An engine module that takes part in the frame. Registered once with SystemRegistrar; the
/// runtime creates a fresh instance on every Reset and runs the systems in SystemOrder.
class System {
 public:
  virtual ~System() = default;
  virtual SystemOrder order() const = 0;
  virtual void PollInput(float /*frameTime*/) {}
  virtual void DeliverHostMessages() {}
  /// After the FixedUpdate hooks of one fixed step: step the simulation and deliver its events.
  virtual void FixedStep(float /*step*/) {}
  virtual void Animate(float /*frameTime*/) {}
  virtual void EndOfFrame() {}
  virtual void Render() {}
  /// After a scene's objects were created and woken, before their first frame. `scene` is the
  /// whole scene file (systems read their own settings sections from it).
  virtual void SceneLoaded(const SceneValue& /*scene*/) {}
  /// Before the objects of the old scene are destroyed.
  virtual void SceneUnloading() {}
};

using SystemFactory = std::function<std::unique_ptr<System>()>;
struct SystemRegistrar {
  explicit SystemRegistrar(SystemFactory factory);
};

}  // namespace engine
