/*
 * Recomputes a height goal from the watched object's distance every frame and moves the door a
 * limited step towards it, measured from the height stored at start.
 */
#include "game/props/door_animation.h"

#include <cmath>

namespace Korvath {

KORVATH_REGISTER(DoorAnimation) {
  t.Field("riseUpBy", &DoorAnimation::riseUpBy)
      .Field("openOnRange", &DoorAnimation::openOnRange)
      .Field("speed", &DoorAnimation::speed);
}

void DoorAnimation::Start() {
  trigger = engine::FindByName(kTriggerName);
  if (!trigger) {
    ReportError(std::string("trigger: no object named ") + kTriggerName + "; the door stays shut.");
  }
  initialY = transform().position().y;
}

void DoorAnimation::Update() {
  const engine::SceneObject* who = trigger.get();
  if (!who) return;
  engine::Transform& t = transform();
  const float d = engine::Distance(t.position(), who->transform().position());
  // With range 4 and rise 2, distance 1 gives 1.5. A range of 0 never passes the test, so nothing
  // divides by zero.
  toHeight = d < openOnRange ? (1 - d / openOnRange) * riseUpBy : 0;
  float step = initialY + toHeight - t.position().y;
  const float limit = speed * engine::FrameTime();
  if (std::fabs(step) > limit) step = std::copysign(limit, step);
  engine::Vec3 p = t.position();
  p.y += step;
  t.SetPosition(p);
}

}  // namespace Korvath
