/*
 * Walks a fixed table of clip names once at start, overwrites the speed of each clip state the
 * object's ClipPlayer knows, and gathers the absent names for a single report.
 */
#include "game/props/animation_speeds.h"

#include <string>
#include <utility>

#include "engine/anim/clip_player.h"

namespace Korvath {

KORVATH_REGISTER(AnimationSpeeds) {}

void AnimationSpeeds::Start() {
  static const std::pair<const char*, float> kSpeeds[] = {{"Idle", 0.2f},     {"Idle2", 0.2f},     {"Hit", 0.7f},
                                                          {"Death01", 0.5f},  {"AttackAxe", 0.5f}, {"Death22", 0.5f}};
  engine::ClipPlayer* player = GetComponent<engine::ClipPlayer>();
  anim = player;
  if (!player) {
    ReportError("anim: the object has no ClipPlayer.");
    return;
  }
  std::string missing;
  for (const auto& [name, speed] : kSpeeds) {
    if (engine::ClipState* state = player->FindState(name)) {
      state->speed = speed;
    } else {
      // Only names after the first get a separator: with Idle and Hit absent the text is "Idle,
      // Hit".
      missing += missing.empty() ? name : std::string(", ") + name;
    }
  }
  if (!missing.empty()) {
    ReportError("anim: the ClipPlayer has no clip " + missing + ".");
  }
}

}  // namespace Korvath
