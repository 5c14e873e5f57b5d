#pragma once
// The effects system: steps every particle system in the animation phase (on game time, so a time
// scale of 0 freezes them), and keeps the shared materials of the scene's "materials" section.
// A system with nothing to step (stopped with no particle left, or paused) leaves the walk, since
// its step would change nothing; Play and Emit bring it back.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/fx/material.h"

namespace engine {

class ParticleSystem;

class FxSystem : public System {
 public:
  FxSystem();
  ~FxSystem() override;
  SystemOrder order() const override { return SystemOrder::Fx; }
  static FxSystem& Get();

  void Animate(float frameTime) override;
  void SceneUnloading() override;

  /// Steps `particles` from the next walk on; a system the walk holds already is not added twice.
  void Add(ParticleSystem* particles);

  /// The scene material of that name (built on first use from the active scene's "materials"
  /// section, then shared); null when the scene has none of that name.
  MaterialRef SceneMaterial(const std::string& name, LoadContext& ctx);

  /// The material an inline definition read to without an error before, or null. A template's
  /// definition is read again for every copy; once it has been read twice, its result is kept
  /// with a copy of the definition, and a later read of a definition equal to it copies the
  /// result instead of reading it again. Every copy still gets a material of its own.
  const Material* ReadBefore(const SceneValue& definition) const;
  /// Notes that `definition` read to `read` without an error.
  void NoteRead(const SceneValue& definition, const Material& read);

 private:
  struct ReadMaterialEntry;
  std::vector<Ref<ParticleSystem>> particles_;
  std::map<std::string, MaterialRef> materials_;
  // Inline definitions by the address of their parsed value: read once, and then kept.
  std::unordered_set<const void*> readOnce_;
  std::unordered_map<const void*, std::unique_ptr<ReadMaterialEntry>> readMaterials_;
};

}  // namespace engine
