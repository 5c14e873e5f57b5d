#pragma once
// The effects system: steps the particle systems in the animation phase (on game time, so a time
// scale of 0 freezes them), and keeps the shared materials of the scene's "materials" section.
// A system stopped with no particle left is not stepped (its step would change nothing): it is
// listed again when it plays or emits. With many idle effects in a scene (a muzzle flash and a
// blood burst per soldier) the walk then reads only the effects that can change.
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

  /// Steps `particles` from the next Animate on, until it is stopped with no particle left.
  /// Calling it again while it is listed does nothing.
  void Wake(ParticleSystem* particles);

  /// The scene material of that name (built on first use from the active scene's "materials"
  /// section, then shared); null when the scene has none of that name.
  MaterialRef SceneMaterial(const std::string& name, LoadContext& ctx);

 private:
  std::vector<Ref<ParticleSystem>> awake_;  // in the order they were woken
  std::map<std::string, MaterialRef> materials_;
};

}  // namespace engine
