#pragma once
// The two broadcasts of a play scene: the game manager's pause / resume / end notices and the
// player's scope on / off notices. Listeners are components of other scene objects; the lists
// hold handles to them and never own them.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Korvath {

class IGameNotifier {
 public:
  virtual ~IGameNotifier() = default;
  virtual void GameResumed() = 0;
  virtual void GameStopped() = 0;
  virtual void GameEnded() = 0;
};

class IScopeNotifier {
 public:
  virtual ~IScopeNotifier() = default;
  virtual void ScopeActive() = 0;
  virtual void ScopeDisactivate() = 0;
};

/// A listener held by handle: calling through a destroyed one throws engine::MissingObjectError.
template <class I>
class ListenerRef {
 public:
  /// `listener` must be a component (listeners are components implementing I).
  explicit ListenerRef(I* listener)
      : component_(dynamic_cast<engine::Component*>(listener)), listener_(listener) {}
  I& operator*() const {
    if (!component_) throw engine::MissingObjectError("The listener has been destroyed but is still being accessed.");
    return *listener_;
  }
  I* operator->() const { return &**this; }
  bool alive() const { return static_cast<bool>(component_); }
  bool operator==(const ListenerRef& o) const { return listener_ == o.listener_ && component_ == o.component_; }

 private:
  engine::Ref<engine::Component> component_;
  I* listener_;
};

}  // namespace Korvath
