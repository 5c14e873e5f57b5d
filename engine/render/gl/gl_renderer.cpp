#include "engine/render/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "engine/camera/camera.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/terrain.h"
#include "engine/platform/log.h"
#include "engine/render/gl/gl.h"
#include "engine/render/gl/meshes.h"

namespace engine::gl {
namespace {

constexpr int kMaxPointLights = 8;

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform int uHasTexture;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
uniform vec3 uEmission;
uniform vec3 uSunDirection;   // the way the light travels
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform int uPointCount;
uniform vec4 uPointPosition[8];   // xyz, range
uniform vec3 uPointColor[8];
uniform vec4 uPointSpot[8];       // direction xyz, cosine of half the cone (-2: no cone)
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec4 base = uColor;
  if (uHasTexture == 1) base *= texture(uTexture, vUv * uUvScale + uUvOffset);
  vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  light += uSunColor * max(dot(n, -uSunDirection), 0.0);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPosition[i].xyz - vWorld;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float fall = clamp(1.0 - dist / max(uPointPosition[i].w, 1e-4), 0.0, 1.0);
    if (uPointSpot[i].w > -1.5 && dot(-l, uPointSpot[i].xyz) < uPointSpot[i].w) fall = 0.0;
    light += uPointColor[i] * fall * fall * max(dot(n, l), 0.0);
  }
  fragColor = vec4(base.rgb * light + uEmission, base.a);
}
)";

const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aCentre;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSize;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 world = aCentre + (uRight * aCorner.x + uUp * aCorner.y) * (aSize * 0.5);
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  // A soft round spot.
  float r = length(vCorner);
  float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
  if (a <= 0.003) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

uint32_t Compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("a shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

uint32_t Link(const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("a shader program does not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

GLint U(uint32_t program, const char* name) { return glGetUniformLocation(program, name); }

void SetMat3(uint32_t program, const char* name, const Mat4& m) {
  const float v[9] = {m.at(0, 0), m.at(1, 0), m.at(2, 0), m.at(0, 1), m.at(1, 1),
                      m.at(2, 1), m.at(0, 2), m.at(1, 2), m.at(2, 2)};
  glUniformMatrix3fv(U(program, name), 1, GL_FALSE, v);
}

/// The world pose of a transform with the scale of every level (a child of a scaled parent is
/// scaled along the parent's axes), composed from the local poses.
Mat4 WorldMatrix(const Transform& t) {
  Mat4 local = Mat4::Pose(t.localPosition(), t.localRotation(), t.localScale());
  return t.parent() ? WorldMatrix(*t.parent()) * local : local;
}

Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

}  // namespace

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

WorldRenderer::~WorldRenderer() {
  auto drop = [](Mesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
  };
  for (auto& [kind, m] : meshes_) drop(m);
  drop(grid_);
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
  if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
  if (meshProgram_) glDeleteProgram(meshProgram_);
  if (particleProgram_) glDeleteProgram(particleProgram_);
}

bool WorldRenderer::Init(std::string& error) {
  meshProgram_ = Link(kMeshVertex, kMeshFragment, error);
  if (!meshProgram_) return false;
  particleProgram_ = Link(kParticleVertex, kParticleFragment, error);
  if (!particleProgram_) return false;
  for (PrimitiveMesh kind : {PrimitiveMesh::Cube, PrimitiveMesh::Sphere, PrimitiveMesh::Capsule,
                             PrimitiveMesh::Cylinder, PrimitiveMesh::Plane, PrimitiveMesh::Quad}) {
    meshes_[kind] = Upload(BuildPrimitive(kind));
  }
  grid_ = Upload(BuildGrid(1, 1));

  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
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

WorldRenderer::Mesh WorldRenderer::Upload(const MeshData& data) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
               GL_STATIC_DRAW);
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
  glBindVertexArray(0);
  m.indexCount = static_cast<int>(data.indices.size());
  return m;
}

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
  auto channel = [&](int shift) { return 0.3f + 0.4f * static_cast<float>((h >> shift) & 0xff) / 255.0f; };
  return {channel(0), channel(8), channel(16), 1};
}

void WorldRenderer::Render(int width, int height) {
  stats_ = Stats{};
  glViewport(0, 0, width, height);
  Camera* camera = Camera::main();
  if (!camera) {
    if (!reportedNoCamera_) {
      reportedNoCamera_ = true;
      log::Error("Renderer: there is no main camera (an enabled Camera tagged MainCamera); only the UI is drawn.");
    }
    glClearColor(0.08f, 0.08f, 0.09f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  reportedNoCamera_ = false;
  const Color bg = camera->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const Transform& ct = camera->transform();
  const float aspect = static_cast<float>(std::max(1, width)) / static_cast<float>(std::max(1, height));
  const float nearPlane = std::max(1e-3f, camera->nearClipPlane);
  const float farPlane = std::max(nearPlane + 1e-2f, camera->farClipPlane);
  const Mat4 projection = camera->orthographic
                              ? Mat4::Orthographic(std::max(1e-3f, camera->orthographicSize), aspect, nearPlane, farPlane)
                              : Mat4::Perspective(camera->fieldOfView, aspect, nearPlane, farPlane);
  const Mat4 viewProj = projection * ViewMatrix(ct.position(), ct.rotation());

  // Lights: the first directional light is the sun; point and spot lights up to the limit.
  Lights lights;
  bool haveSun = false;
  for (Light* l : Runtime::Get().FindObjectsOfType<Light>()) {
    if (!l->enabled() || l->intensity <= 0) continue;
    const Color c = Scaled(l->color, l->intensity);
    if (l->lightType == LightType::Directional) {
      if (haveSun) continue;
      haveSun = true;
      lights.sunDirection = l->transform().forward().Normalized();
      lights.sunColor = c;
    } else if (static_cast<int>(lights.points.size()) < kMaxPointLights) {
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

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);

  if (Terrain* terrain = Terrain::activeTerrain()) DrawTerrain(*terrain, viewProj, lights);
  DrawMeshes(viewProj, lights, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawMeshes(viewProj, lights, true);
  DrawParticles(viewProj, *camera);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
  glUseProgram(0);
  ++terrainFrame_;
}

void WorldRenderer::SetLights(const Lights& lights) {
  const uint32_t p = meshProgram_;
  glUniform3f(U(p, "uSunDirection"), lights.sunDirection.x, lights.sunDirection.y, lights.sunDirection.z);
  glUniform3f(U(p, "uSunColor"), lights.sunColor.r, lights.sunColor.g, lights.sunColor.b);
  glUniform3f(U(p, "uSkyAmbient"), 0.42f, 0.45f, 0.52f);
  glUniform3f(U(p, "uGroundAmbient"), 0.24f, 0.22f, 0.2f);
  float pos[4 * kMaxPointLights] = {}, col[3 * kMaxPointLights] = {}, spot[4 * kMaxPointLights] = {};
  const int n = static_cast<int>(lights.points.size());
  for (int i = 0; i < n; ++i) {
    const auto& l = lights.points[static_cast<std::size_t>(i)];
    pos[4 * i] = l.position.x;
    pos[4 * i + 1] = l.position.y;
    pos[4 * i + 2] = l.position.z;
    pos[4 * i + 3] = l.range;
    col[3 * i] = l.color.r;
    col[3 * i + 1] = l.color.g;
    col[3 * i + 2] = l.color.b;
    spot[4 * i] = l.spotDirection.x;
    spot[4 * i + 1] = l.spotDirection.y;
    spot[4 * i + 2] = l.spotDirection.z;
    spot[4 * i + 3] = l.spotCos;
  }
  glUniform1i(U(p, "uPointCount"), n);
  glUniform4fv(U(p, "uPointPosition"), kMaxPointLights, pos);
  glUniform3fv(U(p, "uPointColor"), kMaxPointLights, col);
  glUniform4fv(U(p, "uPointSpot"), kMaxPointLights, spot);
}

void WorldRenderer::DrawMeshes(const Mat4& viewProj, const Lights& lights, bool transparent) {
  const uint32_t p = meshProgram_;
  glUseProgram(p);
  glUniformMatrix4fv(U(p, "uViewProj"), 1, GL_FALSE, viewProj.data());
  glUniform1i(U(p, "uTexture"), 0);
  SetLights(lights);
  glActiveTexture(GL_TEXTURE0);
  for (MeshRenderer* r : Runtime::Get().FindObjectsOfType<MeshRenderer>()) {
    if (!r->enabled()) continue;
    const Material* material = r->sharedMaterial().get();
    const Color colour = material ? material->color() : Color::White();
    if ((colour.a < 0.999f) != transparent) continue;
    if (colour.a <= 0.001f) continue;
    auto mesh = meshes_.find(r->mesh);
    if (mesh == meshes_.end()) continue;

    const Mat4 model = WorldMatrix(r->transform());
    glUniformMatrix4fv(U(p, "uModel"), 1, GL_FALSE, model.data());
    SetMat3(p, "uNormalMatrix", model.NormalMatrix());
    // The z mirror makes world-counter-clockwise faces clockwise on screen; a mirroring model
    // matrix turns them back.
    glFrontFace(model.Determinant3() < 0 ? GL_CCW : GL_CW);
    glUniform4f(U(p, "uColor"), colour.r, colour.g, colour.b, colour.a);

    uint32_t texture = 0;
    Vec2 scale{1, 1}, offset{0, 0};
    Color emission{0, 0, 0, 1};
    if (material) {
      texture = textures_.Get(material->mainTexture());
      scale = material->GetTextureScale(Material::kMainTex);
      offset = material->GetTextureOffset(Material::kMainTex);
      if (material->IsKeywordEnabled("_EMISSION")) emission = material->GetColor("_EmissionColor");
    }
    glUniform1i(U(p, "uHasTexture"), texture ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform2f(U(p, "uUvScale"), scale.x, scale.y);
    glUniform2f(U(p, "uUvOffset"), offset.x, offset.y);
    glUniform3f(U(p, "uEmission"), emission.r, emission.g, emission.b);

    glBindVertexArray(mesh->second.vao);
    glDrawElements(GL_TRIANGLES, mesh->second.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats_.meshes;
  }
}

void WorldRenderer::DrawTerrain(Terrain& terrain, const Mat4& viewProj, const Lights& lights) {
  const TerrainData& d = terrain.terrainData;
  const int w = std::max(1, d.alphamapWidth), h = std::max(1, d.alphamapHeight);
  const std::string key = "#terrain";
  // The cell colours change rarely; rebuild them twice a second.
  if (terrainFrame_ % 30 == 0 || !textures_.Get(key)) {
    std::vector<Color> layers;
    for (const TerrainLayer& l : d.terrainLayers) layers.push_back(LayerColor(l.diffuseTexture));
    if (layers.empty()) layers.push_back({0.4f, 0.45f, 0.35f, 1});
    std::vector<uint8_t> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::vector<float> weights = d.CellWeights(x, y);
        float r = 0, g = 0, b = 0, total = 0;
        for (std::size_t i = 0; i < layers.size(); ++i) {
          const float wgt = i < weights.size() ? std::max(0.0f, weights[i]) : 0.0f;
          r += layers[i].r * wgt;
          g += layers[i].g * wgt;
          b += layers[i].b * wgt;
          total += wgt;
        }
        if (total <= 0) {
          r = layers[0].r;
          g = layers[0].g;
          b = layers[0].b;
          total = 1;
        }
        uint8_t* t = &texels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
        t[0] = static_cast<uint8_t>(Clamp01(r / total) * 255 + 0.5f);
        t[1] = static_cast<uint8_t>(Clamp01(g / total) * 255 + 0.5f);
        t[2] = static_cast<uint8_t>(Clamp01(b / total) * 255 + 0.5f);
        t[3] = 255;
      }
    }
    textures_.Upload(key, w, h, texels.data(), true);
  }
  const uint32_t p = meshProgram_;
  glUseProgram(p);
  glUniformMatrix4fv(U(p, "uViewProj"), 1, GL_FALSE, viewProj.data());
  SetLights(lights);
  const Mat4 model = Mat4::Translation(terrain.GetPosition()) * Mat4::Scaling({d.size.x, 1, d.size.z});
  glUniformMatrix4fv(U(p, "uModel"), 1, GL_FALSE, model.data());
  SetMat3(p, "uNormalMatrix", model.NormalMatrix());
  glFrontFace(model.Determinant3() < 0 ? GL_CCW : GL_CW);
  glUniform4f(U(p, "uColor"), 1, 1, 1, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures_.Get(key));
  glUniform1i(U(p, "uTexture"), 0);
  glUniform1i(U(p, "uHasTexture"), 1);
  glUniform2f(U(p, "uUvScale"), 1, 1);
  glUniform2f(U(p, "uUvOffset"), 0, 0);
  glUniform3f(U(p, "uEmission"), 0, 0, 0);
  glBindVertexArray(grid_.vao);
  glDrawElements(GL_TRIANGLES, grid_.indexCount, GL_UNSIGNED_INT, nullptr);
}

void WorldRenderer::DrawParticles(const Mat4& viewProj, const Camera& camera) {
  particleData_.clear();
  static const float kCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (ParticleSystem* ps : Runtime::Get().FindObjectsOfType<ParticleSystem>()) {
    if (!ps->enabled()) continue;
    for (const Particle& pt : ps->particles()) {
      for (const auto& c : kCorners) {
        const float v[10] = {pt.position.x, pt.position.y, pt.position.z, c[0],       c[1],
                             pt.color.r,    pt.color.g,    pt.color.b,    pt.color.a, pt.size};
        particleData_.insert(particleData_.end(), v, v + 10);
      }
      ++stats_.particles;
    }
  }
  if (particleData_.empty()) return;
  glDisable(GL_CULL_FACE);
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(U(particleProgram_, "uViewProj"), 1, GL_FALSE, viewProj.data());
  const Vec3 right = camera.transform().right();
  const Vec3 up = camera.transform().up();
  glUniform3f(U(particleProgram_, "uRight"), right.x, right.y, right.z);
  glUniform3f(U(particleProgram_, "uUp"), up.x, up.y, up.z);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)), particleData_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleData_.size() / 10));
  glEnable(GL_CULL_FACE);
}

}  // namespace engine::gl
