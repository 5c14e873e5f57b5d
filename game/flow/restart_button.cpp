/*
 * Loads the scene named by kScene; a refused load is reported and nothing else is done.
 */
#include "game/flow/restart_button.h"

namespace Korvath {

KORVATH_REGISTER(RestartButton) { t.Op("Restart", &RestartButton::Restart); }

void RestartButton::Restart() {
  if (!engine::RT().LoadScene(kScene)) ReportError(std::string("the scene \"") + kScene + "\" cannot be loaded; the scene stays");
}

}  // namespace Korvath
