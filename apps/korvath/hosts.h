#pragma once
// The hosts the apps install in place of the phone's host activity.
#include <memory>
#include <string>

#include "engine/platform/host.h"

namespace korvath_app {

/// The name of the surviving bridge's object (host messages go to it), "UIData" before one exists.
std::string BridgeObjectName();

/// The scripted host of `sim`: it records and logs every call and answers rewarded videos by
/// `script` (by default every video is watched to the end and answered 1 s after the call).
std::unique_ptr<engine::ScriptedHost> MakeScriptedHost(engine::HostScript script = {});

}  // namespace korvath_app
