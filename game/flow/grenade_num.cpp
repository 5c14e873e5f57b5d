/*
 * Copies the stored grenade count from the preferences into this object's Text every frame, so a
 * changed count shows without any notice; an absent key shows GrenadeWhenAbsent.
 */
#include "game/flow/grenade_num.h"

#include <string>

#include "engine/platform/prefs.h"
#include "engine/ui/graphics.h"
#include "game/menu/preference_keys.h"

namespace Korvath {

KORVATH_REGISTER(GrenadeNum) {}

void GrenadeNum::Update() {
  engine::Text* label = GetComponent<engine::Text>();
  if (!label) {
    ReportErrorOnce("Text", "no Text on this object; the grenade count is not shown");
    return;
  }
  label->text = std::to_string(engine::Prefs().GetInt(PreferenceKeys::Grenade, PreferenceKeys::GrenadeWhenAbsent));
}

}  // namespace Korvath
