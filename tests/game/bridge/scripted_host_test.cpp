// The scripted host answering the bridge's videos in the menu: watched, skipped, never answered.
#include <gtest/gtest.h>

#include "engine/platform/host.h"
#include "game/bridge/ui_data.h"
#include "game/menu/save_load.h"
#include "tests/game/menu/menu_test_support.h"

namespace Korvath {
namespace {

class ScriptedHostTest : public korvath_test::MenuTest {
 protected:
  // The second argument supplies the name UIData, the same object name the bridge's host messages
  // are addressed to.
  void Script(const char* text) { host_->AnswerVideosBy(engine::ParseHostScript(text, "test"), [] { return "UIData"; }); }
};

TEST_F(ScriptedHostTest, AWatchedVideoPausesTheGameForItsLengthThenGrants) {
  Script("");
  LoadMenu();
  const int32_t cash = SaveLoad::PlayerCash();
  bridge()->ShowVideo("3");  // the not-enough-cash video: 200
  // 0.9 s and then 0.2 s more bracket the end of the video: at 0.9 s the game is still frozen and
  // unpaid, at 1.1 s it runs again and the cash is there.
  Run(0.9);
  EXPECT_EQ(engine::TimeScale(), 0.0f);
  EXPECT_EQ(SaveLoad::PlayerCash(), cash);
  Run(0.2);
  EXPECT_EQ(engine::TimeScale(), 1.0f);
  EXPECT_EQ(SaveLoad::PlayerCash(), cash + 200);
}

TEST_F(ScriptedHostTest, ASkippedOrUnansweredVideoGrantsNothing) {
  for (const char* outcome : {"skipped", "never"}) {
    SCOPED_TRACE(outcome);
    rt().Reset();
    Script((std::string("video 3 ") + outcome + " 0.5").c_str());
    LoadMenu();
    const int32_t cash = SaveLoad::PlayerCash();
    bridge()->ShowVideo("3");
    Frames(1);
    // An unanswered video must not freeze the game, so time already runs at 1 after one frame. The
    // skipped one holds it at 0 until its 0.5 s are over, well within the 2 s run below.
    EXPECT_EQ(engine::TimeScale(), std::string(outcome) == "never" ? 1.0f : 0.0f);
    Run(2);
    EXPECT_EQ(engine::TimeScale(), 1.0f);
    EXPECT_EQ(SaveLoad::PlayerCash(), cash);
    EXPECT_EQ(log_->ErrorCount(), 0u);
  }
}

}  // namespace
}  // namespace Korvath
