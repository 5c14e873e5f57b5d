#include "engine/fx/fx_system.h"

#include <algorithm>

#include "engine/core/scene_json.h"
#include "engine/fx/particle_system.h"
#include "engine/core/runtime_internal.h"

namespace engine {
namespace {
const SystemRegistrar kRegistrar([] { return std::make_unique<FxSystem>(); });
}

FxSystem& FxSystem::Get() { return *Runtime::Get().GetSystem<FxSystem>(); }

struct FxSystem::ReadMaterialEntry {
  nlohmann::json definition;  // a copy: the address it was read at may later hold other data
  Material material;
};

FxSystem::FxSystem() = default;
FxSystem::~FxSystem() = default;

void FxSystem::SceneUnloading() {
  materials_.clear();
  readOnce_.clear();
  readMaterials_.clear();
}

const Material* FxSystem::ReadBefore(const SceneValue& definition) const {
  const auto it = readMaterials_.find(definition.parsed());
  if (it == readMaterials_.end() || !(it->second->definition == Json(definition))) return nullptr;
  return &it->second->material;
}

void FxSystem::NoteRead(const SceneValue& definition, const Material& read) {
  // Most inline definitions belong to one scene object and are read once: only a definition
  // read a second time is kept.
  constexpr std::size_t kMostKept = 4096;
  const void* at = definition.parsed();
  if (readOnce_.insert(at).second || readMaterials_.size() >= kMostKept) return;
  readMaterials_[at] = std::make_unique<ReadMaterialEntry>(ReadMaterialEntry{Json(definition), read});
}

void FxSystem::Add(ParticleSystem* p) {
  if (p->stepped_) return;
  p->stepped_ = true;
  particles_.emplace_back(p);
}

void FxSystem::Animate(float frameTime) {
  const std::size_t n = particles_.size();  // a system added during the walk is stepped next frame
  std::size_t kept = 0;
  // The effects and their particles lie scattered over the heap: the walk asks for an effect's
  // memory some places ahead, and for its particles once that memory has come.
  constexpr std::size_t kAhead = 4;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) {
      if (const ParticleSystem* ahead = particles_[i + 2 * kAhead].get()) {
        __builtin_prefetch(ahead);
        __builtin_prefetch(&ahead->particles());
      }
    }
    if (i + kAhead < n) {
      if (const ParticleSystem* ahead = particles_[i + kAhead].get()) __builtin_prefetch(ahead->particles().data());
    }
    ParticleSystem* p = particles_[i].get();
    if (!p) continue;
    if (p->HasNothingToStep()) {
      p->stepped_ = false;
      continue;
    }
    particles_[kept++] = particles_[i];
    if (!p->isActiveAndEnabled()) continue;
    RuntimeInternal::Guard(p, [p, frameTime] { p->Step(frameTime); });
  }
  particles_.erase(particles_.begin() + static_cast<std::ptrdiff_t>(kept), particles_.begin() + static_cast<std::ptrdiff_t>(n));
}

MaterialRef FxSystem::SceneMaterial(const std::string& name, LoadContext& ctx) {
  auto it = materials_.find(name);
  if (it != materials_.end()) return it->second;
  const nlohmann::json& scene = Json(Runtime::Get().activeSceneData());
  if (!scene.is_object() || !scene.contains("materials")) return nullptr;
  const nlohmann::json& section = scene["materials"];
  if (!section.is_object() || !section.contains(name)) return nullptr;
  auto m = std::make_shared<Material>();
  m->name = name;
  std::string savedObject = ctx.objectPath, savedField = ctx.field;
  ctx.objectPath = "materials";
  ctx.field = name;
  try {
    ReadMaterial(section[name], *m, ctx);
  } catch (const std::exception& e) {
    ctx.Error(e.what());
  }
  ctx.objectPath = savedObject;
  ctx.field = savedField;
  materials_[name] = m;
  return m;
}

}  // namespace engine
