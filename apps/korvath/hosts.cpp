/*
 * Builds the scripted host and supplies the object name its video answers go to.
 */
#include "apps/korvath/hosts.h"

#include "game/bridge/ui_data.h"

namespace korvath_app {

std::string BridgeObjectName() {
  if (Korvath::UIData* bridge = Korvath::UIData::_Instance.get()) return bridge->object().name();
  return "UIData";
}

std::unique_ptr<engine::ScriptedHost> MakeScriptedHost(engine::HostScript script) {
  auto host = std::make_unique<engine::ScriptedHost>();
  // Passes the function itself, so the name need not be settled yet.
  host->AnswerVideosBy(std::move(script), BridgeObjectName);
  return host;
}

}  // namespace korvath_app
