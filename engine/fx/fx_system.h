#pragma once
// The effects system: steps every particle system in the animation phase (on game time, so a time
// scale of 0 freezes them), and keeps the shared materials of the scene's "materials" section.
// A system with nothing to step (stopped with no particle left, or paused) leaves the walk, since
// its step would change nothing; Play and Emit bring it back.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/fx/material.h"

namespace engine {

class ParticleSystem;

class FxSystem : public System {
 public:
  SystemOrder order() const override { return SystemOrder::Fx; }
  static FxSystem& Get();

  void Animate(float frameTime) override;
  void SceneUnloading() override { materials_.clear(); }

  /// Steps `particles` from the next walk on; a system the walk holds already is not added twice.
  void Add(ParticleSystem* particles);

  /// The scene material of that name (built on first use from the active scene's "materials"
  /// section, then shared); null when the scene has none of that name.
  MaterialRef SceneMaterial(const std::string& name, LoadContext& ctx);

 private:
  std::vector<Ref<ParticleSystem>> particles_;
  std::map<std::string, MaterialRef> materials_;
};

}  // namespace engine
