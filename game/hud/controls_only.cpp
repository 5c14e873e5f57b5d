/*
 * Matches the graphics on and below this object to the controls in use. Awake, OnEnable and
 * LateUpdate all go through Apply, so a switch of controls is followed without any notice.
 */
#include "game/hud/controls_only.h"

#include "engine/ui/graphics.h"
#include "game/input/input_controller_selector.h"

namespace Korvath {

KORVATH_REGISTER(ControlsOnly) { t.Field("controls", &ControlsOnly::controls); }

bool ControlsOnly::Shows() const {
  const bool touch = InputControllerSelector::TouchControls();
  return controls == "touch" ? touch : !touch;
}

void ControlsOnly::Awake() {
  if (controls != "desktop" && controls != "touch") {
    ReportErrorOnce("controls", "controls must be \"desktop\" or \"touch\", not \"" + controls + "\"; \"desktop\" is used.");
    controls = "desktop";
  }
  Apply();
}

void ControlsOnly::OnEnable() { Apply(); }

void ControlsOnly::LateUpdate() { Apply(); }

void ControlsOnly::Apply() {
  const bool show = Shows();
  for (engine::Graphic* g : object().GetComponentsInChildren<engine::Graphic>(true)) {
    // Only graphics in the wrong state are touched; one enabled elsewhere is switched back here.
    if (g->enabled() != show) g->SetEnabled(show);
  }
}

}  // namespace Korvath
