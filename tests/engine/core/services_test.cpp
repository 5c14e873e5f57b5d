// The one reset of the process-wide services: every service that a case may change comes back to
// its start state, and the resets registered by other modules run.
#include "engine/core/services.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/platform/culture.h"
#include "engine/platform/host.h"
#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/platform/screen.h"

namespace {

// Plays the part of state owned by another module, which the engine knows only through the
// registered reset.
int gRegisteredState = 0;
// Constructing this global registers the function before any test runs.
const engine::ServiceReset kResetRegisteredState([] { gRegisteredState = 0; });

// A backend the null device can be told apart from.
class MarkedDevice : public engine::NullAudioDevice {};

TEST(Services, ResetPutsEveryServiceBackToItsStartState) {
  // Sets a known start, whatever earlier tests in this process left behind.
  engine::ResetServices();
  const std::filesystem::path defaultData = engine::DataDirectory();
  const std::filesystem::path defaultContent = engine::ContentDirectory();
  // The first number after a reset shows where the generator starts. The wide range makes an
  // accidental match very unlikely.
  const int firstDraw = engine::random::Range(0, 1 << 30);

  engine::SetDataDirectory("/tmp/korvath-services-test-data");
  engine::SetContentDirectory("/tmp/korvath-services-test-content");
  engine::Prefs().SetInt("k", 3);
  ASSERT_TRUE(engine::SetCurrentCulture("de-DE"));
  engine::SetTodayForTests(std::chrono::year_month_day{std::chrono::year{2001}, std::chrono::month{2}, std::chrono::day{3}});
  engine::random::Seed(99);
  engine::SetScreenSize(640, 480);
  engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
  engine::audio::SetBackendFactory([] { return std::make_unique<MarkedDevice>(); });
  engine::Runtime::Get().CreateObject("Left over");
  engine::Runtime::Get().SetTimeScale(0);
  // Differs from the start value, as every change above must, or the checks below would pass
  // without a reset.
  gRegisteredState = 5;

  engine::ResetServices();

  EXPECT_EQ(engine::DataDirectory(), defaultData);
  EXPECT_EQ(engine::ContentDirectory(), defaultContent);
  EXPECT_FALSE(engine::Prefs().HasKey("k"));
  EXPECT_TRUE(engine::Prefs().file().empty());
  EXPECT_EQ(engine::CurrentCulture().Name(), "en-US");
  // The real date varies, so the test can only rule out the year set above.
  EXPECT_NE(engine::Today().year(), std::chrono::year{2001});
  // Must be the first draw since the reset, with the same range as before, to be comparable.
  EXPECT_EQ(engine::random::Range(0, 1 << 30), firstDraw);
  EXPECT_EQ(engine::ScreenWidth(), 1280);
  EXPECT_EQ(engine::ScreenHeight(), 720);
  EXPECT_EQ(engine::HostActivity::Current(), nullptr);
  // The cast gives null unless the device came from the factory installed above.
  EXPECT_EQ(dynamic_cast<MarkedDevice*>(&engine::AudioSystem::Get().backend()), nullptr);
  EXPECT_EQ(engine::Runtime::Get().FindByName("Left over"), nullptr);
  EXPECT_EQ(engine::Runtime::Get().timeScale(), 1);
  EXPECT_EQ(gRegisteredState, 0);
}

}  // namespace
