#pragma once
// Camera: a view into the world from its object's transform (looking along +z, up +y), over the
// whole screen (engine/platform/screen.h). Headless it is the geometry of the view: rays through
// screen points and the projection of world points; the window app renders from it.
//
// Screen points are in pixels with the origin at the bottom-left corner of the screen, x to the
// right and y up. Pixel (i, j) covers [i, i + 1) x [j, j + 1), so its centre is (i + 0.5, j + 0.5)
// and the exact centre of a W x H screen is (W / 2, H / 2) as real numbers: the ray through it is
// the camera's forward axis for odd and even sizes alike. (Integer halves of an odd size lie half
// a pixel left of or below that centre.) Viewport points are the same with the screen scaled to
// 0..1. Rays start at the camera's position; their directions are unit vectors.
//
// Scene data: {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000}
// The main camera is the first enabled Camera on an active object tagged "MainCamera".
#include <vector>

#include "engine/core/runtime.h"

namespace engine {

class Camera : public Component {
  KORVATH_COMPONENT(Camera)
 public:
  float fieldOfView = 60;     // vertical, degrees (perspective)
  float nearClipPlane = 0.3f; // metres
  float farClipPlane = 1000;  // metres
  float depth = 0;            // drawing order of several cameras: lower first
  bool orthographic = false;
  float orthographicSize = 5; // half the view height, metres (orthographic)
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

  void SetFieldOfView(float degrees) { fieldOfView = degrees; }

  /// The main camera, or nullptr when there is none.
  static Camera* main();
  /// Enabled cameras on active objects, by depth (then creation order).
  static std::vector<Camera*> allCameras();

  int pixelWidth() const;
  int pixelHeight() const;
  /// Width over height of the screen.
  float aspect() const;

  /// The ray from the camera through a screen point (x, y in pixels; z is ignored).
  Ray ScreenPointToRay(Vec3 screenPoint) const;
  /// The ray from the camera through a viewport point (x, y in 0..1; z is ignored).
  Ray ViewportPointToRay(Vec3 viewportPoint) const;
  /// Screen pixels of a world point; z is its distance in front of the camera (negative behind).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  /// The world point at depth z in front of the camera under a screen / viewport point.
  Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;
  Vec3 ViewportToWorldPoint(Vec3 viewportPoint) const;
  Vec3 ScreenToViewportPoint(Vec3 screenPoint) const;
  Vec3 ViewportToScreenPoint(Vec3 viewportPoint) const;

 private:
  /// Camera-space point at depth 1 (perspective) or on the camera plane (orthographic).
  Vec3 ViewportToLocal(float vx, float vy) const;
};

}  // namespace engine
