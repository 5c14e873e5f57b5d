/*
 * Draws the world for one frame with OpenGL: shadow map, terrain, opaque meshes, added lights,
 * sky, transparent meshes and particles, in that order. Init must succeed before the first Render.
 * Render sets up view and lights, Collect groups the visible opaque renderers by mesh, texture and
 * winding, and DrawBatches draws each group with one instanced call from a shared buffer. World
 * matrices and lights last one frame; meshes, programs and the shadow map are kept. UseMeshProgram
 * must come before the coloured passes, since it uploads the frame's uniforms and sets
 * frameShadowed_, which steers ProgramFor.
 */
#include "engine/render/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/camera/camera.h"
#include "engine/fx/environment.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/terrain.h"
#include "engine/platform/log.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/meshes.h"
#include "engine/render/gl/screen_rect.h"
#include "engine/render/gl/shadow_frustum.h"

namespace engine::gl {
namespace {

// Must not exceed the largest entry of kLightSlots: ProgramFor steps through that table until an
// entry is big enough and has no other stop. Each light also takes one bit of a 32-bit mask.
constexpr int kMaxPointLights = 8;
// The point-light slots of each program class; a group takes the smallest class its lights fit.
constexpr int kLightSlots[] = {0, 1, 2, 4, 8};
// A round shape whose radius is below this share of its distance is drawn coarse (about 12 pixels
// across at 720 lines and a 60 degree view).
constexpr float kCoarseShare = 0.02f;
// A point light reaching a member more than this many times its range across is drawn as a pass of
// its own (see Collect).
constexpr float kAddedLightShare = 2.0f;

// Gives -1 for a name the linked program does not use. The glUniform calls ignore location -1, so
// callers can set a uniform without knowing whether a variant has it.
GLint U(uint32_t program, const char* name) { return glGetUniformLocation(program, name); }

Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

/// The six planes of a view's clip volume (inside: a x + b y + c z + d >= 0), unit normals.
struct Frustum {
  float planes[6][4];
  explicit Frustum(const Mat4& m) {
    // A point is in view when x, y and z each lie between -w and w in clip space, so each plane is
    // the matrix's last row plus or minus one of the other rows: i = 0 stands for w + x >= 0, i =
    // 1 for w - x >= 0.
    for (int i = 0; i < 6; ++i) {
      const int row = i / 2;
      const float sign = i % 2 == 0 ? 1.0f : -1.0f;
      float len = 0;
      for (int c = 0; c < 4; ++c) {
        planes[i][c] = m.at(3, c) + sign * m.at(row, c);
        if (c < 3) len += planes[i][c] * planes[i][c];
      }
      // Unit normals turn the plane equation into a distance, which Sees compares with a radius.
      // The lower bound avoids a division by zero for a plane without a normal.
      len = std::sqrt(std::max(len, 1e-20f));
      for (float& v : planes[i]) v /= len;
    }
  }
  // Errs towards drawing: a sphere just outside a corner may pass, but one that touches the volume
  // is not refused. With radius 2, a centre 1.5 outside a plane stays and one 2.5 outside goes.
  bool Sees(Vec3 centre, float radius) const {
    for (const auto& p : planes) {
      if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3] < -radius) return false;
    }
    return true;
  }
};

// The length of the longest of the three axis columns. A scale of (1, 3, 2) gives 3, so a mesh
// radius of 0.5 counts as 1.5 in the world.
float MaxScale(const Mat4& m) {
  float best = 0;
  for (int c = 0; c < 3; ++c) {
    best = std::max(best, m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c));
  }
  return std::sqrt(best);
}

}  // namespace

// The lights of one frame. A light's index in `points` is also its bit in the light masks that
// Collect sets, so the order must stay as it is until the frame is drawn.
struct WorldRenderer::Lights {
  Vec3 sunDirection{0, -1, 0};
  Color sunColor{0, 0, 0, 1};
  struct Point {
    Vec3 position;
    float range;
    Color color;
    Vec3 spotDirection;
    float spotCos;  // -2: a point light
  };
  std::vector<Point> points;
};

// What the passes of one frame share about the camera and the shadow box. `environment` may be
// null: the passes then use fixed ambient colours and no fog, and no sky is drawn.
struct WorldRenderer::View {
  Mat4 viewProj;
  Vec3 position, forward, right, up;
  float tanHalfFov = 0.5f, aspect = 1;
  const Environment* environment = nullptr;
  bool shadows = false;
  ShadowFrustum shadow;
};

// Makes OpenGL calls, so the context that created these objects must still be current. Handles
// that are 0 are passed over.
WorldRenderer::~WorldRenderer() {
  for (auto& [kind, m] : meshes_) Drop(m);
  for (auto& [kind, m] : coarseMeshes_) Drop(m);
  for (auto& [key, g] : generated_) Drop(g.mesh);
  Drop(grid_);
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
  if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  for (uint32_t p : meshPrograms_) {
    if (p) glDeleteProgram(p);
  }
  for (uint32_t p : {addedLightPrograms_[0], addedLightPrograms_[1], depthProgram_, skyProgram_, particleProgram_}) {
    if (p) glDeleteProgram(p);
  }
}

// The reset at the end clears the handles, so dropping the same Mesh again deletes nothing.
void WorldRenderer::Drop(Mesh& m) {
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  m = Mesh{};
}

bool WorldRenderer::Init(GlProfile profile, std::string& error) {
  profile_ = profile;
  // The index spells out the variant: bit 0 is textured, bit 1 shadowed, and the rest selects an
  // entry of kLightSlots. 13 is binary 1101: textured, no shadows, entry 3 with 4 slots.
  // ProgramFor builds the same index, so both must change together.
  for (int v = 0; v < 4 * kLightSlotClasses; ++v) {
    std::string defines;
    if (v & 1) defines += "#define TEXTURED\n";
    if (v & 2) defines += "#define SHADOWED\n";
    if (const int slots = kLightSlots[v >> 2]) defines += "#define POINT_LIGHTS " + std::to_string(slots) + "\n";
    meshPrograms_[v] = LinkProgram(profile, kMeshVertex, kMeshFragment, error, defines);
    // Programs linked before the failure stay in their members, and the destructor deletes them.
    if (!meshPrograms_[v]) return false;
  }
  for (int textured = 0; textured < 2; ++textured) {
    addedLightPrograms_[textured] = LinkProgram(profile, kMeshVertex, kMeshFragment, error,
                                                std::string(textured ? "#define TEXTURED\n" : "") +
                                                    "#define ADDED_LIGHT\n#define POINT_LIGHTS 1\n");
    if (!addedLightPrograms_[textured]) return false;
  }
  depthProgram_ = LinkProgram(profile, kDepthVertex, kDepthFragment, error);
  if (!depthProgram_) return false;
  skyProgram_ = LinkProgram(profile, kSkyVertex, kSkyFragment, error);
  if (!skyProgram_) return false;
  particleProgram_ = LinkProgram(profile, kParticleVertex, kParticleFragment, error);
  if (!particleProgram_) return false;
  glGenBuffers(1, &instanceVbo_);
  for (PrimitiveMesh kind : {PrimitiveMesh::Cube, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                             PrimitiveMesh::Cylinder, PrimitiveMesh::Plane, PrimitiveMesh::Quad}) {
    meshes_[kind] = Upload(BuildPrimitive(kind));
  }
  for (PrimitiveMesh kind : {PrimitiveMesh::Sphere, PrimitiveMesh::Capsule, PrimitiveMesh::Cylinder}) {
    coarseMeshes_[kind] = Upload(BuildPrimitive(kind, true));
  }
  grid_ = Upload(BuildGrid(1, 1));
  // The core profile refuses to draw without a bound vertex array, even when the shader reads no
  // attributes; DrawSky binds this one.
  glGenVertexArrays(1, &emptyVao_);

  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  // Ten floats a vertex: position (3), corner (2), colour (4) and size (1), at byte offsets 0, 12,
  // 20 and 36. DrawParticles writes them in this order.
  const GLsizei stride = 10 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(9 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

WorldRenderer::Mesh WorldRenderer::Upload(const MeshGeometry& data) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  // The vertex array records this binding, which is why it is made while m.vao is bound. The index
  // buffer needs no further bind when the mesh is drawn.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  // The per-instance attributes read the instance buffer; DrawBatches points them at each group.
  for (GLuint a = 3; a <= 9; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  m.indexCount = static_cast<int>(data.indices.size());
  // The bounding sphere sits at the middle of the vertices' box and reaches to the farthest
  // vertex. Corners at -0.5 and 0.5 on each axis give centre 0 and radius 0.866. Without vertices
  // the Mesh keeps its initial values.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const MeshVertex& v : data.vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
  }
  if (!data.vertices.empty()) {
    m.centre = (lo + hi) * 0.5f;
    for (const MeshVertex& v : data.vertices) m.radius = std::max(m.radius, (v.position - m.centre).Length());
  }
  return m;
}

// Returns a pointer into one of the mesh caches, or null for a custom mesh without indices or a
// primitive that was not built. `coarse` has no effect on custom meshes or on shapes without a
// coarse version.
const WorldRenderer::Mesh* WorldRenderer::MeshOf(const MeshRenderer& r, bool coarse) {
  if (r.customMesh) {
    const MeshGeometry* key = r.customMesh.get();
    auto it = generated_.find(key);
    // The key is only an address. Once the source has expired, a new geometry can lie at the same
    // address with the same version, so both conditions are needed to notice an outdated upload.
    if (it != generated_.end() && (it->second.source.expired() || it->second.version != key->version)) {
      Drop(it->second.mesh);
      generated_.erase(it);
      it = generated_.end();
    }
    if (it == generated_.end()) {
      if (key->indices.empty()) return nullptr;
      Generated g{r.customMesh, key->version, Upload(*key)};
      it = generated_.emplace(key, g).first;
    }
    return &it->second.mesh;
  }
  if (coarse) {
    auto low = coarseMeshes_.find(r.mesh);
    if (low != coarseMeshes_.end()) return &low->second;
  }
  auto mesh = meshes_.find(r.mesh);
  return mesh == meshes_.end() ? nullptr : &mesh->second;
}

// Tries three sources in turn: the mean colour of the loaded texture, a known word within the
// name, and a colour hashed from the name. Case does not matter, and the first table entry that
// matches wins: "Sandstone" contains both "stone" and "sand" and gets the stone colour, because
// that entry comes first.
Color WorldRenderer::LayerColor(const std::string& texture) {
  if (textures_.Get(texture)) return textures_.MeanColor(texture);
  std::string name = texture;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::pair<const char*, Color> kKnown[] = {
      {"grass", {0.33f, 0.52f, 0.25f, 1}}, {"stone", {0.5f, 0.5f, 0.52f, 1}}, {"rock", {0.45f, 0.44f, 0.42f, 1}},
      {"sand", {0.78f, 0.7f, 0.5f, 1}},    {"mud", {0.4f, 0.3f, 0.2f, 1}},    {"dirt", {0.45f, 0.34f, 0.23f, 1}},
      {"snow", {0.92f, 0.94f, 0.96f, 1}},  {"road", {0.3f, 0.3f, 0.32f, 1}},  {"asphalt", {0.25f, 0.25f, 0.27f, 1}},
      {"concrete", {0.6f, 0.6f, 0.58f, 1}}, {"water", {0.2f, 0.35f, 0.55f, 1}}, {"wood", {0.55f, 0.38f, 0.22f, 1}}};
  for (const auto& [key, colour] : kKnown) {
    if (name.find(key) != std::string::npos) return colour;
  }
  // Anything else: a muted colour that stays the same for the same name.
  const std::size_t h = std::hash<std::string>{}(name);
  // Maps a byte of the hash to 0.3..0.7, so no channel gets very dark or very bright: 0 gives 0.3
  // and 255 gives 0.7.
  auto channel = [&](int shift) { return 0.3f + 0.4f * static_cast<float>((h >> shift) & 0xff) / 255.0f; };
  return {channel(0), channel(8), channel(16), 1};
}

// Works up through the parents and keeps every matrix it computes, so children of one parent share
// that work. The cache knows transforms only by address and does not notice movement, which is why
// Render empties it at the start of each frame.
const Mat4& WorldRenderer::WorldOf(const Transform& t) {
  auto found = worldPoses_.find(&t);
  if (found != worldPoses_.end()) return found->second;
  const Mat4 local = Mat4::Pose(t.localPosition(), t.localRotation(), t.localScale());
  // The parent's matrix stands on the left, so a point goes through the local pose first and the
  // parent's after it.
  const Mat4 world = t.parent() ? WorldOf(*t.parent()) * local : local;
  return worldPoses_.emplace(&t, world).first->second;
}

void WorldRenderer::Render(int width, int height) {
  stats_ = Stats{};
  worldPoses_.clear();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  Camera* camera = Camera::main();
  if (!camera) {
    if (reported_.First("noCamera")) {
      log::Error("Renderer: there is no main camera (an enabled Camera tagged MainCamera); only the UI is drawn.");
    }
    glClearColor(0.08f, 0.08f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  reported_.Forget("noCamera");

  View view;
  view.environment = Environment::Current();
  const Transform& ct = camera->transform();
  // A window of height 0, as when minimised, would otherwise divide by zero.
  view.aspect = static_cast<float>(std::max(1, width)) / static_cast<float>(std::max(1, height));
  // Keeps the planes apart, since both projections divide by their difference: near 0 and far 0
  // become 0.001 and 0.011.
  const float nearPlane = std::max(1e-3f, camera->nearClipPlane);
  const float farPlane = std::max(nearPlane + 1e-2f, camera->farClipPlane);
  const Mat4 projection = camera->orthographic ? Mat4::Orthographic(std::max(1e-3f, camera->orthographicSize),
                                                                   view.aspect, nearPlane, farPlane)
                                               : Mat4::Perspective(camera->fieldOfView, view.aspect, nearPlane, farPlane);
  view.viewProj = projection * ViewMatrix(ct.position(), ct.rotation());
  view.position = ct.position();
  view.forward = ct.forward();
  view.right = ct.right();
  view.up = ct.up();
  view.tanHalfFov = std::tan(Clamp(camera->fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);

  // Lights: the first directional light is the sun; point and spot lights whose reach is in view,
  // up to the limit.
  Lights lights;
  bool haveSun = false;
  const Frustum viewFrustum(view.viewProj);
  for (Light* l : Runtime::Get().FindObjectsOfType<Light>()) {
    if (!l->enabled() || l->intensity <= 0) continue;
    const Color c = Scaled(l->color, l->intensity);
    if (l->lightType == LightType::Directional) {
      // Directional lights after the first are ignored, not added to it.
      if (haveSun) continue;
      haveSun = true;
      lights.sunDirection = l->transform().forward().Normalized();
      lights.sunColor = c;
    } else if (static_cast<int>(lights.points.size()) < kMaxPointLights &&
               viewFrustum.Sees(l->transform().position(), std::max(0.01f, l->range))) {
      // spotCos is the cosine of half the cone angle: a 60 degree cone gives cos 30 = 0.866. No
      // cosine reaches -2, so that value can mark a point light. Once eight lights are taken,
      // later ones are left out in the order of the search, however near they are.
      const bool spot = l->lightType == LightType::Spot;
      lights.points.push_back({l->transform().position(), std::max(0.01f, l->range), c,
                               l->transform().forward().Normalized(),
                               spot ? std::cos(Clamp(l->spotAngle, 0.0f, 179.0f) * 0.5f * kDeg2Rad) : -2.0f});
    }
  }
  if (!haveSun) {
    // No sun in the scene: a soft light from high up in front, so that shapes still read.
    lights.sunDirection = (Quat::Euler(50, -30, 0) * Vec3::Forward()).Normalized();
    lights.sunColor = {0.75f, 0.72f, 0.68f, 1};
  }

  const Environment* env = view.environment;
  // Shadows need a sun that shines downwards from more than about 3 degrees above the horizon,
  // since the sine of that angle is 0.05. A flatter sun would stretch them across the whole box.
  view.shadows = shadowsAllowed_ && (!env || env->shadows) && lights.sunDirection.y < -0.05f;
  if (view.shadows) {
    const float radius = env ? Clamp(env->shadowDistance, 2.0f, 500.0f) : 30.0f;
    const int resolution = env ? std::clamp(env->shadowResolution, 128, 4096) : 1024;
    // A reallocated texture no longer holds the last map, so that map must not be reused.
    if (EnsureShadowMap(resolution)) shadowValid_ = false;
    view.shadow = FitShadow(ShadowFocus(view.position, view.forward, radius), lights.sunDirection, radius, resolution);
    // The last map serves one more frame when its box is nearly the one wanted (the same sun and
    // size, the centre moved by less than a tenth of the radius).
    const bool reuse = shadowValid_ && shadowAge_ < 1 && shadowDrawn_.radius == view.shadow.radius &&
                       shadowDrawn_.depthRange == view.shadow.depthRange &&
                       (shadowDrawn_.centre - view.shadow.centre).Length() < 0.1f * radius &&
                       (shadowDrawn_.sunDirection - view.shadow.sunDirection).Length() < 1e-3f;
    if (reuse) {
      // The kept map holds depths measured in its own box. Shading has to look it up with that
      // box's matrix; the newly fitted one would shift the shadows.
      view.shadow = shadowDrawn_;
      ++shadowAge_;
    } else {
      shadowDrawn_ = view.shadow;
      shadowAge_ = 0;
      shadowValid_ = true;
    }
  } else {
    // Makes the first frame after shadows return draw a new map instead of reusing one from before
    // the pause.
    shadowValid_ = false;
  }

  // Has to run before the shadow pass, which walks the renderers_ list filled here.
  Collect(view.viewProj, view.position, lights);
  // An age of 0 means the box was set in this frame and its map is still to be drawn. A reused map
  // has age 1, and the whole caster search is skipped.
  if (view.shadows && shadowAge_ == 0) {
    // The casters of the shadow map: every shadow-casting renderer inside the map's own box.
    casters_.clear();
    const Frustum box(view.shadow.viewProj);
    for (MeshRenderer* r : renderers_) {
      if (!r->enabled() || !r->castShadows) continue;
      const Material* material = r->sharedMaterial().get();
      // The same limit as in Collect: what is drawn as transparent casts no shadow.
      if (material && material->color().a < 0.999f) continue;
      const Mesh* mesh = MeshOf(*r);
      if (!mesh) continue;
      const Mat4& model = WorldOf(r->transform());
      const Vec3 centre = model.TransformPoint(mesh->centre);
      const float radius = mesh->radius * MaxScale(model);
      if (!box.Sees(centre, radius)) continue;
      // A shadow is softer than the shape: round shapes cast from their coarse version but near.
      if (radius < kCoarseShare * 4 * (centre - view.position).Length()) mesh = MeshOf(*r, true);
      // Depth needs neither texture nor winding, so casters are grouped by mesh alone.
      Batch* batch = nullptr;
      for (Batch& b : casters_) {
        if (b.mesh == mesh) batch = &b;
      }
      if (!batch) {
        casters_.push_back(Batch{mesh, 0, false, {}, {}, 0, 0, 0, 0});
        // Taken after the push_back, because growing the vector can move the batches.
        batch = &casters_.back();
      }
      Instance inst{};
      std::copy(model.m.begin(), model.m.end(), inst.model);
      batch->instances.push_back(inst);
      ++stats_.shadowCasters;
    }
    DrawShadowMap(lights, view);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  const Color bg = env ? env->horizonColor : camera->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);

  // Points at a local variable, so it is set back to null before Render returns. ProgramFor and
  // the added lights read it in between.
  frameLights_ = &lights;
  UseMeshProgram(view);
  if (Terrain* terrain = Terrain::activeTerrain()) DrawTerrain(*terrain);
  DrawBatches(opaque_, false);
  // Must directly follow the DrawBatches call for opaque_: it draws from the instance data that
  // call left in instanceVbo_, at the firstInstance offsets it stored. Another DrawBatches in
  // between would overwrite the buffer.
  DrawAddedLights(opaque_, view, width, height);
  // Comes before the blended passes, which mix with whatever colour is already behind them.
  if (env) DrawSky(view, lights);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blended surfaces are still tested against depth but do not write it; otherwise a near one
  // could hide another that is drawn after it.
  glDepthMask(GL_FALSE);
  DrawTransparent(view);
  DrawParticles(view.viewProj, *camera);
  // glClear leaves the depth buffer alone while the mask is off, and the next frame clears before
  // it sets the mask itself.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
  glUseProgram(0);
  frameLights_ = nullptr;
  ++terrainFrame_;
  // MeshOf replaces an expired entry only when the same address is asked for again. This sweep
  // finds the others every 120 frames.
  if (terrainFrame_ % 120 == 0) {
    // Generated meshes whose last owner has gone.
    for (auto it = generated_.begin(); it != generated_.end();) {
      if (it->second.source.expired()) {
        Drop(it->second.mesh);
        it = generated_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void WorldRenderer::Collect(const Mat4& viewProj, const Vec3& cameraPosition, const Lights& lights) {
  // The groups stay from the last frame with their allocated vectors and are only emptied here,
  // masks included. Those that get no instance this time are erased further down.
  for (Batch& b : opaque_) {
    b.instances.clear();
    b.depth.clear();
    b.lightMask = 0;
    b.addedLightMask = 0;
  }
  transparent_.clear();
  const Frustum frustum(viewProj);
  renderers_ = Runtime::Get().FindObjectsOfType<MeshRenderer>();
  for (MeshRenderer* r : renderers_) {
    if (!r->enabled()) continue;
    const Material* material = r->sharedMaterial().get();
    const Color colour = material ? material->color() : Color::White();
    if (colour.a <= 0.001f) continue;
    const Mesh* mesh = MeshOf(*r);
    if (!mesh) continue;
    const Mat4& model = WorldOf(r->transform());
    const Vec3 centre = model.TransformPoint(mesh->centre);
    const float radius = mesh->radius * MaxScale(model);
    if (!frustum.Sees(centre, radius)) {
      ++stats_.culled;
      continue;
    }
    // Far small round shapes (figures' limbs across the field) in their coarse version: a few
    // pixels across, they look the same, and a software rasteriser pays for every triangle.
    if (radius < kCoarseShare * (centre - cameraPosition).Length()) mesh = MeshOf(*r, true);
    Instance inst{};
    std::copy(model.m.begin(), model.m.end(), inst.model);
    inst.color[0] = colour.r;
    inst.color[1] = colour.g;
    inst.color[2] = colour.b;
    inst.color[3] = colour.a;
    uint32_t texture = 0;
    Vec2 scale{1, 1}, offset{0, 0};
    if (material) {
      texture = textures_.Get(material->mainTexture());
      // Set only for a texture that was found. A world size above 0 marks a texture laid out in
      // world units and is divided by the scale below: 4 with a scale of 2 ends up as 2.
      if (texture) inst.extra[3] = textures_.WorldSize(material->mainTexture());
      scale = material->GetTextureScale(Material::kMainTex);
      offset = material->GetTextureOffset(Material::kMainTex);
      if (material->IsKeywordEnabled("_EMISSION")) {
        const Color e = material->GetColor("_EmissionColor");
        inst.extra[0] = e.r;
        inst.extra[1] = e.g;
        inst.extra[2] = e.b;
      }
    }
    // A world-mapped texture repeats by the material's scale too.
    if (inst.extra[3] > 0 && scale.x > 0) inst.extra[3] /= scale.x;
    inst.uv[0] = scale.x;
    inst.uv[1] = scale.y;
    inst.uv[2] = offset.x;
    inst.uv[3] = offset.y;
    // Mirroring an odd number of axes turns the winding of the triangles around: scale (-1, 1, 1)
    // has determinant -1, but (-1, -1, 1) has 1. Front faces are chosen per draw call, so mirrored
    // instances need a group of their own.
    const bool mirrored = model.Determinant3() < 0;
    ++stats_.meshes;
    // The point lights that reach it: a group pays per pixel only for the lights of its members.
    // A light whose reach is a small part of a member (a lamp's pool on the ground) is added in its
    // own pass over that part of the screen instead.
    uint32_t lightMask = 0, bigMask = 0;
    for (std::size_t i = 0; i < lights.points.size(); ++i) {
      const Lights::Point& l = lights.points[i];
      // Two spheres that do not overlap: with radius 1 and range 5, a light 6 or more away is
      // skipped.
      if ((centre - l.position).Length() >= radius + l.range) continue;
      lightMask |= 1u << i;
      // For a range of 5, a member with a radius above 10 counts as big and the light goes to the
      // added pass.
      if (radius > kAddedLightShare * l.range) bigMask |= 1u << i;
    }
    if (colour.a < 0.999f) {
      // Carries the full light mask, big lights included, because the added pass draws opaque
      // groups only.
      transparent_.push_back({mesh, texture, mirrored, inst, (centre - cameraPosition).Length(), lightMask});
      continue;
    }
    Batch* batch = nullptr;
    for (Batch& b : opaque_) {
      if (b.mesh == mesh && b.texture == texture && b.mirrored == mirrored) {
        batch = &b;
        break;
      }
    }
    if (!batch) {
      opaque_.push_back(Batch{mesh, texture, mirrored, {}, {}, 0, 0, 0, 0});
      batch = &opaque_.back();
    }
    batch->lightMask |= lightMask;
    batch->addedLightMask |= bigMask;
    batch->instances.push_back(inst);
    // Measures to the member's far side, not its centre: a ground of radius 50 whose centre is 10
    // away sorts at 60, behind a figure of radius 1 at distance 20, which sorts at 21.
    batch->depth.push_back((centre - cameraPosition).Length() + mesh->radius * MaxScale(model));
  }
  // Groups that emptied (their renderers went) are dropped; a mesh that went with its geometry
  // must not stay referenced.
  opaque_.erase(std::remove_if(opaque_.begin(), opaque_.end(), [](const Batch& b) { return b.instances.empty(); }),
                opaque_.end());
  // Near things first, within a group and across groups, so that the depth test spares the pixels
  // they hide (the big ground, whose far side is far, last).
  std::vector<std::size_t> order;
  std::vector<Instance> sorted;
  for (Batch& b : opaque_) {
    // A light that is big for one member is added for the whole group in its own pass, so it
    // leaves the ordinary mask; otherwise it would count twice. Mask 0111 with added mask 0010
    // leaves 0101.
    b.lightMask &= ~b.addedLightMask;
    order.resize(b.instances.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return b.depth[x] < b.depth[y]; });
    sorted.clear();
    for (std::size_t i : order) sorted.push_back(b.instances[i]);
    // From here on `depth` no longer matches `instances`: it keeps the order of collection.
    b.instances.swap(sorted);
    // order[0] exists because the empty groups were erased above.
    b.nearest = b.depth[order[0]];
  }
  std::stable_sort(opaque_.begin(), opaque_.end(), [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
}

// True when the texture was allocated anew, even if the framebuffer then turns out unusable, so
// the caller knows that the old contents are gone. A repeated call with the same size does
// nothing.
bool WorldRenderer::EnsureShadowMap(int resolution) {
  if (shadowFbo_ && shadowResolution_ == resolution) return false;
  if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A lookup through a shadow sampler now returns the result of a depth comparison instead of the
  // depth. With linear filtering the results of neighbouring texels can be blended, which softens
  // the edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  const GLenum none = GL_NONE;
  // The framebuffer has a depth attachment alone. With a colour buffer still selected for drawing
  // or reading, OpenGL 3.3 would count it as incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::Error("Renderer: the shadow map cannot be drawn into on this driver; the world is drawn without shadows.");
    // The caller has already set view.shadows for this frame, so DrawShadowMap and UseMeshProgram
    // check this flag again.
    shadowsAllowed_ = false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadowResolution_ = resolution;
  return true;
}

void WorldRenderer::DrawShadowMap(const Lights& lights, const View& view) {
  (void)lights;
  if (!shadowsAllowed_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowResolution_, shadowResolution_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_CULL_FACE);  // thin quads and open shapes cast from either side
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths a little away from the light, so that rounding does not make a
  // surface shadow itself. The first value grows with the slope of the triangle, the second is a
  // constant step.
  glPolygonOffset(1.5f, 3.0f);
  // Stays bound for all casters: with depthOnly set, DrawBatches does not choose a program.
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(U(depthProgram_, "uViewProj"), 1, GL_FALSE, view.shadow.viewProj.data());
  DrawBatches(casters_, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // glClear obeys the colour mask as well, so without this the screen would not be cleared next.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Uniform values belong to a program, so each variant that can be picked this frame gets the
// shared ones here, once. ProgramFor then adds only the point lights of a group.
void WorldRenderer::UseMeshProgram(const View& view) {
  const bool shadows = view.shadows && shadowsAllowed_;
  frameShadowed_ = shadows;
  if (shadows) {
    // The shadow map stays on unit 1. Unit 0 is made active again because DrawBatches binds its
    // textures to whichever unit is active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glActiveTexture(GL_TEXTURE0);
  }
  const Environment* env = view.environment;
  const Color sky = env ? env->skyAmbient : Color{0.42f, 0.45f, 0.52f, 1};
  const Color ground = env ? env->groundAmbient : Color{0.24f, 0.22f, 0.2f, 1};
  const Color fog = env ? env->horizonColor : Color{0, 0, 0, 1};
  const Lights& lights = *frameLights_;
  for (int v = 0; v < 4 * kLightSlotClasses; ++v) {
    // ProgramFor picks by frameShadowed_, so variants with the other shadow setting are not used
    // this frame and keep old values.
    if (((v & 2) != 0) != shadows) continue;
    const uint32_t p = meshPrograms_[v];
    glUseProgram(p);
    glUniformMatrix4fv(U(p, "uViewProj"), 1, GL_FALSE, view.viewProj.data());
    glUniform1i(U(p, "uTexture"), 0);
    glUniform1i(U(p, "uShadowMap"), 1);
    if (shadows) {
      // The map's clip space to its texture space: x 0.5 + 0.5 each way (the box is orthographic,
      // so the shader need not divide).
      const Mat4 toTexture = Mat4::Translation({0.5f, 0.5f, 0.5f}) * Mat4::Scaling({0.5f, 0.5f, 0.5f});
      glUniformMatrix4fv(U(p, "uShadowMatrix"), 1, GL_FALSE, (toTexture * view.shadow.viewProj).data());
      // The width of one map texel in the world: radius 30 on 1024 texels gives about 0.059.
      // Divided by the depth range it becomes a share of the map's 0..1 depth, so a coarser map
      // gets a larger bias.
      const float texelMetres = 2 * view.shadow.radius / static_cast<float>(shadowResolution_);
      glUniform1f(U(p, "uShadowBias"), texelMetres / std::max(1.0f, view.shadow.depthRange));
    } else {
      glUniformMatrix4fv(U(p, "uShadowMatrix"), 1, GL_FALSE, Mat4::Identity().data());
    }
    glUniform3f(U(p, "uSunDirection"), lights.sunDirection.x, lights.sunDirection.y, lights.sunDirection.z);
    glUniform3f(U(p, "uSunColor"), lights.sunColor.r, lights.sunColor.g, lights.sunColor.b);
    glUniform3f(U(p, "uSkyAmbient"), sky.r, sky.g, sky.b);
    glUniform3f(U(p, "uGroundAmbient"), ground.r, ground.g, ground.b);
    glUniform3f(U(p, "uCameraPosition"), view.position.x, view.position.y, view.position.z);
    glUniform3f(U(p, "uFogColor"), fog.r, fog.g, fog.b);
    glUniform1f(U(p, "uFogDensity"), env ? std::max(0.0f, env->fogDensity) : 0.0f);
  }
}

// Binds the smallest program with room for the group's lights and uploads them packed from slot 0.
// Relies on UseMeshProgram having run this frame for everything else.
uint32_t WorldRenderer::ProgramFor(const Batch& batch) {
  int picked[kMaxPointLights];
  int n = 0;
  if (frameLights_) {
    for (std::size_t i = 0; i < frameLights_->points.size() && n < kMaxPointLights; ++i) {
      if (batch.lightMask & (1u << i)) picked[n++] = static_cast<int>(i);
    }
  }
  // Three lights pass over the entries 0, 1 and 2 and stop at class 3 with its 4 slots; the fourth
  // slot then holds the neutral values. Textured and shadowed, that is program 1 + 2 + 12 = 15.
  int slotClass = 0;
  while (kLightSlots[slotClass] < n) ++slotClass;
  const uint32_t p = meshPrograms_[(batch.texture ? 1 : 0) | (frameShadowed_ ? 2 : 0) | (slotClass << 2)];
  glUseProgram(p);
  const int slots = kLightSlots[slotClass];
  if (slots == 0) return p;
  // Slots beyond the group's lights add nothing: no colour, and a reach of one metre.
  float pos[4 * kMaxPointLights] = {}, col[3 * kMaxPointLights] = {}, spot[4 * kMaxPointLights] = {};
  for (int k = 0; k < slots; ++k) {
    pos[4 * k + 3] = 1;
    spot[4 * k + 3] = -2;
  }
  for (int k = 0; k < n; ++k) {
    const Lights::Point& l = frameLights_->points[static_cast<std::size_t>(picked[k])];
    pos[4 * k] = l.position.x;
    pos[4 * k + 1] = l.position.y;
    pos[4 * k + 2] = l.position.z;
    // Stored as the inverse of the range. Render keeps each range at 0.01 or more, so this does
    // not divide by zero.
    pos[4 * k + 3] = 1.0f / l.range;
    col[3 * k] = l.color.r;
    col[3 * k + 1] = l.color.g;
    col[3 * k + 2] = l.color.b;
    spot[4 * k] = l.spotDirection.x;
    spot[4 * k + 1] = l.spotDirection.y;
    spot[4 * k + 2] = l.spotDirection.z;
    spot[4 * k + 3] = l.spotCos;
  }
  glUniform4fv(U(p, "uPointPosition"), slots, pos);
  glUniform3fv(U(p, "uPointColor"), slots, col);
  glUniform4fv(U(p, "uPointSpot"), slots, spot);
  return p;
}

void WorldRenderer::DrawBatches(std::vector<Batch>& batches, bool depthOnly) {
  // Every group's instances in one upload; each group's draw points the instance attributes at
  // its own part (OpenGL ES 3.0 has no base-instance draw).
  std::size_t total = 0;
  for (const Batch& b : batches) total += b.instances.size();
  if (total == 0) return;
  std::vector<Instance> all;
  all.reserve(total);
  for (const Batch& b : batches) all.insert(all.end(), b.instances.begin(), b.instances.end());
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Replaces the whole buffer, so the driver can supply new storage instead of waiting for earlier
  // draws that still read the old one. It also makes the firstInstance values of previously drawn
  // batches meaningless.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(Instance)), all.data(), GL_STREAM_DRAW);
  std::size_t first = 0;
  for (Batch& b : batches) {
    if (b.instances.empty()) continue;
    // Kept in the group because DrawAddedLights binds the same part again. Groups of 3, 5 and 2
    // instances start at 0, 3 and 8.
    b.firstInstance = first;
    BindInstances(b);
    if (!depthOnly) {
      // The z mirror makes world-counter-clockwise faces clockwise on screen; a mirroring model
      // matrix turns them back.
      glFrontFace(b.mirrored ? GL_CCW : GL_CW);
      ProgramFor(b);
      glBindTexture(GL_TEXTURE_2D, b.texture);
      ++stats_.drawCalls;
    }
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instances.size()));
    (depthOnly ? stats_.shadowTriangles : stats_.triangles) += b.mesh->indexCount / 3 * static_cast<int>(b.instances.size());
    first += b.instances.size();
  }
}

// The attribute pointers are stored in the mesh's vertex array, and groups with a different
// texture or winding can share that mesh, so they are set anew for every draw.
void WorldRenderer::BindInstances(const Batch& b) {
  glBindVertexArray(b.mesh->vao);
  // glVertexAttribPointer records the buffer bound at the time of the call, so this bind must come
  // first.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const std::size_t base = b.firstInstance * sizeof(Instance);
  const GLsizei stride = sizeof(Instance);
  // A 4 x 4 matrix takes four attribute locations, one per column: 3 to 6, 16 bytes apart.
  for (GLuint c = 0; c < 4; ++c) {
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, model) + c * 4 * sizeof(float)));
  }
  glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, uv)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, extra)));
}

// Draws the groups once more for each light that is big in them and adds the result to the colours
// on the screen. The second draw lands on depths already written, so it relies on the GL_LEQUAL
// set in Render; GL_LESS would reject it.
void WorldRenderer::DrawAddedLights(const std::vector<Batch>& batches, const View& view, int width, int height) {
  const Environment* env = view.environment;
  bool started = false;
  for (std::size_t i = 0; i < frameLights_->points.size(); ++i) {
    const Lights::Point& l = frameLights_->points[i];
    const ScreenRect reach = SphereOnScreen(view.viewProj, l.position, l.range, width, height);
    if (reach.empty()) continue;
    for (const Batch& b : batches) {
      if (!(b.addedLightMask & (1u << i)) || b.instances.empty()) continue;
      // State and shared uniforms are set up at the first group that needs them, so a frame
      // without such a light changes nothing.
      if (!started) {
        started = true;
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glDepthMask(GL_FALSE);
        glEnable(GL_SCISSOR_TEST);
        for (uint32_t p : addedLightPrograms_) {
          glUseProgram(p);
          glUniformMatrix4fv(U(p, "uViewProj"), 1, GL_FALSE, view.viewProj.data());
          glUniform1i(U(p, "uTexture"), 0);
          glUniform3f(U(p, "uCameraPosition"), view.position.x, view.position.y, view.position.z);
          glUniform1f(U(p, "uFogDensity"), env ? std::max(0.0f, env->fogDensity) : 0.0f);
        }
      }
      // Limits the draw to the rectangle the light can reach, although the whole group is
      // submitted again.
      glScissor(reach.x, reach.y, reach.width, reach.height);
      const uint32_t p = addedLightPrograms_[b.texture ? 1 : 0];
      glUseProgram(p);
      glUniform4f(U(p, "uPointPosition"), l.position.x, l.position.y, l.position.z, 1.0f / l.range);
      glUniform3f(U(p, "uPointColor"), l.color.r, l.color.g, l.color.b);
      glUniform4f(U(p, "uPointSpot"), l.spotDirection.x, l.spotDirection.y, l.spotDirection.z, l.spotCos);
      BindInstances(b);
      glFrontFace(b.mirrored ? GL_CCW : GL_CW);
      glBindTexture(GL_TEXTURE_2D, b.texture);
      glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.instances.size()));
      stats_.triangles += b.mesh->indexCount / 3 * static_cast<int>(b.instances.size());
      ++stats_.drawCalls;
    }
  }
  if (started) {
    // Left on, the scissor would cut the sky and all later passes down to the last light's
    // rectangle.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
}

void WorldRenderer::DrawTransparent(const View& view) {
  if (transparent_.empty()) return;
  (void)view;
  // Farthest first, since each surface is blended over what is already on the screen.
  std::sort(transparent_.begin(), transparent_.end(),
            [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
  // One group is refilled for each mesh and drawn on its own; joining equal meshes into one call
  // would break the order by distance.
  std::vector<Batch> one(1);
  for (const Transparent& t : transparent_) {
    one[0].mesh = t.mesh;
    one[0].texture = t.texture;
    one[0].mirrored = t.mirrored;
    one[0].instances.assign(1, t.instance);
    one[0].lightMask = t.lightMask;
    DrawBatches(one, false);
  }
}

void WorldRenderer::DrawTerrain(Terrain& terrain) {
  const TerrainData& d = terrain.terrainData;
  const int w = std::max(1, d.alphamapWidth), h = std::max(1, d.alphamapHeight);
  const std::string key = "#terrain";
  // The cell colours change rarely; rebuild them twice a second.
  if (terrainFrame_ % 30 == 0 || !textures_.Get(key)) {
    std::vector<Color> layers;
    for (const TerrainLayer& l : d.terrainLayers) layers.push_back(LayerColor(l.diffuseTexture));
    // Guarantees one layer, so the fallback to layers[0] below has something to read.
    if (layers.empty()) layers.push_back({0.4f, 0.45f, 0.35f, 1});
    std::vector<uint8_t> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::vector<float> weights = d.CellWeights(x, y);
        float r = 0, g = 0, b = 0, total = 0;
        for (std::size_t i = 0; i < layers.size(); ++i) {
          // A layer without a weight counts as 0, and negative weights are raised to 0.
          const float wgt = i < weights.size() ? std::max(0.0f, weights[i]) : 0.0f;
          r += layers[i].r * wgt;
          g += layers[i].g * wgt;
          b += layers[i].b * wgt;
          total += wgt;
        }
        // A cell without any weight shows the first layer and avoids a division by zero.
        if (total <= 0) {
          r = layers[0].r;
          g = layers[0].g;
          b = layers[0].b;
          total = 1;
        }
        uint8_t* t = &texels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
        // Dividing by the total means the weights need not add up to 1: 1 and 3 mix as a quarter
        // and three quarters. The 0.5 rounds to the nearest step, so 0.5 becomes 128 where plain
        // truncation gives 127.
        t[0] = static_cast<uint8_t>(Clamp01(r / total) * 255 + 0.5f);
        t[1] = static_cast<uint8_t>(Clamp01(g / total) * 255 + 0.5f);
        t[2] = static_cast<uint8_t>(Clamp01(b / total) * 255 + 0.5f);
        t[3] = 255;
      }
    }
    textures_.Upload(key, w, h, texels.data(), true);
  }
  // The grid built once in Init is stretched to the terrain's width and depth; its height is left
  // at scale 1.
  const Mat4 model = Mat4::Translation(terrain.GetPosition()) * Mat4::Scaling({d.size.x, 1, d.size.z});
  std::vector<Batch> one(1);
  one[0].mesh = &grid_;
  one[0].texture = textures_.Get(key);
  one[0].mirrored = model.Determinant3() < 0;
  // The ground takes every point light of the frame. ProgramFor reads only as many bits as there
  // are lights, so the surplus ones do no harm.
  one[0].lightMask = ~0u;
  Instance inst{};
  std::copy(model.m.begin(), model.m.end(), inst.model);
  inst.color[0] = inst.color[1] = inst.color[2] = inst.color[3] = 1;
  inst.uv[0] = inst.uv[1] = 1;
  one[0].instances.push_back(inst);
  DrawBatches(one, false);
}

// Needs an environment, which Render checks before the call.
void WorldRenderer::DrawSky(const View& view, const Lights& lights) {
  const Environment& env = *view.environment;
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  // Half the view's height and width at distance 1: 60 degrees at 16:9 give 0.577 and 1.026.
  // Forward plus or minus the scaled right and up vectors then points through the corners of the
  // screen.
  const float ty = view.tanHalfFov, tx = ty * view.aspect;
  const uint32_t p = skyProgram_;
  glUniform3f(U(p, "uForward"), view.forward.x, view.forward.y, view.forward.z);
  glUniform3f(U(p, "uRight"), view.right.x * tx, view.right.y * tx, view.right.z * tx);
  glUniform3f(U(p, "uUp"), view.up.x * ty, view.up.y * ty, view.up.z * ty);
  glUniform3f(U(p, "uSkyColor"), env.skyColor.r, env.skyColor.g, env.skyColor.b);
  glUniform3f(U(p, "uHorizonColor"), env.horizonColor.r, env.horizonColor.g, env.horizonColor.b);
  // sunDirection is the way the light travels, so the sun itself lies the opposite way.
  const Vec3 toSun = -lights.sunDirection;
  glUniform3f(U(p, "uToSun"), toSun.x, toSun.y, toSun.z);
  glUniform3f(U(p, "uSunColor"), lights.sunColor.r, lights.sunColor.g, lights.sunColor.b);
  glBindVertexArray(emptyVao_);
  // A single triangle without vertex data: the bound vertex array has no attributes, so the
  // corners can come only from the vertex number.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void WorldRenderer::DrawParticles(const Mat4& viewProj, const Camera& camera) {
  particleData_.clear();
  // The two triangles of a square as corner signs, with the corners (-1, -1) and (1, 1) used
  // twice.
  static const float kCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (ParticleSystem* ps : Runtime::Get().FindObjectsOfType<ParticleSystem>()) {
    if (!ps->enabled()) continue;
    for (const Particle& pt : ps->particles()) {
      for (const auto& c : kCorners) {
        const float v[10] = {pt.position.x, pt.position.y, pt.position.z, c[0],       c[1],
                             pt.color.r,    pt.color.g,    pt.color.b,    pt.color.a, pt.size};
        // Each particle adds 6 vertices of 10 floats: 100 particles make 6000 floats, or 24000
        // bytes.
        particleData_.insert(particleData_.end(), v, v + 10);
      }
      ++stats_.particles;
    }
  }
  if (particleData_.empty()) return;
  // The batches before this leave their own front-face setting behind; with culling off, the
  // squares do not depend on it.
  glDisable(GL_CULL_FACE);
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(U(particleProgram_, "uViewProj"), 1, GL_FALSE, viewProj.data());
  // The camera's own axes go to the shader, so the squares can be spread along them and face the
  // viewer.
  const Vec3 right = camera.transform().right();
  const Vec3 up = camera.transform().up();
  glUniform3f(U(particleProgram_, "uRight"), right.x, right.y, right.z);
  glUniform3f(U(particleProgram_, "uUp"), up.x, up.y, up.z);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)), particleData_.data(),
               GL_STREAM_DRAW);
  // Ten floats a vertex, the same layout as the stride in Init.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleData_.size() / 10));
  ++stats_.drawCalls;
  glEnable(GL_CULL_FACE);
}

}  // namespace engine::gl
