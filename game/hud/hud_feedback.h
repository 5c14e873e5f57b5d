#pragma once
// HudFeedback: the heads-up signs of a fight, on the play scene's HUD. It shows the player's
// health as a number, flashes a hit marker at the crosshair when one of the player's bullets (or
// blasts) hurts a soldier, and when the player is hurt shows a mark on a ring round the screen
// centre on the side the shot came from (the flight of the enemy bullet that hit, else the
// nearest soldier), fading out. It reads the player's and the soldiers' health every frame; it
// changes nothing in the game.
//
// Scene data: {"type": "HudFeedback", "healthText": "#healthNumber", "hitMarker": "#hitMarker",
//              "damageIndicator": "#damageIndicator", "hitMarkerTime": 0.2, "damageTime": 1.2,
//              "damageRadius": 150}
#include <utility>
#include <vector>

#include "engine/core/runtime.h"

namespace engine {
class Image;
class Text;
class RectTransform;
}  // namespace engine

namespace Korvath {

class EnemyBehaviour;

class HudFeedback : public engine::Component {
  KORVATH_COMPONENT(HudFeedback)
 public:
  engine::Ref<engine::Text> healthText;          // the player's health, whole points
  engine::Ref<engine::Image> hitMarker;          // at the crosshair
  engine::Ref<engine::Image> damageIndicator;    // a mark moved round the centre
  float hitMarkerTime = 0.2f;   // seconds the hit marker shows
  float damageTime = 1.2f;      // seconds the damage mark shows, fading
  float damageRadius = 150;     // canvas units from the screen centre to the damage mark

  void Start() override;
  void Update() override;

  /// The angle of a damage source seen from a camera, degrees: 0 ahead, 90 right, -90 left,
  /// 180 behind (only the level direction counts).
  static float SourceAngle(engine::Vec3 cameraForward, engine::Vec3 cameraRight, engine::Vec3 toSource);

  float hitMarkerLeft() const { return hitLeft_; }
  float damageLeft() const { return damageLeft_; }

 private:
  struct Shot {
    engine::Vec3 position, forward;
  };
  void ShowDamage(engine::Vec3 playerPosition);

  std::vector<std::pair<engine::Ref<EnemyBehaviour>, float>> soldiers_;  // health as last seen
  std::vector<Shot> enemyShots_;      // enemy bullets near the player last frame
  float lastHealth_ = -1;
  float hitLeft_ = 0, damageLeft_ = 0;
  float damageAlpha_ = 1;
};

}  // namespace Korvath
