#pragma once
// The renderer's shader programs. Every source is written once in the shading language subset that
// both OpenGL 3.3 core and OpenGL ES 3.0 run; a short prelude per profile (the version line and,
// for ES, the default precisions) goes in front.
#include <cstdint>
#include <string>

namespace engine::gl {

enum class GlProfile { Desktop33, Es30 };

/// The prelude of `profile`, then `defines` ("#define X\n" lines), then `body`.
std::string ShaderSource(GlProfile profile, const char* body, const std::string& defines = "");
/// Compiles and links a program; 0 with the compiler's or linker's message in `error`.
uint32_t LinkProgram(GlProfile profile, const char* vertexBody, const char* fragmentBody, std::string& error,
                     const std::string& defines = "");

// Instanced meshes: per vertex position (0), normal (1), uv (2); per instance the model matrix
// (3..6), colour (7), uv scale and offset (8), emission rgb and world texture size (9). Variants
// by defines: TEXTURED, SHADOWED, POINT_LIGHTS. A software renderer runs both sides of a branch,
// so each feature a pixel does not need is compiled out rather than switched off by a uniform.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The same instances into the shadow map: depth only.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
// The sky: one triangle over the screen at the far plane.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// Particles: camera-facing quads.
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace engine::gl
