// The player's settings in the preference store: bad stored values, setting, resetting, and the
// values read back from the file after a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/platform/prefs.h"
#include "engine/platform/screen.h"
#include "game/menu/game_settings.h"
#include "game/menu/save_load.h"
#include "tests/support/game_scene_test.h"

namespace {

using engine::KeyCode;
using engine::PreferenceStore;
using Korvath::Action;
using Korvath::GameSettings;
using Korvath::Setting;

// Tests GameSettings on top of a preference store opened from prefs.json in the data folder.
// Changes go in through Set, Cycle, Rebind and ResetAll, or as raw stored values, and are checked
// through the getters, the store's own entries and the engine's sound and window state. The store
// and GameSettings both outlive a single call, so Restart replaces the first and then makes the
// second read again. Whatever was not saved before a Restart is lost.
class GameSettingsTest : public korvath_test::GameSceneTest {
 protected:
  /// Opens the data folder's preference file, as the app does at its start.
  void Restart() {
    // The new store goes in before Reload, so that the settings read next come from the file and
    // not from the store left in memory.
    engine::SetPrefs(PreferenceStore(dataDir() / "prefs.json"));
    GameSettings::Reload();
  }
};

// One stored value that GameSettings must refuse. `stored` keeps its own type on the way to the
// file, so the type can be the mistake as well as the value: flag_as_number stores 1.0f where the
// integer 1 would be accepted.
struct BadValueCase {
  const char* name;
  const char* key;
  PreferenceStore::Value stored;
  const char* line;  // a part of the error line
};

// googletest finds this function through the argument's namespace and prints the name in place of
// the struct's raw bytes.
void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.name; }

class BadStoredSetting : public GameSettingsTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadStoredSetting, LogsOneLineTakesTheDefaultAndKeepsTheStoredValue) {
  const BadValueCase& c = GetParam();
  PreferenceStore store(dataDir() / "prefs.json");
  // The type held by the variant picks the setter, so the file gets an integer, a number or a text
  // as the case asks. The last branch takes whatever is neither int32_t nor float as text.
  std::visit([&](const auto& v) {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, int32_t>) store.SetInt(c.key, v);
    else if constexpr (std::is_same_v<T, float>) store.SetFloat(c.key, v);
    else store.SetString(c.key, v);
  }, c.stored);
  store.SetFloat("settings.padSensitivity", 2.5f);  // a good neighbour
  // This store is not the one the engine holds, so its values reach GameSettings only through the
  // file: Save writes it and Restart opens it.
  store.Save();
  Restart();

  GameSettings::Revision();  // the first use reads the store
  // Exactly one error: the good neighbour and the settings with no stored entry must be accepted
  // without a line.
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_TRUE(log_->Contains(std::string("GameSettings: the preference ") + c.key, engine::log::Level::Error));
  EXPECT_TRUE(log_->Contains(c.line, engine::log::Level::Error));
  for (const auto& info : GameSettings::Infos()) {
    // The refused setting is among those that must show their default, while the neighbour's 2.5
    // proves that one bad entry does not spoil the rest of the read.
    const float expected = info.setting == Setting::PadSensitivity ? 2.5f : info.defaultValue;
    EXPECT_EQ(GameSettings::Value(info.setting), expected) << info.name;
  }
  // A refused key text leaves its action at the default key and moves no other action's key.
  for (const auto& a : Korvath::Actions()) EXPECT_EQ(GameSettings::Key(a.action), a.defaultKey) << a.name;
  // Nothing lost: the stored value is still there (NaN compares by being NaN).
  const PreferenceStore::Value& kept = engine::Prefs().values().at(c.key);
  const auto* f = std::get_if<float>(&kept);
  // `f` is null for an integer or a text, which go to the plain comparison. That one compares the
  // held type too, so a 1.0f rewritten as the integer 1 would fail.
  if (f && std::isnan(*f)) EXPECT_TRUE(std::isnan(std::get<float>(c.stored)));
  else EXPECT_EQ(kept, c.stored);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A row breaks one rule: a wrong type, a number outside its range, an unknown text or a key that
// cannot be bound. `line` is matched as a part of the message, so a row quotes as much as it wants
// checked. The names become part of the test names and must be unique, with only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, BadStoredSetting,
    ::testing::Values(
        BadValueCase{"number_as_text", "settings.fieldOfView", std::string("wide"), "holds the text \"wide\", not a number from 60 to 120"},
        BadValueCase{"number_out_of_range", "settings.fieldOfView", 200.0f, "holds the number 200, not a number from 60 to 120; the default"},
        BadValueCase{"number_not_a_number", "settings.masterVolume", kNaN, "not a number from 0 to 1"},
        BadValueCase{"number_below_range", "settings.mouseSensitivity", 0.0f, "not a number from 0.1 to 4; the default 1 is used"},
        BadValueCase{"flag_out_of_range", "settings.invertYMouse", int32_t{2}, "holds the integer 2, not the integer 0 or 1"},
        BadValueCase{"flag_as_number", "settings.cameraShake", 1.0f, "not the integer 0 or 1; the default 1 is used"},
        BadValueCase{"unknown_mode", "settings.scopeMode", std::string("press"), "not one of the texts \"toggle\", \"hold\"; the default \"toggle\""},
        BadValueCase{"colour_as_integer", "settings.crosshairColour", int32_t{3}, "holds the integer 3, not one of the texts \"white\""},
        BadValueCase{"unknown_key", "settings.key.jump", std::string("Spcae"), "holds the text \"Spcae\", not a key text such as \"Space\"; the default \"Space\""},
        BadValueCase{"key_as_integer", "settings.key.reload", int32_t{5}, "not a key text"},
        BadValueCase{"pad_button", "settings.key.jump", std::string("PadSouth"), "holds \"PadSouth\", which cannot be bound: PadSouth is not a keyboard key or mouse button"},
        BadValueCase{"arrow_key", "settings.key.forward", std::string("UpArrow"), "which cannot be bound: UpArrow is an arrow key, which always walks"},
        BadValueCase{"key_of_another_action", "settings.key.jump", std::string("F"), "holds \"F\", which cannot be bound: F is already bound to get in or out of a car; the default \"Space\" is used."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSettingsTest, SettersClampStoreAndMoveTheRevisionOn) {
  const uint64_t start = GameSettings::Revision();
  // 500 is clamped to the upper limit 120, and the clamped value is what the store gets, as
  // checked further down.
  GameSettings::Set(Setting::FieldOfView, 500);
  EXPECT_EQ(GameSettings::Value(Setting::FieldOfView), 120.0f);
  EXPECT_GT(GameSettings::Revision(), start);
  GameSettings::Set(Setting::InvertYPad, 0.7f);  // a flag rounds
  EXPECT_TRUE(GameSettings::Flag(Setting::InvertYPad));
  GameSettings::Set(Setting::MusicVolume, std::numeric_limits<float>::quiet_NaN());  // ignored
  // Still the value from before the call; a NaN that got through would compare unequal to
  // everything.
  EXPECT_EQ(GameSettings::Value(Setting::MusicVolume), 1.0f);
  GameSettings::Cycle(Setting::ScopeMode);
  EXPECT_EQ(GameSettings::Mode(Setting::ScopeMode), Korvath::HoldMode::Hold);
  GameSettings::Cycle(Setting::ScopeMode);  // wraps round
  EXPECT_EQ(GameSettings::Mode(Setting::ScopeMode), Korvath::HoldMode::Toggle);

  // Nothing is saved or restarted here: the setters write to the store in memory at once, a number
  // as a float, a flag as an integer and a mode as its text.
  EXPECT_EQ(engine::Prefs().GetFloat("settings.fieldOfView"), 120.0f);
  EXPECT_EQ(engine::Prefs().GetInt("settings.invertYPad"), 1);
  EXPECT_EQ(engine::Prefs().GetString("settings.scopeMode"), "toggle");
  EXPECT_EQ(GameSettings::ValueText(Setting::FieldOfView), "120°");
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(GameSettingsTest, TheDefaultFieldOfViewIsThePlayScenesAndWiderScreensSeeMore) {
  // 70 degrees vertical is about 102 horizontal at 16:9; the vertical one stays on any screen.
  EXPECT_NEAR(GameSettings::Value(Setting::FieldOfView), 102.45f, 0.01f);
  // The setting is the horizontal angle at 16:9, and the vertical one follows from the tangents of
  // the half angles: tan 51.22° is about 1.2448, times 9/16 is about 0.7002, the tangent of 35°,
  // which doubled gives 70°.
  EXPECT_NEAR(GameSettings::VerticalFieldOfView(), 70.0f, 1e-3f);
  GameSettings::Set(Setting::FieldOfView, 90);
  // tan 45° is 1, times 9/16 is 0.5625, the tangent of about 29.36°, which doubled gives 58.72°.
  EXPECT_NEAR(GameSettings::VerticalFieldOfView(), 58.72f, 0.01f);
  EXPECT_NEAR(GameSettings::HorizontalAt16By9(GameSettings::VerticalFieldOfView()), 90.0f, 1e-3f);
}

TEST_F(GameSettingsTest, VolumesAndTheWindowApplyAtOnceAndTheSoundToggleStillSilences) {
  GameSettings::Set(Setting::MasterVolume, 0.6f);
  GameSettings::Set(Setting::MusicVolume, 0.3f);
  GameSettings::Set(Setting::EffectsVolume, 0.8f);
  GameSettings::Set(Setting::Fullscreen, 1);
  // The audio system already has the values although ApplyVolumes has not been called: Set passes
  // them on itself.
  EXPECT_FLOAT_EQ(engine::audio::Volume(), 0.6f);
  EXPECT_FLOAT_EQ(engine::audio::GroupVolume(engine::AudioGroup::Music), 0.3f);
  EXPECT_FLOAT_EQ(engine::audio::GroupVolume(engine::AudioGroup::Effects), 0.8f);
  EXPECT_TRUE(engine::FullScreen());
  Korvath::SaveLoad::SetIsSoundOn(false);
  // SetIsSoundOn changes the save record, and ApplyVolumes then lets the switched-off sound win
  // over the master volume of 0.6.
  GameSettings::ApplyVolumes();
  EXPECT_EQ(engine::audio::Volume(), 0.0f);
}

TEST_F(GameSettingsTest, EverySettingAndBindingIsReadBackAfterARestartAndResetAllClearsThem) {
  // Opens the store on prefs.json first, so that the Save further down writes the same file the
  // next Restart reads.
  Restart();
  // Each value set here differs from its default, which the loop after the restart checks. A new
  // setting has to be set here too, or that loop fails.
  GameSettings::Set(Setting::FieldOfView, 90);
  GameSettings::Set(Setting::InvertYMouse, 1);
  GameSettings::Set(Setting::InvertYPad, 1);
  GameSettings::Set(Setting::MouseSensitivity, 2.5f);
  GameSettings::Set(Setting::PadSensitivity, 0.5f);
  GameSettings::Set(Setting::ScopeMode, 1);
  GameSettings::Set(Setting::CrouchMode, 1);
  GameSettings::Set(Setting::CameraShake, 0);
  GameSettings::Set(Setting::CrosshairColour, 4);
  GameSettings::Set(Setting::MasterVolume, 0.5f);
  GameSettings::Set(Setting::MusicVolume, 0.25f);
  GameSettings::Set(Setting::EffectsVolume, 0.75f);
  GameSettings::Set(Setting::Fullscreen, 1);
  // The order matters: F belongs to Use by default, so Use must move to E before Jump can take F.
  ASSERT_EQ(GameSettings::Rebind(Action::Use, KeyCode::E), Korvath::KeyBindings::Result::Bound);
  ASSERT_EQ(GameSettings::Rebind(Action::Jump, KeyCode::F), Korvath::KeyBindings::Result::Bound);
  // Indexed by the setting's enum value, which therefore has to stay below kSettingCount.
  std::array<float, Korvath::kSettingCount> before{};
  for (const auto& info : GameSettings::Infos()) before[static_cast<std::size_t>(info.setting)] = GameSettings::Value(info.setting);
  engine::Prefs().Save();

  Restart();
  for (const auto& info : GameSettings::Infos()) {
    EXPECT_EQ(GameSettings::Value(info.setting), before[static_cast<std::size_t>(info.setting)]) << info.name;
    EXPECT_NE(GameSettings::Value(info.setting), info.defaultValue) << info.name << " was not changed by the test";
  }
  EXPECT_EQ(GameSettings::Key(Action::Use), KeyCode::E);
  // Reading back must not refuse F for Jump as the default key of Use, since Use has its own
  // stored key by now.
  EXPECT_EQ(GameSettings::Key(Action::Jump), KeyCode::F);
  EXPECT_EQ(log_->ErrorCount(), 0u);

  GameSettings::ResetAll();
  // Saved and restarted once more, so that the defaults are seen to come back from the file and
  // not just from memory.
  engine::Prefs().Save();
  Restart();
  for (const auto& info : GameSettings::Infos()) EXPECT_EQ(GameSettings::Value(info.setting), info.defaultValue) << info.name;
  for (const auto& a : Korvath::Actions()) EXPECT_EQ(GameSettings::Key(a.action), a.defaultKey) << a.name;
  EXPECT_FALSE(engine::FullScreen());
}

}  // namespace
