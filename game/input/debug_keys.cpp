/*
 * Keeps the debug-key switch in one file-local flag that starts off.
 */
#include "game/input/debug_keys.h"

namespace Korvath::DebugKeys {
namespace {
bool enabled = false;
}

bool Enabled() { return enabled; }
void SetEnabled(bool on) { enabled = on; }

}  // namespace Korvath::DebugKeys
