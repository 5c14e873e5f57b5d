#pragma once
// Renderers: what an object looks like. Headless they only hold their look (mesh kind, materials,
// enabled flag); the window app draws them.
//
// Shared and instance materials: sharedMaterial() / sharedMaterials() are the materials the
// renderer was given, possibly shared with other renderers (a scene material named by several).
// material() / materials() give this renderer its own copy of each on first use ("Wet (Instance)")
// and return that from then on, so changing it changes this renderer only. Changing a shared
// material changes every renderer that still uses it.
//
// Scene data: {"type": "MeshRenderer", "mesh": "cube", "materials": ["Wet", {"color": [1, 0, 0]}]}
//   (a name refers to the scene's "materials" section; an object is an inline material).
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/fx/material.h"
#include "engine/fx/mesh_geometry.h"
#include "engine/core/scene_data.h"

namespace engine {

enum class PrimitiveMesh { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

template <>
struct EnumNames<PrimitiveMesh> {
  static const std::vector<std::pair<const char*, PrimitiveMesh>>& list();
};

/// The base of everything drawn with materials. Abstract: place a MeshRenderer.
class Renderer : public Component {
  KORVATH_COMPONENT(Renderer)
 public:
  std::vector<MaterialRef> sharedMaterialList;  // scene data "materials"
  bool castShadows = true;

  /// The first material as given (null when none).
  MaterialRef sharedMaterial() const { return sharedMaterialList.empty() ? nullptr : sharedMaterialList[0]; }
  void SetSharedMaterial(MaterialRef m);
  const std::vector<MaterialRef>& sharedMaterials() const { return sharedMaterialList; }
  /// This renderer's own copy of the first material, made on first use. A renderer without
  /// materials gets a default (white, untextured) one.
  Material& material();
  /// Own copies of all materials (made on first use).
  const std::vector<MaterialRef>& materials();
  /// Own copy of material `index`; nullptr when there is no such index (one error line per renderer).
  Material* materialAt(int index);
  int materialCount() const { return static_cast<int>(sharedMaterialList.size()); }

  ~Renderer() override = 0;

 private:
  void Instance(std::size_t i);
  std::vector<bool> instanced_;
};

class MeshRenderer : public Renderer {
  KORVATH_COMPONENT(MeshRenderer)
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Cube;
  /// Generated vertex data, set by code; drawn instead of `mesh` when set.
  MeshGeometryRef customMesh;
};

}  // namespace engine
