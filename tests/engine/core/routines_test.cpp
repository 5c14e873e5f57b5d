// Routines and scheduled calls: game time, time scale 0, deactivation and destruction.
#include <gtest/gtest.h>

#include "tests/engine/core/recorder.h"
#include "tests/support/scene_fixture.h"

namespace {

using core_test::Recorder;

class Waiter : public engine::Component {
  KORVATH_COMPONENT(Waiter)
 public:
  std::vector<double> wakes;
  int frames = 0;
  engine::Routine WaitTwice(float s) {
    co_await engine::Wait(s);
    wakes.push_back(engine::GameTime());
    // Starts counting when the first wait ends, so s = 0.5 wakes near 0.5 and 1.0.
    co_await engine::Wait(s);
    wakes.push_back(engine::GameTime());
  }
  engine::Routine CountFrames() {
    while (true) {
      // Counting comes before the wait, so n frames after the start give n + 1.
      ++frames;
      co_await engine::NextFrame();
    }
  }
  engine::Routine Throws() {
    // Puts the throw in a later frame instead of inside StartRoutine.
    co_await engine::NextFrame();
    throw std::runtime_error("routine broke");
  }
};

}  // namespace

KORVATH_REGISTER(Waiter) {}

namespace {

class Routines : public korvath_test::SceneTest {
 protected:
  Waiter* MakeWaiter() {
    auto* o = rt().CreateObject("W");
    return o->AddComponent<Waiter>();
  }
};

TEST_F(Routines, WaitRunsOnGameTimeAndFreezesAtTimeScaleZero) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->WaitTwice(0.5f));
  // Uses up half of the first wait; the other 0.25 s must survive the pause.
  Run(0.25, 0.01f);
  engine::SetTimeScale(0);
  Run(2.0, 0.01f);  // frozen: no wake while paused
  EXPECT_TRUE(w->wakes.empty());
  engine::SetTimeScale(1);
  // Brings game time to 1.25, past both wakes.
  Run(1.0, 0.01f);
  ASSERT_EQ(w->wakes.size(), 2u);
  // A wake falls on a frame, so the tolerance is slightly more than one 0.01 step.
  EXPECT_NEAR(w->wakes[0], 0.5, 0.011);
  EXPECT_NEAR(w->wakes[1], 1.0, 0.011);  // the second wait counts from the first wake
}

TEST_F(Routines, NextFrameRoutinesRunEveryFrameEvenWhenPaused) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->CountFrames());
  EXPECT_EQ(w->frames, 1);  // runs at once up to its first wait
  engine::SetTimeScale(0);
  Frames(5);
  // One count from the start and one for each of the five frames.
  EXPECT_EQ(w->frames, 6);
}

TEST_F(Routines, StopOnDeactivationAndDestruction) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->CountFrames());
  Frames(2);
  w->object().SetActive(false);
  Frames(3);
  // 1 at the start and 2 from the frames before; the three inactive frames add nothing.
  EXPECT_EQ(w->frames, 3);
  w->object().SetActive(true);
  Frames(3);
  EXPECT_EQ(w->frames, 3);  // stopped for good; reactivation does not resume it
  w->StartRoutine(w->CountFrames());
  Frames(1);
  // Only the new routine counts; the one stopped by deactivation is gone.
  EXPECT_EQ(rt().routineCount(), 1u);
  rt().DestroyNow(&w->object());
  Frames(1);
  EXPECT_EQ(rt().routineCount(), 0u);
  // Starting on an inactive object is refused with a log line.
  Waiter* w2 = MakeWaiter();
  w2->object().SetActive(false);
  // Zero is the result of a refused start.
  EXPECT_EQ(w2->StartRoutine(w2->CountFrames()), 0u);
  EXPECT_TRUE(log_->Contains("a routine cannot start on an inactive", engine::log::Level::Error));
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Throws());
  w->StartRoutine(w->CountFrames());
  Frames(3);
  EXPECT_TRUE(log_->Contains("Waiter: routine broke", engine::log::Level::Error));
  // 1 at the start plus 3 frames, although the other routine threw in between.
  EXPECT_EQ(w->frames, 4);
  EXPECT_EQ(rt().routineCount(), 1u);
}

TEST_F(Routines, ScheduledCallsByNameWithCancelAndPause) {
  auto* r = rt().CreateObject("R")->AddComponent<Recorder>();
  r->ScheduleCall("Hit", 0.5f);
  r->ScheduleCall("Hit", 1.0f, 0.25f);  // repeating
  EXPECT_TRUE(r->IsCallScheduled("Hit"));
  Run(0.4, 0.01f);
  EXPECT_EQ(r->hits, 0);
  engine::SetTimeScale(0);
  Run(3, 0.01f);
  EXPECT_EQ(r->hits, 0);
  engine::SetTimeScale(1);
  // 0.4 + 0.11 is just past 0.5, since the 3 paused seconds do not count.
  Run(0.11, 0.01f);
  EXPECT_EQ(r->hits, 1);
  // Game time ends near 1.51: one single call and three repeats make 4.
  Run(1.0, 0.01f);  // repeating one at 1.0, 1.25, 1.5
  EXPECT_EQ(r->hits, 4);
  r->CancelScheduledCall("Hit");
  EXPECT_FALSE(r->IsCallScheduled("Hit"));
  Run(1.0, 0.01f);
  EXPECT_EQ(r->hits, 4);
  r->ScheduleCall("NoSuchOp", 0.1f);
  EXPECT_TRUE(log_->Contains("Recorder: R: no operation named \"NoSuchOp\" to schedule.", engine::log::Level::Error));
  EXPECT_FALSE(r->IsCallScheduled("NoSuchOp"));
  // Calls die with their component.
  r->ScheduleCall("Hit", 0.1f);
  // Destroys the component alone while its call is still pending.
  rt().DestroyNow(r);
  Run(0.5, 0.01f);
  EXPECT_EQ(rt().scheduledCallCount(), 0u);
}

}  // namespace
