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

void FxSystem::Add(ParticleSystem* p) {
  for (const auto& r : particles_) {
    if (r == p) return;
  }
  particles_.emplace_back(p);
}

void FxSystem::Animate(float frameTime) {
  const std::size_t n = particles_.size();
  bool dead = false;
  for (std::size_t i = 0; i < n; ++i) {
    ParticleSystem* p = particles_[i].get();
    if (!p) {
      dead = true;
      continue;
    }
    if (!p->isActiveAndEnabled()) continue;
    RuntimeInternal::Guard(p, [p, frameTime] { p->Step(frameTime); });
  }
  if (dead) {
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const auto& r) { return !r; }),
                     particles_.end());
  }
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
