#pragma once
// The world renderer (OpenGL 3.3 core or OpenGL ES 3.0): what the main camera sees of every mesh
// renderer (its primitive or generated mesh in its material's colour and texture), the active
// terrain (its cells in the colours of their layers), the sky, and every particle as a
// camera-facing quad. Lighting: ambient light from the sky and the ground, the scene's first
// directional light (a default sun when there is none) with its shadow map, up to eight point and
// spot lights with a linear fall-off to their range, and distance fog towards the horizon colour.
// The scene's Environment (engine/fx/environment.h) sets the sky, the fog and the shadows.
//
// Cost (a software rasteriser pays for every pixel's shader): renderers outside the view (by their
// bounding sphere) are skipped; the rest are grouped by mesh, texture and facing and drawn as one
// instanced call per group, nearest groups first so that the depth test spares hidden pixels; a
// group's shader loops over only the point lights that reach its members, and a light whose reach
// is a small part of a member (a lamp over the ground) is added in a pass of its own inside its
// screen rectangle; lights outside the view are dropped; the shadow map is drawn every other frame
// from the casters inside its own box only.
//
// Needs a current context of the profile given to Init for its whole life. Headless runs never
// create one.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/reported_keys.h"
#include "engine/fx/renderer.h"
#include "engine/render/gl/gl_math.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/gl/shadow_frustum.h"
#include "engine/render/gl/textures.h"

namespace engine {
class Camera;
class Terrain;
}  // namespace engine

namespace engine::gl {

class WorldRenderer {
 public:
  struct Stats {
    int meshes = 0;         // mesh renderers drawn
    int culled = 0;         // mesh renderers outside the view
    int drawCalls = 0;      // draw calls of the camera's pass (meshes, terrain, sky, particles)
    int shadowCasters = 0;  // renderers drawn into the shadow map
    int particles = 0;      // particles drawn
    int triangles = 0;      // triangles sent to the camera's pass (before culling of back faces)
    int shadowTriangles = 0;  // triangles sent to the shadow map (0 on frames that reuse it)
  };

  WorldRenderer() = default;
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  /// Compiles the shaders and uploads the meshes. False with the reason in `error`.
  bool Init(GlProfile profile, std::string& error);
  /// Draws the current runtime's scene over the whole `width` x `height` framebuffer.
  void Render(int width, int height);

  /// Shadows off whatever the scene says (measurements, slow machines).
  void SetShadowsAllowed(bool allowed) { shadowsAllowed_ = allowed; }

  const Stats& stats() const { return stats_; }
  TextureCache& textures() { return textures_; }

  /// The colour a terrain layer is drawn in: its texture's mean colour when the file exists, else
  /// a colour for well-known ground names ("grass", "stone", "sand"...), else one made from the name.
  Color LayerColor(const std::string& texture);

 private:
  struct Mesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    Vec3 centre;  // bounding sphere in the mesh's own space
    float radius = 0;
  };
  /// One instance as the shaders take it: model matrix, colour, uv transform, emission + world size.
  struct Instance {
    float model[16];
    float color[4];
    float uv[4];
    float extra[4];
  };
  struct Batch {
    const Mesh* mesh = nullptr;
    uint32_t texture = 0;
    bool mirrored = false;
    std::vector<Instance> instances;
    std::vector<float> depth;  // per instance: how far its far side is, for the near-to-far order
    uint32_t lightMask = 0;    // the frame's point lights that reach its instances, drawn in its shader (bit i: light i)
    uint32_t addedLightMask = 0;  // lights far smaller than a member: added in a pass of their own
    std::size_t firstInstance = 0;  // where its instances start in the instance buffer once drawn
    float nearest = 0;  // the smallest of depth: groups are drawn nearest first
  };
  struct Generated {
    std::weak_ptr<const MeshGeometry> source;
    uint32_t version = 0;
    Mesh mesh;
  };
  struct Lights;
  struct View;

  /// The world pose of a transform with the scale of every level (a child of a scaled parent is
  /// scaled along the parent's axes), composed from the local poses; each transform once a frame
  /// (a figure's parts share their bones' chain).
  const Mat4& WorldOf(const Transform& t);
  Mesh Upload(const MeshGeometry& data);
  void Drop(Mesh& m);
  /// `coarse`: the primitive's coarse version when it has one (round shapes).
  const Mesh* MeshOf(const MeshRenderer& r, bool coarse = false);
  void Collect(const Mat4& viewProj, const Vec3& cameraPosition, const Lights& lights);
  void DrawShadowMap(const Lights& lights, const View& view);
  void DrawBatches(std::vector<Batch>& batches, bool depthOnly);
  /// Points the instance attributes of the bound vertex array at the batch's instances.
  void BindInstances(const Batch& batch);
  /// Adds the lights of addedLightMask to their groups, each inside its reach's screen rectangle.
  void DrawAddedLights(const std::vector<Batch>& batches, const View& view, int width, int height);
  void DrawTransparent(const View& view);
  void DrawTerrain(Terrain& terrain);
  void DrawSky(const View& view, const Lights& lights);
  void DrawParticles(const Mat4& viewProj, const Camera& camera);
  void UseMeshProgram(const View& view);
  /// The program for a group and its lights; sets the uniforms of those lights.
  uint32_t ProgramFor(const Batch& batch);
  /// Makes the map `resolution` texels each way; true when it was (re)created and holds nothing.
  bool EnsureShadowMap(int resolution);

  GlProfile profile_ = GlProfile::Desktop33;
  // Mesh programs by variant: bit 0 textured, bit 1 shadowed, bits 2 and up the point-light slots
  // (0, 1, 2, 4 or 8: a loop of fixed length, unrolled by the compiler).
  static constexpr int kLightSlotClasses = 5;
  uint32_t meshPrograms_[4 * kLightSlotClasses] = {};
  bool frameShadowed_ = false;  // the frame being drawn samples the shadow map
  const Lights* frameLights_ = nullptr;  // the point lights of the frame being drawn
  uint32_t addedLightPrograms_[2] = {};  // one light added to what is drawn: untextured, textured
  uint32_t depthProgram_ = 0, skyProgram_ = 0, particleProgram_ = 0;
  std::map<PrimitiveMesh, Mesh> meshes_, coarseMeshes_;
  std::map<const MeshGeometry*, Generated> generated_;
  Mesh grid_;
  uint32_t instanceVbo_ = 0;
  uint32_t emptyVao_ = 0;
  uint32_t particleVao_ = 0, particleVbo_ = 0;
  uint32_t shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowResolution_ = 0;
  // The map is redrawn every other frame (a frame between draws samples the last one, with its box):
  // a shadow a frame late does not show, and the pass is half the cost.
  ShadowFrustum shadowDrawn_;
  bool shadowValid_ = false;  // shadowDrawn_ is what the map holds
  int shadowAge_ = 0;         // frames since the map was drawn
  bool shadowsAllowed_ = true;
  std::vector<float> particleData_;
  std::vector<Batch> opaque_, casters_;
  std::vector<MeshRenderer*> renderers_;  // this frame's active mesh renderers (Collect finds them)
  std::unordered_map<const Transform*, Mat4> worldPoses_;  // this frame's, by WorldOf
  struct Transparent {
    const Mesh* mesh;
    uint32_t texture;
    bool mirrored;
    Instance instance;
    float distance;
    uint32_t lightMask;
  };
  std::vector<Transparent> transparent_;
  TextureCache textures_;
  Stats stats_;
  ReportedKeys reported_;
  int terrainFrame_ = 0;
};

}  // namespace engine::gl
