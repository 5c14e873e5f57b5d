#pragma once
// 4 x 4 matrices for the renderer (column-major, as OpenGL takes them) and the one conversion from
// the game's world to OpenGL's eye space.
//
// The world is left-handed: x right, y up, +z forward. A camera looks along its +z. OpenGL's eye
// space is right-handed and looks along -z. The view matrix is therefore the inverse of the
// camera's pose followed by a mirror of z (kWorldToGl); nothing else in the renderer flips axes.
// The mirror turns the winding of triangles around: faces whose corners run counter-clockwise
// round their outward normal in the world appear clockwise on the screen, so the renderer treats
// clockwise as front-facing.
#include <array>
#include <cmath>

#include "engine/core/math.h"

namespace engine::gl {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[column * 4 + row]

  float& at(int row, int column) { return m[column * 4 + row]; }
  float at(int row, int column) const { return m[column * 4 + row]; }
  const float* data() const { return m.data(); }

  static Mat4 Identity() { return Mat4{}; }
  static Mat4 Translation(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  static Mat4 Scaling(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
  }
  /// The rotation of `q`: its columns are the rotated x, y and z axes.
  static Mat4 Rotation(Quat q) {
    Mat4 r;
    const Vec3 axes[3] = {q * Vec3::Right(), q * Vec3::Up(), q * Vec3::Forward()};
    for (int c = 0; c < 3; ++c) {
      r.at(0, c) = axes[c].x;
      r.at(1, c) = axes[c].y;
      r.at(2, c) = axes[c].z;
    }
    return r;
  }
  /// Position, rotation, scale: T x R x S.
  static Mat4 Pose(Vec3 position, Quat rotation, Vec3 scale) {
    return Translation(position) * Rotation(rotation) * Scaling(scale);
  }
  /// OpenGL perspective projection; `fovY` in degrees.
  static Mat4 Perspective(float fovY, float aspect, float nearPlane, float farPlane) {
    const float f = 1.0f / std::tan(Clamp(fovY, 1e-3f, 179.0f) * 0.5f * kDeg2Rad);
    Mat4 r;
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.at(2, 3) = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    r.at(3, 2) = -1;
    r.at(3, 3) = 0;
    return r;
  }
  /// OpenGL orthographic projection of a view `halfHeight` high above and below the centre.
  static Mat4 Orthographic(float halfHeight, float aspect, float nearPlane, float farPlane) {
    Mat4 r;
    r.at(0, 0) = 1.0f / (halfHeight * aspect);
    r.at(1, 1) = 1.0f / halfHeight;
    r.at(2, 2) = -2.0f / (farPlane - nearPlane);
    r.at(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
  }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
        r.at(row, col) = s;
      }
    }
    return r;
  }
  Vec3 TransformPoint(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  /// Determinant of the upper 3 x 3 part: negative for a mirroring transform.
  float Determinant3() const {
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
  }
  /// Inverse transpose of the upper 3 x 3 part (for normals), in the upper 3 x 3 of the result.
  Mat4 NormalMatrix() const {
    const float det = Determinant3();
    Mat4 r;
    if (std::fabs(det) < 1e-12f) return r;
    const float inv = 1.0f / det;
    // Cofactors of the 3 x 3 part divided by the determinant: the inverse's transpose.
    r.at(0, 0) = (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) * inv;
    r.at(0, 1) = (at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2)) * inv;
    r.at(0, 2) = (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0)) * inv;
    r.at(1, 0) = (at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) * inv;
    r.at(1, 1) = (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) * inv;
    r.at(1, 2) = (at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) * inv;
    r.at(2, 0) = (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) * inv;
    r.at(2, 1) = (at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) * inv;
    r.at(2, 2) = (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) * inv;
    return r;
  }
};

/// The mirror of z from the world's left-handed axes into OpenGL's right-handed eye space.
inline Mat4 WorldToGl() { return Mat4::Scaling({1, 1, -1}); }

/// The view matrix of a camera at `position` turned by `rotation` (scale ignored).
inline Mat4 ViewMatrix(Vec3 position, Quat rotation) {
  return WorldToGl() * Mat4::Rotation(rotation.Inverse()) * Mat4::Translation(-position);
}

}  // namespace engine::gl
