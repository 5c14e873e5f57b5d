/*
 * Implements the material handling of Renderer and registers the scene fields of Renderer,
 * MeshRenderer and Light along with their enum names. The accessors for a renderer's own materials
 * all go through Instance, which replaces the entry in sharedMaterialList by a copy and marks the
 * slot in instanced_. From then on sharedMaterial() returns that copy too.
 */
#include "engine/fx/renderer.h"

#include "engine/fx/light.h"

namespace engine {

const std::vector<std::pair<const char*, PrimitiveMesh>>& EnumNames<PrimitiveMesh>::list() {
  static const std::vector<std::pair<const char*, PrimitiveMesh>> names = {
      {"cube", PrimitiveMesh::Cube},         {"sphere", PrimitiveMesh::Sphere}, {"capsule", PrimitiveMesh::Capsule},
      {"cylinder", PrimitiveMesh::Cylinder}, {"plane", PrimitiveMesh::Plane},   {"quad", PrimitiveMesh::Quad}};
  return names;
}

const std::vector<std::pair<const char*, LightType>>& EnumNames<LightType>::list() {
  static const std::vector<std::pair<const char*, LightType>> names = {
      {"point", LightType::Point}, {"spot", LightType::Spot}, {"directional", LightType::Directional}};
  return names;
}

KORVATH_REGISTER(Renderer) {
  t.Field("materials", &Renderer::sharedMaterialList).Field("castShadows", &Renderer::castShadows);
}
KORVATH_REGISTER(MeshRenderer) { t.Base<Renderer>().Field("mesh", &MeshRenderer::mesh); }
KORVATH_REGISTER(Light) {
  t.Field("lightType", &Light::lightType)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("spotAngle", &Light::spotAngle);
}

// The destructor is pure virtual, yet derived destructors call it, so it needs this body.
Renderer::~Renderer() = default;

void Renderer::SetSharedMaterial(MaterialRef m) {
  if (sharedMaterialList.empty()) sharedMaterialList.push_back(std::move(m));
  else sharedMaterialList[0] = std::move(m);
  // The new material counts as shared again, so the next material() call copies it.
  if (!instanced_.empty()) instanced_[0] = false;
}

void Renderer::Instance(std::size_t i) {
  if (instanced_.size() < sharedMaterialList.size()) instanced_.resize(sharedMaterialList.size(), false);
  // Without this check each call would copy again, and a material handed out earlier would no
  // longer be the one in use.
  if (instanced_[i]) return;
  // An empty slot gets a default material, so material() can dereference the entry.
  auto copy = sharedMaterialList[i] ? std::make_shared<Material>(*sharedMaterialList[i]) : std::make_shared<Material>();
  if (sharedMaterialList[i]) copy->name = sharedMaterialList[i]->name + " (Instance)";
  sharedMaterialList[i] = std::move(copy);
  instanced_[i] = true;
}

Material& Renderer::material() {
  // Adds an empty slot for Instance(0) to fill.
  if (sharedMaterialList.empty()) sharedMaterialList.push_back(nullptr);
  Instance(0);
  return *sharedMaterialList[0];
}

const std::vector<MaterialRef>& Renderer::materials() {
  for (std::size_t i = 0; i < sharedMaterialList.size(); ++i) Instance(i);
  return sharedMaterialList;
}

Material* Renderer::materialAt(int index) {
  if (index < 0 || index >= materialCount()) {
    ReportErrorOnce("badIndex",
                    "no material " + std::to_string(index) + " (it has " + std::to_string(materialCount()) + ").");
    return nullptr;
  }
  Instance(static_cast<std::size_t>(index));
  return sharedMaterialList[static_cast<std::size_t>(index)].get();
}

}  // namespace engine
