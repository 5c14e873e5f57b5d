/*
 * Runs a muzzle flash off one countdown: a shot refills it, each frame drains it, and the level
 * worked out from it drives light and sprite together.
 */
#include "game/player/shot_effects.h"

#include <algorithm>

#include "engine/platform/random.h"

namespace Korvath {

KORVATH_REGISTER(MuzzleFlash) {
  t.Field("light", &MuzzleFlash::light)
      .Field("sprite", &MuzzleFlash::sprite)
      .Field("intensity", &MuzzleFlash::intensity)
      .Field("duration", &MuzzleFlash::duration)
      .Op("Flash", &MuzzleFlash::Flash);
}

void MuzzleFlash::Awake() {
  if (!light && !sprite) ReportErrorOnce("empty", "neither light nor sprite is set; shots show no flash");
  Show(0);
}

void MuzzleFlash::Flash() {
  remaining_ = std::max(0.01f, duration);
  if (engine::Transform* s = sprite.get()) s->SetLocalRotation(engine::Quat::Euler(0, 0, engine::random::Range(0.0f, 360.0f)));
  Show(1);
}

void MuzzleFlash::Update() {
  if (remaining_ <= 0) return;
  remaining_ -= engine::FrameTime();
  // With a duration of 0.06, 0.045 s left gives level 0.75, so an intensity of 4 shines at 3. The
  // 0.01 floor matches Flash() and keeps the divisor above zero.
  Show(remaining_ > 0 ? remaining_ / std::max(0.01f, duration) : 0.0f);
}

void MuzzleFlash::Show(float level) {
  if (engine::Light* l = light.get()) l->intensity = intensity * level;
  if (engine::Transform* s = sprite.get()) s->object().SetActive(level > 0);
}

}  // namespace Korvath
