/*
 * Returns process-wide services to fixed defaults, then runs the extra resets that ServiceReset
 * objects registered, in registration order.
 */
#include "engine/core/services.h"

#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/runtime.h"
#include "engine/platform/culture.h"
#include "engine/platform/host.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/platform/screen.h"

namespace engine {
namespace {

std::vector<std::function<void()>>& RegisteredResets() {
  // Built on first use, so a global ServiceReset in another source file can register during static
  // initialisation, whatever the order.
  static std::vector<std::function<void()>> resets;
  return resets;
}

}  // namespace

ServiceReset::ServiceReset(std::function<void()> reset) { RegisteredResets().push_back(std::move(reset)); }

void ResetServices() {
  Runtime::Close();
  SetDataDirectory({});
  SetContentDirectory({});
  SetPrefs(PreferenceStore());
  SetCurrentCulture("en-US");
  ClearTodayForTests();
  random::Seed(random::kDefaultSeed);
  SetScreenSize(1280, 720);
  SetFullScreen(false);
  HostActivity::Install(nullptr);
  audio::SetBackendFactory(nullptr);
  for (const auto& reset : RegisteredResets()) reset();
  // Comes last, so the runtime is fetched with the defaults already in place.
  Runtime::Get();
}

}  // namespace engine
