#pragma once
// Navigation: one navigation mesh per scene, baked when the scene loads from the static colliders of
// the walkable layers, and the system that steps every NavMeshAgent once per frame.
//
// Scene settings (all optional):
//   "navigation": {"agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4, "maxSlope": 45,
//                  "cellSize": 0.3, "cellHeight": 0.2,
//                  "walkableLayers": ["Default", "Ground", "Obstacle", "Props"], "bake": true}
// A bad value is logged ("NavigationSystem: <scene>: navigation.<key>: ...") and its default used.
// "bake": false leaves the scene without a mesh (a test or a tool may call Bake itself).
//
// When agents run: in the input phase of the frame, before the fixed steps and the frame updates.
// Agents that move themselves (speed > 0) have therefore moved before physics steps and before any
// frame update reads their position, and agents whose bodies are moved by something else (root
// motion, a character mover) pick up where the body ended the previous frame. A destination set
// in a frame update is planned at once (steering target and remaining distance are valid on
// return) and walked from the next frame on.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace engine {

namespace nav {
class NavMesh;  // the baked mesh and its queries; defined in engine/nav/detail/nav_mesh.h
}
class NavMeshAgent;

/// How the mesh is baked. Lengths in metres, the slope in degrees.
struct NavMeshSettings {
  float agentRadius = 0.5f;  // walkable area keeps this far from walls and edges
  float agentHeight = 2.0f;  // minimum free height above a walkable surface
  float agentClimb = 0.4f;   // highest step an agent walks up or down
  float maxSlope = 45.0f;    // steepest walkable surface, 0..89.9 degrees
  float cellSize = 0.3f;     // horizontal voxel size: smaller is finer and slower to bake
  float cellHeight = 0.2f;   // vertical voxel size
  /// Layers whose static colliders take part: their surfaces are walked on and their sides block.
  std::vector<std::string> walkableLayers{"Default", "Ground", "Obstacle", "Props"};
  bool bake = true;  // false: the scene gets no mesh at load time

  LayerMask walkableMask() const;
};

/// Figures of the last bake.
struct NavBakeStats {
  int triangles = 0;      // input triangles used
  int skippedTriangles = 0;  // input triangles dropped for bad indices or non-finite vertices
  int cutTriangles = 0;   // input triangles with a corner beyond the baked region, cut at its edge
  int polygons = 0;       // navigation polygons built
  int gridWidth = 0, gridHeight = 0;  // voxel grid, cells
  double milliseconds = 0;
};

class NavigationSystem : public System {
 public:
  NavigationSystem();
  ~NavigationSystem() override;

  /// After the physics system, so that its colliders exist when the scene's mesh is baked.
  SystemOrder order() const override { return SystemOrder::Navigation; }
  /// Steps the agents (see the header comment for why here).
  void PollInput(float frameTime) override;
  void SceneLoaded(const SceneValue& scene) override;
  void SceneUnloading() override;

  /// Reads the "navigation" section of a scene; logs every bad key naming the scene and the key.
  static NavMeshSettings ReadSettings(const SceneValue& scene, const std::string& sceneName);

  /// Replaces the mesh with one baked from world-space triangles (three indices each). Triangles
  /// with a bad index or a non-finite vertex are skipped and counted. Returns false (and logs) when
  /// no mesh could be built; the scene then has none.
  bool Bake(std::span<const Vec3> vertices, std::span<const int> indices, const NavMeshSettings& settings);
  /// Drops the mesh; agents lose their paths.
  void ClearMesh();

  bool hasMesh() const;
  const NavMeshSettings& settings() const { return settings_; }
  const NavBakeStats& lastBake() const { return stats_; }
  /// Grows each time the mesh is replaced or dropped; agents re-place themselves when it changes.
  unsigned meshGeneration() const { return generation_; }

  /// The nearest point on the mesh within the search box of the agents (2 m sideways, 4 m up or
  /// down). False when there is none or `point` is not finite.
  bool SamplePosition(Vec3 point, Vec3& onMesh) const;
  /// The straight path (corners, `from` snapped to the mesh first, the end last). False when either
  /// end is off the mesh; a partial path (the end cannot be reached) ends at the nearest reachable
  /// point and sets `partial`.
  bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, bool* partial = nullptr) const;

  /// Steps every registered agent by `dt` seconds of game time (what PollInput does).
  void StepAgents(float dt);

  /// Internal: the baked mesh, or nullptr. Only engine/nav uses it.
  nav::NavMesh* navMesh() const { return mesh_.get(); }
  /// Internal: agents register themselves when first enabled.
  void Register(NavMeshAgent* agent);

 private:
  std::unique_ptr<nav::NavMesh> mesh_;
  NavMeshSettings settings_;
  NavBakeStats stats_;
  unsigned generation_ = 1;
  std::vector<Ref<NavMeshAgent>> agents_;
};

}  // namespace engine
