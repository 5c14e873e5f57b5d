// Host scripts: the per-video outcomes of the scripted host, and the reward table they use.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/host.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

TEST(HostScriptTest, RulesByIdWithADefaultAndOneErrorLinePerBadLine) {
  log::ScopedCapture log;
  const HostScript s = ParseHostScript(
      "# outcomes\n"
      "video 1 skipped\n"
      "video 6 never   # no answer at all\n"
      "video 2 watched 0.25\n"
      "video * skipped 3\n"
      "\n"
      "video 9 watched\n"
      "video 3 maybe\n"
      "video 4 watched -1\n"
      "audio 5 watched\n",
      "t.txt");
  EXPECT_EQ(s.For("1").outcome, VideoOutcome::Skipped);
  // The rule for video 1 gives no delay, so it gets 1 second.
  EXPECT_FLOAT_EQ(s.For("1").delay, 1);
  EXPECT_EQ(s.For("6").outcome, VideoOutcome::NeverAnswered);
  EXPECT_EQ(s.For("2").outcome, VideoOutcome::Watched);
  EXPECT_FLOAT_EQ(s.For("2").delay, 0.25f);
  EXPECT_EQ(s.For("8").outcome, VideoOutcome::Skipped) << "the default";
  EXPECT_FLOAT_EQ(s.For("8").delay, 3);
  // Video 3 appears in a rejected line alone, so it falls back to the * rule just as video 8 does.
  EXPECT_EQ(s.For("3").outcome, VideoOutcome::Skipped) << "a bad line sets nothing";
  EXPECT_EQ(log->ErrorCount(), 4u);
  EXPECT_TRUE(log->Contains("HostScript: t.txt:7: the video id \"9\" is not one of 1 to 8 or *", log::Level::Error));
  EXPECT_TRUE(log->Contains("t.txt:8: the outcome \"maybe\"", log::Level::Error));
  EXPECT_TRUE(log->Contains("t.txt:9: the delay \"-1\"", log::Level::Error));
  EXPECT_TRUE(log->Contains("t.txt:10: expected", log::Level::Error));
  EXPECT_EQ(ParseHostScript("", "e").For("5").outcome, VideoOutcome::Watched) << "watched after 1 s by default";
}

// An empty optional means that there is no answer to send, which also holds for ids outside the
// table, such as "9" and the empty one.
TEST(HostScriptTest, OnlyTheDailyVideoHasAnAnswerWhenSkipped) {
  EXPECT_EQ(RewardedVideoAnswer("1", true), "CallLoadAwardSucceed");
  EXPECT_EQ(RewardedVideoAnswer("1", false), "CallLoadAwardLoser");
  EXPECT_EQ(RewardedVideoAnswer("6", true), "CallBUll");
  EXPECT_EQ(RewardedVideoAnswer("6", false), std::nullopt);
  EXPECT_EQ(RewardedVideoAnswer("9", true), std::nullopt);
  EXPECT_EQ(RewardedVideoAnswer("", true), std::nullopt);
}

}  // namespace
}  // namespace engine
