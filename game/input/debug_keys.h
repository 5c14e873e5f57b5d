#pragma once
// Whether the debug keys work (`--cheats` on `korvath play` and `korvath sim`). They are off by
// default: a debug key that is also a game key (B brakes a car) then does only its game job.
namespace Korvath::DebugKeys {

bool Enabled();
/// Process-wide; the runtime's reset leaves it as it is.
void SetEnabled(bool enabled);

}  // namespace Korvath::DebugKeys
