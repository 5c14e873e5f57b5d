#include "game/hud/hud_feedback.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/camera/camera.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/flow/tags.h"
#include "game/player/player_behaviour.h"

namespace Korvath {

KORVATH_REGISTER(HudFeedback) {
  t.Field("healthText", &HudFeedback::healthText)
      .Field("hitMarker", &HudFeedback::hitMarker)
      .Field("damageIndicator", &HudFeedback::damageIndicator)
      .Field("hitMarkerTime", &HudFeedback::hitMarkerTime)
      .Field("damageTime", &HudFeedback::damageTime)
      .Field("damageRadius", &HudFeedback::damageRadius);
}

namespace {
// Enemy bullets farther than this from the player cannot be the one that hits it next frame.
constexpr float kShotWatchRadius = 12;
}  // namespace

float HudFeedback::SourceAngle(engine::Vec3 cameraForward, engine::Vec3 cameraRight, engine::Vec3 toSource) {
  const float ahead = cameraForward.x * toSource.x + cameraForward.z * toSource.z;
  const float right = cameraRight.x * toSource.x + cameraRight.z * toSource.z;
  return std::atan2(right, ahead) * engine::kRad2Deg;
}

void HudFeedback::Start() {
  if (engine::Image* marker = hitMarker.get()) marker->SetEnabled(false);
  if (engine::Image* mark = damageIndicator.get()) {
    damageAlpha_ = mark->color.a;
    mark->SetEnabled(false);
  }
}

void HudFeedback::Update() {
  const float dt = engine::Runtime::Get().frameTime();
  PlayerBehaviour* player = PlayerBehaviour::_Instance.get();
  if (!player) return;

  // The health number.
  const float hp = player->HP;
  if (engine::Text* text = healthText.get()) text->text = std::to_string(static_cast<int>(std::ceil(std::max(0.0f, hp))));

  // A soldier lost health since the last frame: the player's shot or blast hurt it.
  bool hurtSoldier = false;
  std::vector<std::pair<engine::Ref<EnemyBehaviour>, float>> seen;
  const std::vector<EnemyBehaviour*> soldiers = engine::Runtime::Get().FindObjectsOfType<EnemyBehaviour>();
  seen.reserve(soldiers.size());
  for (std::size_t i = 0; i < soldiers.size(); ++i) {
    EnemyBehaviour* e = soldiers[i];
    float before = e->HP;
    // The soldiers come in the scene's order, so last frame's entry is mostly at the same place.
    if (i < soldiers_.size() && soldiers_[i].first.get() == e) {
      before = soldiers_[i].second;
    } else {
      for (const auto& [ref, health] : soldiers_) {
        if (ref.get() == e) before = health;
      }
    }
    if (e->HP < before) hurtSoldier = true;
    seen.emplace_back(engine::Ref<EnemyBehaviour>(e), e->HP);
  }
  soldiers_ = std::move(seen);
  if (hurtSoldier) hitLeft_ = hitMarkerTime;
  else hitLeft_ = std::max(0.0f, hitLeft_ - dt);
  if (engine::Image* marker = hitMarker.get(); marker && marker->enabled() != (hitLeft_ > 0)) {
    marker->SetEnabled(hitLeft_ > 0);
  }

  // The player lost health: show where from.
  const engine::Vec3 playerPosition = player->transform().position();
  if (lastHealth_ >= 0 && hp < lastHealth_ && player->IsAlive()) ShowDamage(playerPosition);
  else damageLeft_ = std::max(0.0f, damageLeft_ - dt);
  lastHealth_ = hp;
  if (engine::Image* mark = damageIndicator.get()) {
    if (mark->enabled() != (damageLeft_ > 0)) mark->SetEnabled(damageLeft_ > 0);
    mark->color.a = damageAlpha_ * engine::Clamp01(damageLeft_ / std::max(1e-3f, damageTime));
  }

  // The enemy bullets near the player now: one of them may hit it before the next frame.
  enemyShots_.clear();
  for (engine::SceneObject* o : engine::Runtime::Get().FindAllWithTag(Tags::EnemyBullet)) {
    const engine::Vec3 p = o->transform().position();
    if (engine::Distance(p, playerPosition) <= kShotWatchRadius) enemyShots_.push_back({p, o->transform().forward()});
  }
}

void HudFeedback::ShowDamage(engine::Vec3 playerPosition) {
  engine::Camera* camera = engine::Camera::main();
  engine::RectTransform* rect = damageIndicator.get() ? damageIndicator->rectTransform() : nullptr;
  if (!camera || !rect) return;
  // The source: back along the flight of the nearest enemy bullet, else the nearest soldier.
  engine::Vec3 toSource{0, 0, 0};
  float best = 1e30f;
  for (const Shot& s : enemyShots_) {
    const float d = engine::Distance(s.position, playerPosition);
    if (d < best) {
      best = d;
      toSource = -s.forward;
    }
  }
  if (best > 1e29f) {
    for (EnemyBehaviour* e : engine::Runtime::Get().FindObjectsOfType<EnemyBehaviour>()) {
      if (!e->isAlive) continue;
      const engine::Vec3 d = e->transform().position() - playerPosition;
      if (d.Length() < best) {
        best = d.Length();
        toSource = d;
      }
    }
  }
  if (best > 1e29f) return;
  const engine::Transform& ct = camera->transform();
  const float angle = SourceAngle(ct.forward(), ct.right(), toSource) * engine::kDeg2Rad;
  rect->SetAnchoredPosition({std::sin(angle) * damageRadius, std::cos(angle) * damageRadius});
  damageLeft_ = damageTime;
}

}  // namespace Korvath
