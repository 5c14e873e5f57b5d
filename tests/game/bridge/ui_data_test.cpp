// The host bridge: one bridge per run, the daily reset, the first-run grant, the host calls and
// every host message with and without its target.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/platform/host.h"
#include "game/bridge/ui_data.h"
#include "game/bridge/video_ui_manager.h"
#include "game/bridge/win_reward.h"
#include "engine/input/input.h"
#include "game/input/debug_keys.h"
#include "game/menu/bought_weapon_preview.h"
#include "game/menu/location_preview.h"
#include "game/menu/preference_keys.h"
#include "game/menu/save_load.h"
#include "tests/game/menu/menu_test_support.h"

namespace Korvath {
namespace {

using engine::log::Level;
namespace Keys = PreferenceKeys;

// Holds the bridge and nothing else, so no shop, panel or player is there to receive what the
// bridge passes on.
constexpr const char* kBridgeScene = R"({"objects": [{"name": "UIData", "components": [{"type": "UIData"}]}]})";

class UIDataTest : public korvath_test::MenuTest {
 protected:
  // The frame after the load lets the bridge's start-up work finish before a test reads its
  // results.
  void LoadBridge() {
    Load(kBridgeScene);
    Frames(1);
  }
  // Only the day varies within December 2026, so 24 and 25 are neighbouring days with known
  // long-date texts.
  void SetDay(int day) {
    engine::SetTodayForTests(std::chrono::year_month_day{std::chrono::year{2026}, std::chrono::month{12},
                                                         std::chrono::day{static_cast<unsigned>(day)}});
  }
};

TEST_F(UIDataTest, FirstStartEverSetsTheKeysAndGrants400Once) {
  LoadBridge();
  // The default of -1 tells a key that was never written from one holding a real value.
  EXPECT_EQ(prefs().GetInt(Keys::LoadReward, -1), 1);
  EXPECT_EQ(prefs().GetInt(Keys::UnlockLeve, -1), 1);
  EXPECT_EQ(bridge()->UnlockLeve, 1);
  EXPECT_EQ(prefs().GetString(Keys::AllDay), "/Thursday, December 24, 2026");
  EXPECT_EQ(prefs().GetInt(Keys::First1, -1), 5);
  EXPECT_EQ(SaveLoad::PlayerCash(), 400);
  ASSERT_TRUE(std::filesystem::exists(SaveLoad::FilePath())) << "the grant is saved at once";
  EXPECT_TRUE(log_->Contains("jni init finish"));
  EXPECT_TRUE(log_->Contains("awake"));

  // A new run on another day, with the save file gone: the grant never repeats.
  std::filesystem::remove(SaveLoad::FilePath());
  // Removing the file is not enough, because the record in memory has to go too. The preferences
  // are kept on purpose: they alone tell the second run that the grant was already made.
  SaveLoad::ResetForTests();
  rt().Reset();
  SetDay(25);
  LoadBridge();
  EXPECT_EQ(SaveLoad::PlayerCash(), 0);
  EXPECT_EQ(prefs().GetString(Keys::AllDay), "/Thursday, December 24, 2026/Friday, December 25, 2026");
}

TEST_F(UIDataTest, TheDailyResetFollowsTheCulturesLongDate) {
  struct Case {
    const char* culture;
    const char* firstDay;
  };
  for (const Case& c : {Case{"en-US", "/Thursday, December 24, 2026"}, Case{"de-DE", "/Donnerstag, 24. Dezember 2026"}}) {
    SCOPED_TRACE(c.culture);
    // Each culture starts from empty preferences. Otherwise the second pass would find the first
    // culture's days in the list and its text would not match.
    engine::SetPrefs(engine::PreferenceStore());
    engine::SetCurrentCulture(c.culture);
    SetDay(24);
    rt().Reset();
    LoadBridge();
    EXPECT_EQ(prefs().GetString(Keys::AllDay), c.firstDay);
    // The value 2 is what the two restarts below are judged by: the same day must keep it, a new
    // day must put it back to 1.
    prefs().SetInt(Keys::LoadReward, 2);  // today's reward was taken

    rt().Reset();  // the same day again: nothing changes
    LoadBridge();
    EXPECT_EQ(prefs().GetString(Keys::AllDay), c.firstDay);
    EXPECT_EQ(prefs().GetInt(Keys::LoadReward, -1), 2);

    rt().Reset();  // the next day: the reward is offered again and the day is appended
    SetDay(25);
    LoadBridge();
    EXPECT_EQ(prefs().GetInt(Keys::LoadReward, -1), 1);
    const std::string days = prefs().GetString(Keys::AllDay);
    // The last slash must stand exactly where the first day's text ended, which proves that one
    // day was appended and nothing rewritten. For en-US the first entry is 28 characters long, so
    // the second slash is at index 28.
    EXPECT_EQ(days.rfind('/'), std::string(c.firstDay).size());
    EXPECT_TRUE(days.find("25") != std::string::npos) << days;
  }
}

// The bridge outlives a scene change, so a reloaded menu briefly holds two. The second must do its
// daily work and leave without replacing the first, whose state the rest of the run depends on.
TEST_F(UIDataTest, ACopyInAReloadedSceneRunsTheDailyTestThenGoesAndTheFirstStays) {
  LoadBridge();
  UIData* first = bridge();
  // A level of 3 marks the first bridge: a newly made one taking its place would not carry it.
  first->TheCurrentlevel = 3;
  prefs().SetInt(Keys::LoadReward, 2);
  SetDay(25);
  // Clearing the log here makes the count of "awake" below cover the copy alone, not the first
  // bridge's own start.
  log_.sink().Clear();
  ASSERT_TRUE(rt().LoadScene("Menu"));  // holds a bridge of its own
  Frames(2);
  EXPECT_EQ(bridge(), first);
  EXPECT_EQ(bridge()->TheCurrentlevel, 3);
  EXPECT_EQ(rt().FindObjectsOfType<UIData>().size(), 1u);
  EXPECT_EQ(prefs().GetInt(Keys::LoadReward, -1), 1) << "the copy ran the daily test";
  EXPECT_EQ(log_->Count("awake"), 1u);
}

// Each call must reach the host once, with its line logged only after the call. All but the last
// also log a line before it.
TEST_F(UIDataTest, HostCallsWriteTheirLinesAroundTheCall) {
  LoadBridge();
  struct Case {
    std::function<void(UIData&)> call;
    const char* method;
    const char* arg;
    // Null means the call logs no line of its own beforehand.
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {[](UIData& b) { b.ShowVideo("6"); }, "ShowViseo", "6", "开始调用安卓", "显示视频"},
      {[](UIData& b) { b.ShowAd(); }, "TableScreenAd", "", "开始调用安卓", "显示广告0"},
      {[](UIData& b) { b.ShowA8Ad(); }, "TableScreenAdA8", "", "开始调用安卓", "显示广告A8"},
      {[](UIData& b) { b.QuitGame(); }, "QuitGame", "", "开始调用安卓", "退出游戏"},
      {[](UIData& b) { b.VexaStar(); }, "JavaStar", "", nullptr, "==========调用java+++++++++==JavaStar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    log_.sink().Clear();
    // The host keeps its calls across the cases, so the check is for one more than before, not for
    // a total.
    const std::size_t calls = host_->calls().size();
    c.call(*bridge());
    ASSERT_EQ(host_->calls().size(), calls + 1);
    EXPECT_EQ(host_->calls().back().method, c.method);
    EXPECT_EQ(host_->calls().back().arg, c.arg);
    const auto& lines = log_->Entries();
    // With at least two entries, the first and last are different lines, so one line cannot pass
    // for both.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().text, c.after);
    if (c.before) {
      EXPECT_EQ(lines.front().text, c.before);
    } else {
      EXPECT_EQ(lines.size(), 2u) << "no line before the call";
    }
  }
}

TEST_F(UIDataTest, SwitchPayTakesDecimalIntegersOnly) {
  LoadBridge();
  struct Case {
    const char* text;
    bool accepted;
    int32_t value;
  };
  // Spaces around the number are accepted, trailing letters are not. 99999999999 does not fit in
  // 32 bits and is refused rather than wrapped or cut to the limit, while 2147483647, the limit
  // itself, passes.
  const Case cases[] = {{"12", true, 12},   {" -7 ", true, -7},        {"", false, 0},
                        {"abc", false, 0},  {"12x", false, 0},         {"99999999999", false, 0},
                        {"2147483647", true, INT32_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // No case carries 5, so finding it afterwards means the message left the switch alone.
    bridge()->Switch = 5;
    log_.sink().Clear();
    // The message is queued by the host side and takes effect during the frame that follows, so
    // nothing may be checked before it.
    engine::HostMessages::Send({"UIData", "SwitchPay", std::string(c.text), "test"});
    Frames(1);
    const bool switchLine = log_->Contains("==========java调用Vexa+++++++++==call set ad switchVexa");
    if (c.accepted) {
      EXPECT_EQ(bridge()->Switch, c.value);
      // The line repeats the text as received, not the parsed number: " -7 " is logged with its
      // spaces.
      EXPECT_TRUE(log_->Contains(std::string("call set ad switchVexa") + c.text));
      EXPECT_EQ(log_->ErrorCount(), 0u);
    } else {
      EXPECT_EQ(bridge()->Switch, 5);
      EXPECT_FALSE(switchLine);
      EXPECT_TRUE(log_->Contains("is not a decimal 32-bit integer", Level::Error));
    }
  }
}

TEST_F(UIDataTest, EveryHostMessageReachesItsTargetOrDoesNothingWithoutOne) {
  // The menu holds the shop and its video panels; the play-scene targets are built here.
  LoadMenu();
  // The four notice objects start inactive, so finding one active later shows that a message
  // switched it on.
  Load(R"({"objects": [
    {"name": "Daily", "components": [{"type": "VideoUIManager", "CallReceives400": "#n400", "CallReceives200": "#n200"}],
     "children": [{"name": "N400", "id": "n400", "active": false}, {"name": "N200", "id": "n200", "active": false}]},
    {"name": "Win", "components": [{"type": "WinReward", "Reward600": "#r600", "Reward300": "#r300"}],
     "children": [{"name": "R600", "id": "r600", "active": false}, {"name": "R300", "id": "r300", "active": false}]}]})");
  Frames(1);
  struct Case {
    const char* message;
    int cash;  // granted with the target present
  };
  const Case cases[] = {{"CallLoadAwardSucceed", 400}, {"CallLoadAwardLoser", 200}, {"CallWin600", 600},
                        {"CallWin300", 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Read again for every message, since the grants add up: after the first 400 the next case has
    // to add its own 200 on top.
    const int32_t before = SaveLoad::PlayerCash();
    engine::HostMessages::Send({"UIData", c.message, std::nullopt, "test"});
    Frames(1);
    EXPECT_EQ(SaveLoad::PlayerCash(), before + c.cash);
  }
  EXPECT_TRUE(Find("N400")->activeSelf());
  EXPECT_TRUE(Find("R300")->activeSelf());
  EXPECT_EQ(prefs().GetInt(PreferenceKeys::LoadReward, -1), 2);

  // Without their targets every message does nothing: no cash, no error, no "Try".
  Load(kBridgeScene);  // a scene with the bridge alone (its copy removes itself)
  Frames(2);
  // Exactly one bridge must remain, or a message sent to the name UIData could be handled by a
  // second one and the checks below would prove little.
  ASSERT_EQ(rt().FindObjectsOfType<UIData>().size(), 1u);
  log_.sink().Clear();
  const int32_t cash = SaveLoad::PlayerCash();
  for (const char* m : {"CallLoadAwardSucceed", "CallLoadAwardLoser", "CallAddCoin", "CallAddCoin100", "CallTry",
                        "CallGrenade", "CallBUll", "CallHP", "CallWin600", "CallWin300"}) {
    engine::HostMessages::Send({"UIData", m, std::nullopt, "test"});
  }
  Frames(2);
  EXPECT_EQ(SaveLoad::PlayerCash(), cash);
  EXPECT_EQ(log_->ErrorCount(), 0u);
  // Asks for the key itself, not its value, so even a stored 0 would fail: without a shop no trial
  // may be recorded.
  EXPECT_FALSE(prefs().HasKey(PreferenceKeys::Try));
}

TEST_F(UIDataTest, TheShopsMessagesGrantCashAndCallTryStartsATrial) {
  LoadMenu();
  Frames(1);
  const int32_t cash = SaveLoad::PlayerCash();
  engine::HostMessages::Send({"UIData", "CallAddCoin", std::nullopt, "test"});
  engine::HostMessages::Send({"UIData", "CallAddCoin100", std::nullopt, "test"});
  Frames(1);
  // Both messages are handled in one frame and neither may swallow the other; only their sum of
  // 400 is checked.
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 400);
  EXPECT_TRUE(Find("Canvas")->transform().Find("Shop/AddCoinNotice")->object().activeSelf());

  // The trial's answer comes while the shop is open (its trial panel asked for the video).
  rt().FindObjectOfType<LocationPreview>(true)->ShowBuyWeaponPreview(1);
  engine::HostMessages::Send({"UIData", "CallTry", std::nullopt, "test"});
  Frames(1);
  EXPECT_EQ(prefs().GetInt(PreferenceKeys::Try, -1), 1) << "the trial was taken";
  ASSERT_EQ(SaveLoad::Record().boughtWeapons.Count(), 1);
  // The trial gun must be both the only one owned and the one in hand, hence the comparison by tag
  // instead of with a fixed name.
  EXPECT_EQ(SaveLoad::GetCurrentWeapon(), SaveLoad::Record().boughtWeapons.At(0)->Tag);
  // The scene is checked only after three seconds, which leaves the change to the level time to
  // complete.
  Run(3);
  EXPECT_EQ(rt().activeSceneName(), "Play");
}

// The pause hangs on the saved sound setting: with it off, showing leaves time and audio running,
// and closing must then change nothing either.
TEST_F(UIDataTest, VideoMusicPausesOnlyWithTheSoundOn) {
  LoadBridge();
  for (bool sound : {false, true}) {
    SCOPED_TRACE(sound ? "sound on" : "sound off");
    SaveLoad::SetIsSoundOn(sound);
    bridge()->ShowVideoMusic();
    EXPECT_EQ(engine::TimeScale(), sound ? 0.0f : 1.0f);
    EXPECT_EQ(engine::audio::IsPaused(), sound);
    bridge()->CloseVideoMusic();
    EXPECT_EQ(engine::TimeScale(), 1.0f);
    EXPECT_FALSE(engine::audio::IsPaused());
  }
}

TEST_F(UIDataTest, TheDeveloperKeysWorkOnlyAsDebugKeys) {
  LoadBridge();
  const int32_t cash = SaveLoad::PlayerCash();
  // The same key presses are made with the debug keys off and then on. Cash and log are checked
  // once after both passes, so a total of 1000 and a single "AAAAA" show that the first pass did
  // nothing.
  for (bool cheats : {false, true}) {
    SCOPED_TRACE(cheats ? "with --cheats" : "without");
    DebugKeys::SetEnabled(cheats);
    engine::InputSystem::Get().KeyDown(engine::KeyCode::A);
    // A frame runs while the key is held, so the press is seen before the release.
    Frames(1);
    engine::InputSystem::Get().KeyUp(engine::KeyCode::A);
    engine::InputSystem::Get().KeyDown(engine::KeyCode::B);
    Frames(1);
    engine::InputSystem::Get().KeyUp(engine::KeyCode::B);
    Frames(1);
  }
  // The switch is global to the process, so it is turned off again for the tests that follow.
  DebugKeys::SetEnabled(false);
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 1000) << "once, with the debug keys on";
  EXPECT_EQ(log_->Count("AAAAA"), 1u);
  // The stored lists are joined with bars, while the log lines checked below show the same values
  // separated by commas.
  EXPECT_EQ(prefs().GetString(PreferenceKeys::DeveloperFloats), "1.2|100|53.5|0.01|22");
  EXPECT_EQ(prefs().GetString(PreferenceKeys::DeveloperBools), "True|False");
  EXPECT_EQ(prefs().GetString(PreferenceKeys::DeveloperVector), "3|3|3");
  EXPECT_TRUE(log_->Contains("=====(3, 3, 3)"));
  EXPECT_TRUE(log_->Contains("=====[1.2, 100, 53.5, 0.01, 22]"));
}

TEST_F(UIDataTest, CashGrantsStopAtTheLargestCash) {
  LoadBridge();
  // The start is 2147483547, so adding 400 would give 2147483947, which is 300 past the limit. The
  // grant has to stop at 2147483647 instead of turning negative.
  SaveLoad::SetPlayerCash(INT32_MAX - 100);
  bridge()->AddPlayerCash(400);
  EXPECT_EQ(SaveLoad::PlayerCash(), INT32_MAX);
  // Dropping the record in memory and loading again makes the last check read the value from the
  // save file.
  SaveLoad::ResetForTests();
  SaveLoad::LoadPlayerPreferences();
  EXPECT_EQ(SaveLoad::PlayerCash(), INT32_MAX) << "and it is saved";
}

}  // namespace
}  // namespace Korvath
