#include "game/input/input_controller_selector.h"

#include <string>

#include "engine/core/services.h"

namespace Korvath {

namespace {
// The choice holds for the whole process; a reset of the services goes back to the desktop controls.
const engine::ServiceReset kResetTouchControls([] { InputControllerSelector::SetTouchControls(false); });
}  // namespace

KORVATH_REGISTER(InputControllerSelector) {
  t.Field("desktop", &InputControllerSelector::desktop).Field("touch", &InputControllerSelector::touch);
}

void InputControllerSelector::Awake() {
  engine::SceneObject* chosen = touchControls_ ? touch.get() : desktop.get();
  engine::SceneObject* other = touchControls_ ? desktop.get() : touch.get();
  if (!chosen) {
    // Keep whatever the scene data made active rather than leaving the scene with no controls.
    ReportError(std::string(touchControls_ ? "touch" : "desktop") +
                " is not set; the controls stay as the scene has them.");
    return;
  }
  // The other one goes first, so that there is never a moment with two active controllers.
  if (other && other != chosen && other->activeSelf()) other->SetActive(false);
  if (!chosen->activeSelf()) chosen->SetActive(true);
}

}  // namespace Korvath
