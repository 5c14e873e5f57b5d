/*
 * Holds the renderer's GLSL programs as text and turns pairs of them into linked OpenGL programs.
 * The texts carry no #version line: ShaderSource puts the profile's header and the variant's
 * defines in front, so one body serves desktop and ES, and one mesh shader serves its variants.
 * LinkProgram compiles both stages with the same defines and returns 0 with the reason in `error`
 * when a step fails. Both need a current context, except for ShaderSource, which only joins
 * strings.
 */
#include "engine/render/gl/shaders.h"

#include "engine/render/gl/gl.h"

namespace engine::gl {
namespace {

// Returns a shader that the caller must delete, or 0 with the compiler's log in `error`. A log
// longer than the buffer is cut.
uint32_t Compile(GLenum kind, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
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

}  // namespace

// The #version line has to come first in a shader, so `defines` goes after it and before the body.
// ES has no default precision for floats in fragment shaders or for shadow samplers, hence the
// extra lines. Several defines need line breaks between them; the body starts with one of its own.
std::string ShaderSource(GlProfile profile, const char* body, const std::string& defines) {
  std::string s = profile == GlProfile::Es30
                      ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
                        "precision highp sampler2DShadow;\n"
                      : "#version 330 core\n";
  return s + defines + body;
}

uint32_t LinkProgram(GlProfile profile, const char* vertexBody, const char* fragmentBody, std::string& error,
                     const std::string& defines) {
  GLuint vs = Compile(GL_VERTEX_SHADER, ShaderSource(profile, vertexBody, defines), error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, ShaderSource(profile, fragmentBody, defines), error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion and go away with the program, so the caller has
  // just the program to delete.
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

// Locations 0 to 2 come from the mesh, 3 to 9 from the instance, in the order of
// WorldRenderer::Instance. The normal is divided by the squared scale because the model matrix
// multiplies by the scale once more: at scale 2 along an axis, 2 / 4 leaves the inverse scale 0.5.
// The lower limit of 1e-8 covers an axis scaled to zero. With aExtra.w = 2, a surface point at x =
// 5 gets the texture coordinate 2.5. The shadow matrix is orthographic, so vShadow needs no
// division by w.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aUvTransform;
layout(location = 9) in vec4 aExtra;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;  // world to the map's texture space (0..1 each way), orthographic
uniform vec3 uSunDirection;   // the way the light travels
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
out vec3 vAmbient;
out float vSun;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
out vec3 vShadow;
// The added-light pass draws the same surfaces again: their depths must match to the bit.
invariant gl_Position;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // For a rotation times a scale the normal matrix is the model's 3x3 divided by the squared scale.
  mat3 m = mat3(model);
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(s2, vec3(1e-8)));
  vWorld = world.xyz;
  if (aExtra.w > 0.0) {
    // World-mapped texture: the plane facing the normal's strongest axis, aExtra.w metres a copy.
    vec3 n = abs(normalize(vNormal));
    vec2 p = n.y >= n.x && n.y >= n.z ? world.xz : (n.x >= n.z ? world.zy : world.xy);
    vUv = p / aExtra.w;
  } else {
    vUv = aUv * aUvTransform.xy + aUvTransform.zw;
  }
  vColor = aColor;
  vEmission = aExtra.rgb;
  vShadow = (uShadowMatrix * world).xyz;
  // The sky and sun light per vertex: exact on flat faces, and it keeps the per-pixel work small.
  vec3 n = normalize(vNormal);
  vAmbient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vSun = max(dot(n, -uSunDirection), 0.0);
  gl_Position = uViewProj * world;
}
)";

// Defines choose the variant: TEXTURED, SHADOWED, POINT_LIGHTS (the number of slots) and
// ADDED_LIGHT, which needs POINT_LIGHTS to show anything. A point light fades with the square of
// its remaining range: range 10 at distance 5 gives 0.5, then 0.25. A cone cosine of -2 lies below
// every cosine, so its step always passes. Fog keeps exp(-1), about 0.37, of a surface at distance
// 100 with density 0.01. The added pass only dims its light by that share and leaves out fog
// colour and emission, which the first pass has already drawn.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
in vec3 vShadow;
in vec3 vAmbient;
in float vSun;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowBias;    // one texel's width in its depth units
uniform vec3 uSunColor;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform float uFogDensity;
#ifdef POINT_LIGHTS
// POINT_LIGHTS slots: the lights that reach the group drawn, then slots that add nothing.
uniform vec4 uPointPosition[POINT_LIGHTS];   // xyz, 1 / range
uniform vec3 uPointColor[POINT_LIGHTS];
uniform vec4 uPointSpot[POINT_LIGHTS];       // direction xyz, cosine of half the cone (-2: no cone)
#endif
out vec4 fragColor;
#ifdef SHADOWED
float Sunlit(float facing) {
  vec3 p = vShadow;
  // A bias that grows on surfaces the light grazes; one filtered tap (2 x 2 texels) softens the
  // edge. Outside the map everything is lit (a mask rather than a branch, which costs as much).
  float lit = texture(uShadowMap, vec3(p.xy, min(p.z, 1.0) - uShadowBias * (1.0 + 3.0 * (1.0 - facing))));
  vec2 inside = step(vec2(0.0), p.xy) * step(p.xy, vec2(1.0));
  return mix(1.0, lit, inside.x * inside.y);
}
#endif
void main() {
  vec4 base = vColor;
#ifdef TEXTURED
  base *= texture(uTexture, vUv);
#endif
#if defined(ADDED_LIGHT)
  vec3 light = vec3(0.0);  // only the point light, added to what the surface already shows
#elif defined(SHADOWED)
  vec3 light = vAmbient + uSunColor * (vSun * Sunlit(vSun));
#else
  vec3 light = vAmbient + uSunColor * vSun;
#endif
#ifdef POINT_LIGHTS
  vec3 n = normalize(vNormal);
  for (int i = 0; i < POINT_LIGHTS; ++i) {
    vec3 d = uPointPosition[i].xyz - vWorld;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float fall = clamp(1.0 - dist * uPointPosition[i].w, 0.0, 1.0);
    fall *= step(uPointSpot[i].w, dot(-l, uPointSpot[i].xyz));  // outside a spot's cone: unlit
    light += uPointColor[i] * (fall * fall * max(dot(n, l), 0.0));
  }
#endif
  // Fog by the squared distance: exp(-(density x distance)^2) of the surface stays clear.
  vec3 toCamera = vWorld - uCameraPosition;
#ifdef ADDED_LIGHT
  fragColor = vec4(base.rgb * light * exp(-dot(toCamera, toCamera) * uFogDensity * uFogDensity), 1.0);
  return;
#endif
  vec3 colour = base.rgb * light + vEmission;
  colour = mix(uFogColor, colour, exp(-dot(toCamera, toCamera) * uFogDensity * uFogDensity));
  fragColor = vec4(colour, base.a);
}
)";

// Uses the same locations as the mesh shader for position and model matrix, so the same vertex and
// instance layout feeds both. uViewProj is the matrix of whatever view the depth is drawn for.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

// The depth comes from the rasteriser and the colour is a constant. Nothing is discarded, so a
// texture's transparent parts still count as solid.
const char* const kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Needs no vertex attributes: vertex numbers 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a
// triangle that reaches past the screen's corners. Its depth is exactly 1, so over a buffer
// cleared to 1 the depth test must let equal values pass.
const char* const kSkyVertex = R"(
uniform vec3 uForward;   // the camera's axes scaled by the half view extents
uniform vec3 uRight;
uniform vec3 uUp;
out vec3 vDirection;
void main() {
  // One triangle that covers the screen, at the far plane. The view direction is linear across the
  // screen, so the vertices carry it.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vDirection = uForward + uRight * p.x + uUp * p.y;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// uToSun must have unit length and point towards the sun. Below the horizon d.y is clamped to 0,
// which leaves the plain horizon colour; at d.y = 0.25 the square root gives an even mix. The
// factor 865.6 is 600 / ln 2, and 17.3 is 12 / ln 2, which turns the powers into exp2.
const char* const kSkyFragment = R"(
in vec3 vDirection;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uToSun;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDirection);
  vec3 c = mix(uHorizonColor, uSkyColor, sqrt(clamp(d.y, 0.0, 1.0)));
  // The sun's disc and glow: s^600 and s^12 of the cosine s to the sun, as exp2(-k (1 - s)), which
  // matches them near the sun and costs one exponential each.
  float away = 1.0 - max(dot(d, uToSun), 0.0);
  c += uSunColor * (exp2(-865.6 * away) * 4.0 + exp2(-17.3 * away) * 0.12);
  fragColor = vec4(c, 1.0);
}
)";

// The quad is spread along uRight and uUp, so it faces the camera when these are the camera's unit
// axes. Corners run from -1 to 1 and are halved, so aSize is the full width: size 0.2 puts the
// corner (1, 1) 0.1 along each axis.
const char* const kParticleVertex = R"(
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

// Alpha is full up to r = 0.55, half at 0.775 and gone at 1, so the quad's corners (r about 1.41)
// are discarded. The colour is not multiplied by alpha here; blending has to do that.
const char* const kParticleFragment = R"(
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

}  // namespace engine::gl
