/*
 * Repaints two crosshair images when the settings revision moves on; otherwise a call returns at
 * once.
 */
#include "game/hud/crosshair_colours.h"

#include "engine/ui/graphics.h"
#include "game/menu/game_settings.h"

namespace Korvath {

void CrosshairColours::Apply(engine::Image* crosshair, engine::Image* onEnemy) {
  const uint64_t revision = GameSettings::Revision();
  if (revision == revision_) return;
  revision_ = revision;
  // The scene's colours are taken once, before the first paint overwrites them; a later read would
  // return a palette colour.
  if (!sceneTaken_) {
    sceneTaken_ = true;
    if (crosshair) sceneCrosshair_ = crosshair->color;
    if (onEnemy) sceneOnEnemy_ = onEnemy->color;
  }
  const int index = GameSettings::Choice(Setting::CrosshairColour);
  const CrosshairColour& entry = CrosshairPalette()[static_cast<std::size_t>(index)];
  auto paint = [index](engine::Image* image, engine::Color scene, engine::Color wanted) {
    if (!image) return;
    // Index 0 restores the scene's colour; other entries replace the hue but not the alpha.
    engine::Color c = index == 0 ? scene : wanted;
    c.a = scene.a;
    image->color = c;
  };
  paint(crosshair, sceneCrosshair_, entry.colour);
  paint(onEnemy, sceneOnEnemy_, entry.onEnemy);
}

}  // namespace Korvath
