// The input timeline: parsing (with bad lines reported by file and line), and playback into the
// input system, the UI and the host messages.
#include <gtest/gtest.h>

#include "engine/playback/input_timeline.h"
#include "engine/platform/host.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_probes.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::InputSystem;
using engine::KeyCode;
using engine::TimelineEvent;
using engine::log::Level;
using ui_test::Events;
using Kind = TimelineEvent::Kind;
using Strings = std::vector<std::string>;

// The base fixture supplies the scene, the frames and the captured log. The probes' record of
// calls is shared, so it is cleared before each test to keep one test's calls out of another's
// comparison.
class InputTimeline : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Events().clear();
  }
  // Parses the text and puts a scripted backend in place of the current one, which the input
  // system then owns. Errors name the timeline test.txt, both while parsing and while playing.
  void Play(const std::string& text) {
    InputSystem::Get().SetBackend(
        std::make_unique<engine::ScriptedInputBackend>(engine::ParseInputTimeline(text, "test.txt"), false));
  }
};

TEST_F(InputTimeline, ParsesEveryEventKind) {
  auto t = engine::ParseInputTimeline(R"(# a comment
0.5 key down LeftShift
0.5 key up   Space   # trailing comment
1 key press R

2.0 axis Horizontal -1
2.0 axis Mouse X 0.25
3 mouse move 640 360
3 mouse delta -4 2.5
3 mouse down left
3 mouse up 2
4 pointer down 10 20
4 pointer drag 30 40 2
4 pointer up 30 40 2
5 click Canvas/Pause/Button
5 click "Canvas/Pause Panel/Button"
6 host UIData Clicked
6 host "Main Camera" Message "two words"
)",
                                       "t.txt");
  EXPECT_EQ(t.badLines, 0);
  EXPECT_EQ(log_->ErrorCount(), 0u);
  ASSERT_EQ(t.events.size(), 16u);
  // Kind and source line of each event, in order. The lines are checked because playback errors
  // quote them.
  struct Expect {
    Kind kind;
    int line;
  } expected[] = {{Kind::KeyDown, 2},     {Kind::KeyUp, 3},        {Kind::KeyPress, 4},    {Kind::Axis, 6},
                  {Kind::Axis, 7},        {Kind::MouseMove, 8},    {Kind::MouseDelta, 9},  {Kind::MouseDown, 10},
                  {Kind::MouseUp, 11},    {Kind::PointerDown, 12}, {Kind::PointerDrag, 13}, {Kind::PointerUp, 14},
                  {Kind::Click, 15},      {Kind::Click, 16},       {Kind::Host, 17},       {Kind::Host, 18}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(t.events[i].kind, expected[i].kind) << "event " << i;
    EXPECT_EQ(t.events[i].line, expected[i].line) << "event " << i;
  }
  EXPECT_EQ(t.events[0].key, KeyCode::LeftShift);
  // An axis name may hold a space without quotes; the last word is the value.
  EXPECT_EQ(t.events[4].name, "Mouse X");
  EXPECT_EQ(t.events[4].value, 0.25f);
  EXPECT_EQ(t.events[6].point, (engine::Vec2{-4, 2.5f}));
  // Buttons may be named or numbered: left is 0. A pointer line without a finger id gets finger 0.
  EXPECT_EQ(t.events[7].id, 0);
  EXPECT_EQ(t.events[8].id, 2);
  EXPECT_EQ(t.events[9].id, 0);
  EXPECT_EQ(t.events[10].id, 2);
  EXPECT_EQ(t.events[10].point, (engine::Vec2{30, 40}));
  EXPECT_EQ(t.events[13].name, "Canvas/Pause Panel/Button");
  EXPECT_EQ(t.events[14].op, "Clicked");
  // A missing argument is no value at all, which differs from an empty one.
  EXPECT_FALSE(t.events[14].arg.has_value());
  EXPECT_EQ(t.events[15].name, "Main Camera");
  EXPECT_EQ(t.events[15].arg, std::optional<std::string>("two words"));
}

TEST_F(InputTimeline, EachBadLineIsOneErrorWithFileAndLineAndTheRestStays) {
  // A line that must be refused, and the part of its message that says why. The text is matched as
  // a substring, so a message may go on after it.
  struct Bad {
    const char* line;
    const char* why;
  } bad[] = {
      {"x key down Space", "the time must be a number, not \"x\""},
      {"-1 key down Space", "the time must be 0 or more"},
      {"1 key down Spacebar", "there is no key named \"Spacebar\""},
      {"1 key hold Space", "a key goes down, up or press, not \"hold\""},
      {"1 key down", "expected \"TIME key down|up|press KEY\""},
      {"1 axis Sideways 1", "there is no axis named \"Sideways\""},
      {"1 axis Horizontal 2", "an axis value lies in -1..1, not 2"},
      {"1 axis Horizontal fast", "the axis value must be a number, not \"fast\""},
      {"1 mouse move 10", "expected \"TIME mouse move|delta X Y\""},
      {"1 mouse down 3", "the mouse button is 0 / left, 1 / right or 2 / middle, not \"3\""},
      {"1 pointer down 10 nan", "Y must be a number, not \"nan\""},
      {"1 pointer down 10 20 -1", "the finger id must be a whole number 0 or more"},
      {"1 pointer tap 10 20", "a pointer goes down, drag or up, not \"tap\""},
      {"1 click", "expected \"TIME click PATH"},
      {"1 click Canvas/", "the path is empty or has an empty part"},
      {"1 host UIData NoSuchOperationAnywhere", "no component type has an operation named \"NoSuchOperationAnywhere\""},
      {"1 host UIData Clicked a b", "expected \"TIME host OBJECT OP [ARG]\""},
      {"1 host \"UIData Clicked", "a quote is not closed"},
      {"1 jump", "unknown event \"jump\""},
      {"1.5", "an event word must follow the time"},
      {"1 mouse delta 1e39 0", "X lies beyond the float range: \"1e39\""},
  };
  std::string text = "0 key down W\n";
  for (const Bad& b : bad) text += std::string(b.line) + "\n";
  text += "9 key up W";  // the last line has no newline
  auto t = engine::ParseInputTimeline(text, "data/input/bad.txt");
  EXPECT_EQ(t.badLines, static_cast<int>(std::size(bad)));
  // Equal counts mean that no bad line is reported twice, even where more than one thing could be
  // wrong with it.
  EXPECT_EQ(log_->ErrorCount(), std::size(bad));
  ASSERT_EQ(t.events.size(), 2u);
  EXPECT_EQ(t.events[1].line, static_cast<int>(std::size(bad)) + 2);
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    std::string where = "InputTimeline: data/input/bad.txt:" + std::to_string(i + 2) + ": " + bad[i].why;
    EXPECT_TRUE(log_->Contains(where, Level::Error)) << where;
  }
}

TEST_F(InputTimeline, ALongBadLineIsNotEchoedWhole) {
  // The long word is tried once as a key name and once as an event word, since both messages quote
  // what they refuse. The limit of 600 characters holds for the whole message, with file and line.
  const std::string word(100000, 'x');
  engine::ParseInputTimeline("1 key down " + word + "\n1 " + word + " down\n", "long.txt");
  ASSERT_EQ(log_->ErrorCount(), 2u);
  for (const auto& entry : log_->Entries()) EXPECT_LT(entry.text.size(), 600u) << entry.text.substr(0, 200);
}

TEST_F(InputTimeline, AScriptedKeyPressIsPressedInExactlyOneFrame) {
  // Lines out of order are sorted; the press goes down in the first frame at or after 0.5 s and
  // up in the next one.
  Play("1.0 key down Escape\n0.5 key press Space\n");
  // Each list records the frames in which a state was seen, so the comparison catches a press that
  // lasts too long or comes twice, as well as one that comes late.
  std::vector<int> downFrames, heldFrames, upFrames, escapeFrames;
  for (int frame = 1; frame <= 90; ++frame) {
    Frames(1);
    if (engine::Input::GetKeyDown(KeyCode::Space)) downFrames.push_back(frame);
    if (engine::Input::GetKey(KeyCode::Space)) heldFrames.push_back(frame);
    if (engine::Input::GetKeyUp(KeyCode::Space)) upFrames.push_back(frame);
    if (engine::Input::GetKeyDown(KeyCode::Escape)) escapeFrames.push_back(frame);
  }
  // A frame is 1/60 s, so 0.5 s is reached at frame 30 and 1.0 s at frame 60.
  EXPECT_EQ(downFrames, (std::vector<int>{30}));  // frame 30 ends at 0.5 s
  EXPECT_EQ(heldFrames, (std::vector<int>{30}));
  EXPECT_EQ(upFrames, (std::vector<int>{31}));
  EXPECT_EQ(escapeFrames, (std::vector<int>{60}));
  // The input system owns the backend; this pointer is only borrowed to ask whether the script has
  // run out, including the release that the press added.
  auto* backend = dynamic_cast<engine::ScriptedInputBackend*>(InputSystem::Get().backend());
  ASSERT_TRUE(backend);
  EXPECT_TRUE(backend->finished());
}

TEST_F(InputTimeline, TheTimelineRunsOnWhileTheGameIsPaused) {
  Play("0.5 key down P\n");
  // Stops game time before the first frame. The timeline must go by unscaled time, or the key at
  // 0.5 s would never come and a script could not work a pause menu.
  engine::SetTimeScale(0);
  Run(0.6);
  EXPECT_TRUE(engine::Input::GetKey(KeyCode::P));
  // Exactly 0 shows that the pause held for the whole run.
  EXPECT_EQ(rt().gameTime(), 0.0);
}

TEST_F(InputTimeline, ClicksDragsAndHostMessagesReachTheScene) {
  // The probes record what reaches them: OpProbe the operations called on Target, UiProbe the
  // pointer events on Pad. Hidden is inactive, so that a click on it has to fail although its path
  // exists.
  Load(R"({"objects": [
    {"name": "Target", "id": "target", "components": [{"type": "OpProbe", "label": "t"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}], "children": [
        {"name": "Ok Button", "components": [{"type": "RectTransform", "anchoredPosition": [-100, 0], "sizeDelta": [80, 40]},
           {"type": "Image"}, {"type": "Button", "onClick": [{"target": "#target", "op": "Clicked"}]}]},
        {"name": "Pad", "components": [{"type": "RectTransform", "anchoredPosition": [100, 0], "sizeDelta": [100, 100]},
           {"type": "Image"}, {"type": "UiProbe", "label": "pad"}]},
        {"name": "Hidden", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]})");
  ASSERT_EQ(log_->ErrorCount(), 0u);
  // With the panel's centre at (640, 360), Pad's is at 740 and its right edge at 790, so the drag
  // to 760 stays on it and the release still makes a click. The last two lines parse without
  // error, because a path is looked up only when its click is due.
  Play(R"(0.1 click "Canvas/Panel/Ok Button"
0.1 pointer down 740 360
0.2 pointer drag 760 370
0.3 pointer up 760 370
0.4 host Target Message hi
0.4 host Target Level 5
0.5 click Canvas/Panel/Missing
0.5 click Canvas/Panel/Hidden
)");
  Run(1.0);
  // The order is part of the check: Pad is pressed before the button's click is complete, although
  // the click's line comes first, and Pad's own click follows its release.
  EXPECT_EQ(Events(), (Strings{"pad.Down", "t.Clicked", "pad.Drag", "pad.Up", "pad.Click", "t.Message(hi)", "t.Level(5)"}));
  EXPECT_TRUE(log_->Contains(
      "InputTimeline: test.txt:7: cannot click: there is no object at \"Canvas/Panel/Missing\"; the click is skipped.",
      Level::Error));
  EXPECT_TRUE(log_->Contains("InputTimeline: test.txt:8: cannot click: \"Canvas/Panel/Hidden\" is not active", Level::Error));
}

}  // namespace
