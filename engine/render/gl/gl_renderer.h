#pragma once
// The OpenGL 3.3 renderer of the world: what the main camera sees of every mesh renderer (its
// primitive mesh in its material's colour and texture), the active terrain (its cells in the
// colours of their layers), and every particle as a camera-facing quad. Lighting is simple:
// ambient light from the sky and the ground, the scene's first directional light (a default sun
// when there is none), and up to eight point and spot lights with a linear fall-off to their range.
//
// Needs a current OpenGL 3.3 core context for its whole life. Headless runs never create one.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/fx/renderer.h"
#include "engine/render/gl/gl_math.h"
#include "engine/render/gl/textures.h"

namespace engine {
class Camera;
class Terrain;
}  // namespace engine

namespace engine::gl {

class WorldRenderer {
 public:
  struct Stats {
    int meshes = 0;     // mesh renderers drawn
    int particles = 0;  // particles drawn
  };

  WorldRenderer() = default;
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  /// Compiles the shaders and uploads the meshes. False with the reason in `error`.
  bool Init(std::string& error);
  /// Draws the current runtime's scene over the whole `width` x `height` framebuffer.
  void Render(int width, int height);

  const Stats& stats() const { return stats_; }
  TextureCache& textures() { return textures_; }

  /// The colour a terrain layer is drawn in: its texture's mean colour when the file exists, else
  /// a colour for well-known ground names ("grass", "stone", "sand"...), else one made from the name.
  Color LayerColor(const std::string& texture);

 private:
  struct Mesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
  };
  struct Lights;
  Mesh Upload(const struct MeshData& data);
  void DrawMeshes(const Mat4& viewProj, const Lights& lights, bool transparent);
  void DrawTerrain(Terrain& terrain, const Mat4& viewProj, const Lights& lights);
  void DrawParticles(const Mat4& viewProj, const Camera& camera);
  void SetLights(const Lights& lights);

  uint32_t meshProgram_ = 0, particleProgram_ = 0;
  std::map<PrimitiveMesh, Mesh> meshes_;
  Mesh grid_;
  uint32_t particleVao_ = 0, particleVbo_ = 0;
  std::vector<float> particleData_;
  TextureCache textures_;
  Stats stats_;
  bool reportedNoCamera_ = false;
  int terrainFrame_ = 0;
};

}  // namespace engine::gl
