#pragma once
// Where the sun's shadow map lies: an orthographic view along the sun's direction of a box
// `radius` metres round a focus point in front of the camera, reaching far enough towards the sun
// that tall things outside the box still cast into it. The box's centre moves in whole texels of
// the map so that shadow edges hold still while the camera moves.
#include "engine/core/math.h"
#include "engine/render/gl/gl_math.h"

namespace engine::gl {

struct ShadowFrustum {
  Mat4 viewProj;      // world to the map's clip space
  Vec3 centre;        // the box's centre after snapping
  float radius = 0;   // metres
  float depthRange = 0;  // metres from the near to the far plane
  Vec3 sunDirection;     // the way the light travels (unit)
};

/// The focus of the map: ahead of the camera along its level forward, so that what the camera
/// sees nearby is inside and little of the map is spent behind it.
Vec3 ShadowFocus(Vec3 cameraPosition, Vec3 cameraForward, float radius);

/// The map's view. `sunDirection`: the way the light travels (need not be unit length).
ShadowFrustum FitShadow(Vec3 focus, Vec3 sunDirection, float radius, int resolution);

}  // namespace engine::gl
