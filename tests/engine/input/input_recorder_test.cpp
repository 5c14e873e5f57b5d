// The input recorder: every applied event becomes a timeline line that plays back as the same event
// in the same frame.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input_recorder.h"
#include "engine/playback/input_timeline.h"
#include "tests/support/scene_fixture.h"

namespace {

using engine::InputEvent;
using engine::InputSystem;
using engine::KeyCode;

class InputRecording : public korvath_test::SceneTest {
 protected:
  void FeedEvents();
};

/// Feeds one event of every kind, spread over frames, with values that need every digit.
void InputRecording::FeedEvents() {
  InputSystem& input = InputSystem::Get();
  auto& t = *this;
  input.KeyDown(KeyCode::LeftShift);
  input.MouseDelta({-9.0f, 0.1f / 3.0f});
  t.Frames(1);
  input.SetAxisInput("Mouse X", 0.123456789f);
  input.SetAxisInput("Vertical", -1);
  input.MouseButtonDown(1);
  t.Frames(2);
  input.TouchDown(3, {100.25f, 200.5f});
  input.TouchMove(3, {101, 1e-7f});
  input.TouchUp(3, {102, 7});
  input.MouseMove({640, 360});
  input.MouseButtonUp(1);
  input.KeyUp(KeyCode::LeftShift);
  t.Frames(1);
}

TEST_F(InputRecording, ARecordingReplaysTheSameEventsInTheSameFrames) {
  struct Seen {
    std::uint64_t frame;
    InputEvent e;
  };
  auto observe = [](std::vector<Seen>& into) {
    InputSystem::Get().SetEventObserver([&into](const InputEvent& e) {
      into.push_back({engine::Runtime::Get().frameCount(), e});
    });
  };
  engine::InputRecorder recorder;
  recorder.Attach();
  FeedEvents();
  engine::InputRecorder::Detach();
  EXPECT_EQ(recorder.eventCount(), 11);

  // Fed by hand and observed.
  std::vector<Seen> fed;
  engine::Runtime::Reset();
  observe(fed);
  FeedEvents();

  // Played from the recording and observed.
  std::vector<Seen> played;
  engine::Runtime::Reset();
  const engine::InputTimeline timeline = engine::ParseInputTimeline(recorder.text(), "recorded");
  EXPECT_EQ(timeline.badLines, 0) << recorder.text();
  InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(timeline, false));
  observe(played);
  Frames(4);

  ASSERT_EQ(played.size(), fed.size()) << recorder.text();
  for (std::size_t i = 0; i < fed.size(); ++i) {
    SCOPED_TRACE(engine::InputRecorder::Line(0, fed[i].e));
    EXPECT_EQ(played[i].frame, fed[i].frame);
    EXPECT_EQ(played[i].e.kind, fed[i].e.kind);
    EXPECT_EQ(played[i].e.key, fed[i].e.key);
    EXPECT_EQ(played[i].e.id, fed[i].e.id);
    EXPECT_EQ(played[i].e.axis, fed[i].e.axis);
    EXPECT_EQ(played[i].e.value, fed[i].e.value);  // exact: a replay must not drift
    EXPECT_EQ(played[i].e.point.x, fed[i].e.point.x);
    EXPECT_EQ(played[i].e.point.y, fed[i].e.point.y);
  }
}

}  // namespace
