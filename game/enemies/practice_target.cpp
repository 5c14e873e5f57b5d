/*
 * Fires bullets at the player from a fixed post. Start finds the player and replaces unusable
 * timings. Update then goes through its checks each frame and, when all pass, sets the time of the
 * next shot and creates one bullet facing the point aimHeight above the player's current position.
 */
#include "game/enemies/practice_target.h"

#include "game/flow/tags.h"
#include "game/player/player_behaviour.h"

namespace Korvath {

KORVATH_REGISTER(PracticeTarget) {
  t.Field("bulletPrefab", &PracticeTarget::bulletPrefab)
      .Field("muzzle", &PracticeTarget::muzzle)
      .Field("shootInterval", &PracticeTarget::shootInterval)
      .Field("range", &PracticeTarget::range)
      .Field("aimHeight", &PracticeTarget::aimHeight)
      .Field("bulletLifeTime", &PracticeTarget::bulletLifeTime);
}

void PracticeTarget::Start() {
  player_ = engine::FindWithTag(Tags::Player);
  if (!player_) ReportError("no object tagged Player to shoot at.");
  if (!bulletPrefab) ReportError("bulletPrefab is not set.");
  // Written as a negated comparison so that NaN is replaced too, not just zero and negatives.
  if (!(shootInterval > 0)) {
    ReportError("shootInterval must be above 0; using 0.25.");
    shootInterval = 0.25f;
  }
  if (!(bulletLifeTime > 0)) {
    ReportError("bulletLifeTime must be above 0; using 1.");
    bulletLifeTime = 1.0f;
  }
}

void PracticeTarget::Update() {
  if (!player_ || !bulletPrefab || engine::GameTime() < nextShot_) return;
  auto* behaviour = player_->GetComponent<PlayerBehaviour>();
  if (behaviour && !behaviour->IsAlive()) return;
  engine::Vec3 from = muzzle ? muzzle->position() : transform().position();
  engine::Vec3 aim = player_->transform().position() + engine::Vec3{0, aimHeight, 0};
  if (engine::Distance(from, aim) > range) return;
  // Set only when a shot is taken, so a player who comes into range after a long wait is shot at
  // on that same frame.
  nextShot_ = engine::GameTime() + shootInterval;
  if (engine::SceneObject* bullet = engine::Instantiate(bulletPrefab, from, engine::Quat::LookRotation(aim - from))) {
    engine::Destroy(bullet, bulletLifeTime);
  }
}

}  // namespace Korvath
