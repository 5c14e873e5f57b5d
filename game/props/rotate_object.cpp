/*
 * Turns an object about its chosen local axes every frame, at one shared speed or at a separate
 * speed per axis that is redrawn at random on a timer.
 */
#include "game/props/rotate_object.h"

#include "engine/platform/random.h"

namespace Korvath {

KORVATH_REGISTER(RotateObject) {
  t.Field("rot_x", &RotateObject::rot_x)
      .Field("rot_y", &RotateObject::rot_y)
      .Field("rot_z", &RotateObject::rot_z)
      .Field("rand", &RotateObject::rand)
      .Field("speed", &RotateObject::speed)
      .Field("speed_X", &RotateObject::speed_X)
      .Field("speed_Y", &RotateObject::speed_Y)
      .Field("speed_Z", &RotateObject::speed_Z)
      .Field("timeRand", &RotateObject::timeRand);
}

void RotateObject::Update() {
  const float dt = engine::FrameTime();
  if (rand) {
    timeRand += dt;
    if (timeRand >= kRedrawSeconds) {
      // The draws are whole numbers with the upper bound left out, so x gets 1 to 49 degrees per
      // second.
      speed_X = static_cast<float>(engine::random::Range(1, 50));
      speed_Y = static_cast<float>(engine::random::Range(1, 100));
      speed_Z = static_cast<float>(engine::random::Range(1, 1000));
      timeRand = 0;
    }
  }
  engine::Transform& t = transform();
  // Each turn is about the object's own axes as the previous turn left them, so the order y, x, z
  // affects the resulting orientation when several axes are on.
  if (rot_y) t.Rotate(engine::Vec3::Up(), (rand ? speed_Y : speed) * dt, engine::Space::Self);
  if (rot_x) t.Rotate(engine::Vec3::Right(), (rand ? speed_X : speed) * dt, engine::Space::Self);
  if (rot_z) t.Rotate(engine::Vec3::Forward(), (rand ? speed_Z : speed) * dt, engine::Space::Self);
}

}  // namespace Korvath
