// The host activity: calls forwarded to the installed backend, the scripted host's records and
// answers, and host messages delivered by object name and exact operation name.
#include <gtest/gtest.h>

#include "engine/platform/host.h"
#include "tests/engine/ui/ui_probes.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::HostActivity;
using engine::HostMessage;
using engine::HostMessages;
using engine::ScriptedHost;
using engine::log::Level;
using ui_test::Events;
using Strings = std::vector<std::string>;

// Sets up two OpProbe components on one active object, to show that a message reaches both, and
// one on an inactive object, to show that it is not found. The probes record what they run in the
// list that Events() returns.
class Host : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The list is shared by the probes and outlives a test, so it starts empty here.
    Events().clear();
    Load(R"({"objects": [
      {"name": "UIData", "components": [{"type": "OpProbe", "label": "a"}, {"type": "OpProbe", "label": "b"}]},
      {"name": "Asleep", "active": false, "components": [{"type": "OpProbe", "label": "asleep"}]}]})");
  }
  void TearDown() override {
    // The installed backend is kept outside the fixture. Left in place it would reach the next
    // test, and one of them expects to start without a host.
    HostActivity::Install(nullptr);
    SceneTest::TearDown();
  }
  // Ownership moves to HostActivity, so the raw pointer is taken before the move and is good while
  // this backend stays installed.
  ScriptedHost* InstallScripted() {
    auto host = std::make_unique<ScriptedHost>();
    ScriptedHost* raw = host.get();
    HostActivity::Install(std::move(host));
    return raw;
  }
};

// Messages run in the order they were sent, and each one goes through the object's components in
// order, a before b. A message without an argument is recorded without parentheses.
TEST_F(Host, MessagesReachEveryComponentWithTheOperationInTheHostPhase) {
  HostMessages::Send({"UIData", "Message", "1", ""});
  HostMessages::Send({"UIData", "Clicked", std::nullopt, ""});
  HostMessages::Send({"UIData", "Level", "12", ""});
  EXPECT_EQ(Events(), Strings{});  // nothing runs until the frame's host-message phase
  Frames(1);
  EXPECT_EQ(Events(), (Strings{"a.Message(1)", "b.Message(1)", "a.Clicked", "b.Clicked", "a.Level(12)", "b.Level(12)"}));
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(Host, BadMessagesAreOneLineEachAndNeverRun) {
  struct Case {
    HostMessage message;
    const char* logged;
  } cases[] = {
      {{"Nobody", "Clicked", std::nullopt, "script.txt:4"},
       "HostMessages: there is no active object named \"Nobody\"; the message \"Clicked\" is dropped (from script.txt:4)."},
      {{"Asleep", "Clicked", std::nullopt, ""}, "there is no active object named \"Asleep\""},
      {{"UIData", "clicked", std::nullopt, ""},
       "HostMessages: UIData has no operation named \"clicked\"; the message is dropped."},
      {{"UIData", "Label", std::nullopt, ""}, "UIData has no operation named \"Label\""},  // a field, not an operation
      {{"UIData", "Level", "five", ""}, "OpProbe: operation Level takes an integer, not \"five\""},
      {{"UIData", "Boom", std::nullopt, ""}, "OpProbe: boom"},
  };
  // Everything is queued before a single frame runs, so the good message at the end shares its
  // phase with the failing ones.
  for (const Case& c : cases) HostMessages::Send(c.message);
  HostMessages::Send({"UIData", "Clicked", std::nullopt, ""});  // and the good one after them still runs
  Frames(1);
  for (const Case& c : cases) EXPECT_TRUE(log_->Contains(c.logged, Level::Error)) << c.logged;
  EXPECT_EQ(Events(), (Strings{"a.Clicked", "b.Clicked"}));
  // Four messages are dropped with one line each, and two fail on both components: 4 + 2 * 2 = 8.
  EXPECT_EQ(log_->ErrorCount(), 8u);  // the last two fail once on each of the two components
}

TEST_F(Host, DelayedMessagesWaitRealTimeAndArriveWhileThePauseHoldsGameTime) {
  // With a time scale of 0 game time stands still, so a delay counted in game time would not run
  // out. The runs end at 0.45 and 0.55 seconds, on either side of the 0.5 second delay.
  engine::SetTimeScale(0);
  HostMessages::Send({"UIData", "Clicked", std::nullopt, ""}, 0.5f);
  Run(0.45);
  EXPECT_EQ(Events(), Strings{});
  EXPECT_EQ(HostMessages::Get().pendingCount(), 1u);
  Run(0.1);
  EXPECT_EQ(Events(), (Strings{"a.Clicked", "b.Clicked"}));
  EXPECT_EQ(HostMessages::Get().pendingCount(), 0u);
}

TEST_F(Host, CallsGoToTheInstalledBackendOrAreReported) {
  EXPECT_EQ(HostActivity::Current(), nullptr);
  ScriptedHost* host = InstallScripted();
  // Calls go in through this object, and the records are read from the scripted host behind it.
  HostActivity* activity = HostActivity::Current();
  ASSERT_NE(activity, nullptr);
  activity->ShowViseo("3");
  activity->TableScreenAd();
  activity->TableScreenAdA8();
  activity->JavaStar();
  EXPECT_TRUE(activity->CallStatic("ShowViseo", {"8"}));
  // Names have to match exactly: ShowViseo is the method, and ShowVideo is refused with an error.
  EXPECT_FALSE(activity->CallStatic("ShowVideo", {"8"}));
  EXPECT_FALSE(activity->CallStatic("TableScreenAd", {"x"}));
  // Four direct calls and the one accepted CallStatic make five; the two refused calls leave no
  // record.
  ASSERT_EQ(host->calls().size(), 5u);
  EXPECT_EQ(host->calls()[0].method, "ShowViseo");
  EXPECT_EQ(host->calls()[0].arg, "3");
  EXPECT_EQ(host->calls()[3].method, "JavaStar");
  EXPECT_EQ(host->calls()[4].arg, "8");
  EXPECT_TRUE(log_->Contains("HostActivity: the host has no method named \"ShowVideo\"", Level::Error));
  EXPECT_TRUE(log_->Contains("HostActivity: TableScreenAd takes 0 argument(s), not 1", Level::Error));
  EXPECT_FALSE(rt().quitRequested());
  activity->QuitGame();
  EXPECT_TRUE(rt().quitRequested());

  // The pointer kept by the game stays valid when the backend goes; calls are then reported.
  HostActivity::Install(nullptr);
  EXPECT_EQ(HostActivity::Current(), nullptr);
  activity->ShowViseo("1");
  EXPECT_TRUE(log_->Contains("HostActivity: no host is installed; ShowViseo was not called.", Level::Error));
}

TEST_F(Host, TheScriptedHostAnswersRewardedVideosWithMessages) {
  ScriptedHost* host = InstallScripted();
  host->AnswerRewardedVideos("UIData", 0.25f);
  host->AnswerWith("TableScreenAd", "", {"UIData", "Message", "ad closed", "script"});
  HostActivity::Current()->ShowViseo("9");  // not a reward id: no answer
  HostActivity::Current()->TableScreenAd();
  Frames(1);
  EXPECT_EQ(Events(), (Strings{"a.Message(ad closed)", "b.Message(ad closed)"}));

  // A reward answer names an operation this scene does not have: dropped with one line, after the delay.
  Events().clear();
  HostActivity::Current()->ShowViseo("2");
  Run(0.2);
  // The operation name is looked up on delivery, not when the message is sent. After 0.2 seconds
  // the 0.25 second delay is still running and nothing is logged; at 0.3 the line is there.
  EXPECT_FALSE(log_->Contains("CallAddCoin", Level::Error));
  Run(0.1);
  EXPECT_TRUE(log_->Contains("HostMessages: UIData has no operation named \"CallAddCoin\"; the message is dropped (from ScriptedHost).",
                             Level::Error));
  EXPECT_EQ(Events(), Strings{});
}

}  // namespace
