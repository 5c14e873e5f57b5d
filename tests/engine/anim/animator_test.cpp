// Animator: transitions, exit times, triggers, events on the right frame, root motion, the IK
// pass, and the handling of bad controller files and bad parameter names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/platform/paths.h"
#include "tests/engine/anim/anim_probe.h"
#include "tests/support/scene_fixture.h"

namespace {

using anim_test::AnimProbe;
using anim_test::AnimProbeMover;
using engine::AnimationSystem;
using engine::Animator;
using engine::AvatarIKGoal;
using engine::Vec3;

class AnimatorTest : public korvath_test::SceneTest {
 protected:
  /// Registers `controller` as "test" and loads one object "Hero" running it.
  Animator* Hero(const std::string& controller, const std::string& extraComponents = "",
                 const std::string& objectKeys = "") {
    // The text has to be registered before the scene loads, because the scene refers to the
    // controller only by the name "test".
    AnimationSystem::Get().RegisterController("test", controller);
    // Both optional pieces are pasted into the middle of JSON text, so each must begin with its
    // own comma: objectKeys follows the object's name, extraComponents follows the probe.
    Load(R"({"objects": [{"name": "Hero")" + objectKeys + R"(, "components": [
            {"type": "Animator", "controller": "test"}, {"type": "AnimProbe"})" +
         extraComponents + "]}]}");
    return Get<Animator>("Hero");
  }
  AnimProbe* probe() { return Get<AnimProbe>("Hero"); }
  std::string State(int layer = 0) { return Get<Animator>("Hero")->GetCurrentStateInfo(layer).name; }
};

// A small locomotion graph used by several tests.
const char* kGraph = R"({
  "parameters": [
    {"name": "Forward", "type": "float"}, {"name": "IsRun", "type": "bool"},
    {"name": "Weapon", "type": "int", "default": 1}, {"name": "Jump", "type": "trigger"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Idle", "loop": true, "transitions": [
      {"to": "Run", "conditions": [{"param": "Forward", "mode": "greater", "value": 0.5},
                                   {"param": "IsRun", "mode": "true"}]},
      {"to": "Walk", "conditions": [{"param": "Forward", "mode": "greater", "value": 0.1}]},
      {"to": "Holster", "conditions": [{"param": "Weapon", "mode": "equals", "value": 0}]},
      {"to": "Air", "conditions": [{"param": "Jump", "mode": "trigger"}]}]},
    {"name": "Walk", "loop": true, "transitions": [
      {"to": "Idle", "conditions": [{"param": "Forward", "mode": "less", "value": 0.1}]}]},
    {"name": "Run", "loop": true, "transitions": [
      {"to": "Walk", "conditions": [{"param": "IsRun", "mode": "false"}]}]},
    {"name": "Holster", "loop": true, "transitions": [
      {"to": "Idle", "conditions": [{"param": "Weapon", "mode": "notEquals", "value": 0}]}]},
    {"name": "Air", "length": 0.5, "transitions": [{"to": "Idle", "exitTime": 1}]}]}]})";

// All the conditions of a transition must hold, and among several that hold the one listed first
// wins. With Forward at 0.9 and IsRun set, both Run and Walk are possible from Idle, and Run is
// taken because it stands first in the graph.
TEST_F(AnimatorTest, ConditionsChooseTheTransition) {
  struct Case {
    const char* name;
    std::function<void(Animator&)> set;
    const char* expected;
  };
  // Weapon defaults to 1, which keeps the Holster transition closed in the cases that do not touch
  // it. A Forward equal to the 0.1 threshold is expected to stay in Idle, so "greater" is a strict
  // comparison.
  const Case cases[] = {
      {"nothing set", [](Animator&) {}, "Idle"},
      {"forward just below the walk threshold", [](Animator& a) { a.SetFloat("Forward", 0.1f); }, "Idle"},
      {"forward above it", [](Animator& a) { a.SetFloat("Forward", 0.3f); }, "Walk"},
      {"forward high without the run flag", [](Animator& a) { a.SetFloat("Forward", 0.9f); }, "Walk"},
      {"forward high with the run flag", [](Animator& a) { a.SetFloat("Forward", 0.9f); a.SetBool("IsRun", true); }, "Run"},
      {"run flag alone", [](Animator& a) { a.SetBool("IsRun", true); }, "Idle"},
      {"int equals", [](Animator& a) { a.SetInteger("Weapon", 0); }, "Holster"},
      {"int differs", [](Animator& a) { a.SetInteger("Weapon", 2); }, "Idle"},
      {"trigger", [](Animator& a) { a.SetTrigger("Jump"); }, "Air"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh runtime and a newly loaded object, or the parameters and the state
    // left by the case before would decide the result.
    engine::Runtime::Reset();
    Animator* a = Hero(kGraph);
    ASSERT_NE(a, nullptr);
    c.set(*a);
    Frames(1);
    EXPECT_EQ(State(), c.expected);
  }
}

TEST_F(AnimatorTest, TriggerWaitsForATransitionThatUsesItAndIsThenConsumed) {
  Animator* a = Hero(kGraph);
  a->SetFloat("Forward", 0.3f);
  Frames(1);
  ASSERT_EQ(State(), "Walk");
  a->SetTrigger("Jump");  // Walk has no transition on it: it stays set
  Frames(3);
  EXPECT_EQ(State(), "Walk");
  // GetBool also reads triggers: it is true while the trigger waits and false once a transition
  // has used it up.
  EXPECT_TRUE(a->GetBool("Jump"));
  // Walk goes back to Idle below 0.1. Only one transition is taken per frame, so this frame ends
  // in Idle although Jump is already set, and Air follows in the next one.
  a->SetFloat("Forward", 0);
  Frames(1);
  EXPECT_EQ(State(), "Idle");
  Frames(1);
  EXPECT_EQ(State(), "Air");  // taken from Idle as soon as it is possible
  EXPECT_FALSE(a->GetBool("Jump"));
  // A reset trigger does nothing.
  Frames(40);
  // Air has run out by now and its exit time has led back to Idle, the state that listens to Jump.
  // If ResetTrigger left the trigger set, the two frames below would enter Air again.
  ASSERT_EQ(State(), "Idle");
  a->SetTrigger("Jump");
  a->ResetTrigger("Jump");
  Frames(2);
  EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, ExitTimeTransitionFiresInTheFrameThatReachesIt) {
  // Air lasts 0.5 s and leaves at its end. Whatever the frame time, the switch happens in the
  // first frame whose time step reaches 0.5 s after entering Air.
  struct Case {
    float frame;
    int framesInAir;  // frames in which the state is still Air after its step
  };
  // At 0.1 s the state is still Air after 0.4 s and leaves in the fifth frame. At 0.3 s one frame
  // gives 0.3 and the second passes the end at 0.6, while at 0.25 s the second lands on 0.5
  // exactly. Thirty steps of 1/60 must count as 0.5 s even if the float sum falls a hair short.
  for (const Case c : {Case{0.1f, 4}, Case{1.0f / 60, 29}, Case{0.3f, 1}, Case{0.25f, 1}}) {
    SCOPED_TRACE(c.frame);
    engine::Runtime::Reset();
    Animator* a = Hero(kGraph);
    a->SetTrigger("Jump");
    Frames(1, c.frame);  // Idle -> Air (Air starts advancing next frame)
    ASSERT_EQ(State(), "Air");
    for (int i = 0; i < c.framesInAir; ++i) {
      Frames(1, c.frame);
      ASSERT_EQ(State(), "Air") << "left early, frame " << i + 1;
    }
    Frames(1, c.frame);
    EXPECT_EQ(State(), "Idle");
  }
}

// On a looping state the exit time is a moment to be crossed in each pass, not a threshold that
// stays met. If it stayed met, Cycle would leave in the first frame after Go is set, at 0.7 s,
// instead of waiting for 1.5 s.
TEST_F(AnimatorTest, LoopingExitTimeOnlyFiresWhenThePointIsPassed) {
  // Loop of 1 s, leaves at 0.5 of a loop when the flag is set at that moment.
  Animator* a = Hero(R"({"parameters": [{"name": "Go", "type": "bool"}],
    "layers": [{"states": [
      {"name": "Cycle", "loop": true, "transitions": [
        {"to": "Out", "exitTime": 0.5, "conditions": [{"param": "Go", "mode": "true"}]}]},
      {"name": "Out", "loop": true}]}]})");
  Frames(6, 0.1f);  // t = 0.6: the 0.5 point has passed with Go false
  a->SetBool("Go", true);
  Frames(8, 0.1f);  // t = 1.4: not yet at 1.5
  EXPECT_EQ(State(), "Cycle");
  Frames(1, 0.1f);  // t = 1.5
  EXPECT_EQ(State(), "Out");
}

// Dead stays true, so the any-state condition holds in every later frame as well. The switch comes
// in the first frame and Death starts to advance in the next one, so ten frames of 0.1 s make 1 s
// of its 2 s length, a normalized time of 0.5. A restart per frame would keep that value near 0.
TEST_F(AnimatorTest, AnyStateTransitionDoesNotRestartItsOwnDestination) {
  Animator* a = Hero(R"({"parameters": [{"name": "Dead", "type": "bool"}],
    "layers": [{"states": [{"name": "Idle", "loop": true}, {"name": "Death", "length": 2}],
                "anyState": [{"to": "Death", "conditions": [{"param": "Dead", "mode": "true"}]}]}]})");
  a->SetBool("Dead", true);
  Frames(1, 0.1f);
  ASSERT_EQ(State(), "Death");
  Frames(10, 0.1f);
  EXPECT_EQ(State(), "Death");
  EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 0.5f, 1e-4f);  // kept running, not restarted
}

TEST_F(AnimatorTest, CrossFadeRunsForItsDurationAndBlocksOtherTransitions) {
  Animator* a = Hero(R"({"parameters": [{"name": "A", "type": "trigger"}, {"name": "B", "type": "trigger"}],
    "layers": [{"states": [{"name": "Idle", "loop": true}, {"name": "One", "loop": true}, {"name": "Two", "loop": true}],
                "anyState": [{"to": "One", "conditions": [{"param": "A", "mode": "trigger"}], "duration": 0.3},
                             {"to": "Two", "conditions": [{"param": "B", "mode": "trigger"}], "duration": 0.3}]}]})");
  a->SetTrigger("A");
  Frames(1, 0.1f);
  // While the fade runs, the old state remains the current one and the destination is visible only
  // as the next state. The frame that starts the fade adds nothing to its progress.
  EXPECT_TRUE(a->IsInTransition());
  EXPECT_EQ(State(), "Idle");
  EXPECT_EQ(a->GetNextStateInfo().name, "One");
  a->SetTrigger("B");  // waits: no transition is taken during a cross-fade
  Frames(2, 0.1f);
  EXPECT_TRUE(a->IsInTransition());
  // Two frames of 0.1 s out of a 0.3 s fade. The next frame completes it, and One becomes the
  // current state with the 0.3 s it has already played.
  EXPECT_NEAR(a->TransitionProgress(), 2.0f / 3, 1e-4f);
  Frames(1, 0.1f);
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_EQ(State(), "One");
  EXPECT_NEAR(a->GetCurrentStateInfo().normalizedTime, 0.3f, 1e-4f);  // the destination ran during the fade
  // Trigger B was neither lost nor used up during the fade. It is not taken in the frame that ends
  // the fade either, but in the one after it.
  Frames(1, 0.1f);
  EXPECT_EQ(a->GetNextStateInfo().name, "Two");
}

// ---- events -------------------------------------------------------------------------------------

TEST_F(AnimatorTest, EventFiresInTheFrameThatReachesItOncePerPass) {
  struct Case {
    float frame;
    int frames;
    const char* length;              // of the looping state, seconds
    std::vector<uint64_t> expected;  // frames (1-based) of the event at 0.5 of the loop
  };
  // In the last case the loop is shorter than a frame: the event falls at 0.05, 0.15, 0.25 and
  // 0.35 s, and frames of 0.22 s cover two of these each. The case with 0.3 s frames runs to 1.8
  // s, so the event points at 0.5 and 1.5 s are passed in frames 2 and 5.
  const Case cases[] = {
      {0.1f, 16, "1", {5, 15}},        // lands exactly on a frame boundary
      {0.3f, 6, "1", {2, 5}},          // 0.3 -> 0.6 spans it; 1.2 -> 1.5 lands on it
      {1.0f / 60, 91, "1", {30, 90}},  // float frame times still land on the right frame
      {0.25f, 1, "1", {}},             // not reached yet
      {0.22f, 2, "0.1", {1, 1, 2, 2}},  // frames spanning several passes: one call per pass
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    // The reset also starts the frame count again, which is why every case can expect numbers
    // counted from 1.
    engine::Runtime::Reset();
    Hero(std::string(R"({"layers": [{"states": [{"name": "Loop", "loop": true, "length": )") + c.length +
         R"(, "events": [{"time": 0.5, "function": "Hit"}]}]}]})");
    Frames(c.frames, c.frame);
    EXPECT_EQ(probe()->FramesOf("Hit"), c.expected);
  }
}

// An event at time 0 must fire in the first frame although no step crosses that point from below.
// The one at time 1 comes at 0.5 s, in frame 5, and the fifteen frames that follow on the finished
// state must not raise either of them again.
TEST_F(AnimatorTest, EventsAtTheStartAndTheEndOfANonLoopingStateFireOnce) {
  Hero(R"({"layers": [{"states": [{"name": "Once", "length": 0.5,
          "events": [{"time": 0, "function": "Hit"}, {"time": 1, "function": "Done"}]}]}]})");
  Frames(20, 0.1f);
  EXPECT_EQ(probe()->FramesOf("Hit"), std::vector<uint64_t>{1});
  EXPECT_EQ(probe()->FramesOf("Done"), std::vector<uint64_t>{5});
}

TEST_F(AnimatorTest, EventsFollowStateSpeedSpeedParameterAndAnimatorSpeed) {
  // Event at 0.5 of a 1 s loop: at an effective speed of 2 it comes after 0.25 s.
  struct Case {
    const char* name;
    const char* stateSpeed;
    float param;
    float animatorSpeed;
    uint64_t frame;  // 0.05 s frames
  };
  // The three speeds multiply. For "all three" that is 2 * 0.5 * 2 = 2, so the event comes after
  // 0.25 s, or five frames of 0.05 s. At an animator speed of 0.5 it takes 1 s, or twenty frames.
  const Case cases[] = {{"state speed 2", "2", 1, 1, 5},
                        {"speed parameter 2", "1", 2, 1, 5},
                        {"animator speed 0.5", "1", 1, 0.5f, 20},
                        {"all three", "2", 0.5f, 2, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Runtime::Reset();
    Animator* a = Hero(std::string(R"({"parameters": [{"name": "Pace", "type": "float", "default": 1}],
          "layers": [{"states": [{"name": "Loop", "loop": true, "speedParameter": "Pace", "speed": )") +
                       c.stateSpeed + R"(, "events": [{"time": 0.5, "function": "Hit"}]}]}]})");
    a->SetFloat("Pace", c.param);
    a->speed = c.animatorSpeed;
    // The run stops at the expected frame, so an event that comes late leaves the list empty and
    // one that comes early shows a smaller number.
    Frames(static_cast<int>(c.frame), 0.05f);
    EXPECT_EQ(probe()->FramesOf("Hit"), std::vector<uint64_t>{c.frame});
  }
}

TEST_F(AnimatorTest, EventsPassTheirArgumentAndReachEveryComponentWithTheOperation) {
  // The argument 3 is a JSON number and reaches Step as an int, while "left" reaches Say as a
  // string. The second probe added to the object must get both calls as well.
  Hero(R"({"layers": [{"states": [{"name": "S", "loop": true, "events": [
          {"time": 0.2, "function": "Step", "arg": 3}, {"time": 0.4, "function": "Say", "arg": "left"}]}]}]})",
       R"(, {"type": "AnimProbe"})");
  Frames(5, 0.1f);
  auto probes = Find("Hero")->GetComponents<AnimProbe>();
  ASSERT_EQ(probes.size(), 2u);
  for (AnimProbe* p : probes) {
    std::vector<std::string> got;
    for (const auto& r : p->calls) {
      // The probes also note the IK pass of the base layer in every frame, so the list is narrowed
      // to the two event operations before it is compared.
      if (r.what == "Step" || r.what == "Say") got.push_back(r.what + "(" + r.arg + ")@" + std::to_string(r.frame));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"Step(3)@2", "Say(left)@4"}));
  }
}

TEST_F(AnimatorTest, EventWithoutReceiverIsReportedOnceAndTheAnimatorGoesOn) {
  Hero(R"({"layers": [{"states": [{"name": "S", "loop": true, "length": 0.2, "events": [
          {"time": 0.5, "function": "NobodyHasThis"}, {"time": 0.6, "function": "Hit"}]}]}]})");
  Frames(30, 0.1f);
  EXPECT_EQ(log_->Count("\"NobodyHasThis\""), 1u);
  EXPECT_TRUE(log_->Contains("Animator on Hero (anim/test.json): state \"S\"", engine::log::Level::Error));
  // Thirty frames of 0.1 s make 3 s, or fifteen passes of the 0.2 s loop. Hit comes after the
  // unanswered event in every pass, so a count of 15 shows that the missing receiver never cut a
  // step short, while its message above was logged only for the first pass.
  EXPECT_EQ(probe()->Count("Hit"), 15);
}

TEST_F(AnimatorTest, FadingOutStateKeepsRaisingItsEvents) {
  Animator* a = Hero(R"({"parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"states": [
      {"name": "Reload", "length": 1, "events": [{"time": 0.9, "function": "Done"}],
       "transitions": [{"to": "Idle", "exitTime": 0.8, "duration": 0.3}]},
      {"name": "Idle", "loop": true}]}]})");
  // The fade starts in frame 8, at 0.8 s, and lasts 0.3 s. The event at 0.9 s therefore falls one
  // frame into the fade, when Reload is already on its way out.
  Frames(8, 0.1f);  // exit time reached: fading to Idle
  EXPECT_TRUE(a->IsInTransition());
  Frames(1, 0.1f);
  EXPECT_EQ(probe()->FramesOf("Done"), std::vector<uint64_t>{9});
}

// ---- root motion --------------------------------------------------------------------------------

const char* kMover = R"({
  "parameters": [{"name": "Forward", "type": "float"}, {"name": "Strafe", "type": "float"},
                 {"name": "IsRun", "type": "bool"}, {"name": "Turn", "type": "float"}],
  "layers": [{"states": [{"name": "Move", "loop": true, "rootMotion": {
    "velocity": {"x": [{"scale": 1.5, "by": ["Strafe"]}],
                 "z": [{"scale": 2, "by": ["Forward"]}, {"scale": 3, "by": ["Forward", "IsRun"]}]},
    "turn": [{"scale": 90, "by": ["Turn"]}]}}]}]})";

// Each velocity axis is a sum of terms, and each term is its scale times the parameters listed
// under "by", with a bool counting as 0 or 1. Running forward gives 2 * 1 + 3 * 1 * 1 = 5 m/s, or
// 10 m in 2 s. The velocity is in the object's own axes: after a turn of 90 degrees, walking
// forward goes along world x.
TEST_F(AnimatorTest, RootMotionMovesTheObjectBySpeedTimesTime) {
  struct Case {
    const char* name;
    float forward, strafe;
    bool run;
    const char* rotation;
    Vec3 expected;  // after 2 s
  };
  // The last two cases prove the turn into world space. Forward at 2 m/s facing right ends at x =
  // 4, and a strafe of 1.5 m/s to the object's right while facing back ends at x = -3.
  const Case cases[] = {
      {"walk forward", 1, 0, false, "[0, 0, 0]", {0, 0, 4}},
      {"half forward", 0.5f, 0, false, "[0, 0, 0]", {0, 0, 2}},
      {"run forward", 1, 0, true, "[0, 0, 0]", {0, 0, 10}},
      {"strafe right", 0, 1, false, "[0, 0, 0]", {3, 0, 0}},
      {"walk backwards", -0.5f, 0, false, "[0, 0, 0]", {0, 0, -2}},
      {"facing right, walk", 1, 0, false, "[0, 90, 0]", {4, 0, 0}},
      {"facing back, strafe", 0, 1, false, "[0, 180, 0]", {-3, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Runtime::Reset();
    Animator* a = Hero(kMover, "", std::string(R"(, "position": [0, 0, 0], "rotation": )") + c.rotation);
    a->SetFloat("Forward", c.forward);
    a->SetFloat("Strafe", c.strafe);
    a->SetBool("IsRun", c.run);
    Run(2.0);
    Vec3 p = Find("Hero")->transform().position();
    EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
    // The reported velocity is in world axes too, so it has to equal the whole displacement
    // divided by the 2 s of the run.
    Vec3 v = a->velocity();
    EXPECT_NEAR(v.x, c.expected.x / 2, 1e-3f);
    EXPECT_NEAR(v.z, c.expected.z / 2, 1e-3f);
  }
}

// The turn rate is 90 degrees per second times Turn. Half the animator speed leaves 45 degrees
// after one second, and the reported angular velocity already includes that speed factor.
TEST_F(AnimatorTest, RootMotionTurnsAndScalesWithAnimatorSpeed) {
  Animator* a = Hero(kMover);
  a->SetFloat("Turn", 1);
  a->speed = 0.5f;
  Run(1.0);
  EXPECT_NEAR(Find("Hero")->transform().eulerAngles().y, 45, 1e-2f);
  EXPECT_NEAR(a->angularVelocity().y, 45, 1e-2f);
}

TEST_F(AnimatorTest, MoveOperationOrDisabledRootMotionLeavesTheTransformAlone) {
  // With an OnAnimatorMove operation on the object, the animator only reports the delta.
  Animator* a = Hero(kMover, R"(, {"type": "AnimProbeMover"})");
  a->SetFloat("Forward", 1);
  Frames(10, 0.1f);
  EXPECT_EQ(Find("Hero")->transform().position(), Vec3());
  auto& deltas = Get<AnimProbeMover>("Hero")->deltas;
  // The operation is called once in each frame, and each delta holds that frame's share only: 2
  // m/s for 0.1 s is 0.2 m.
  ASSERT_EQ(deltas.size(), 10u);
  EXPECT_NEAR(deltas.back().z, 0.2f, 1e-5f);

  engine::Runtime::Reset();
  a = Hero(kMover);
  // Switching root motion off stops the animator from moving the object, but the delta is still
  // worked out and can be read, just as with a move operation.
  a->applyRootMotion = false;
  a->SetFloat("Forward", 1);
  Frames(10, 0.1f);
  EXPECT_EQ(Find("Hero")->transform().position(), Vec3());
  EXPECT_NEAR(a->deltaPosition().z, 0.2f, 1e-5f);
}

// Who moves the object is not settled once at load time. It has to follow components that come and
// go while the animator runs, with no frame moved twice and none lost at either change.
TEST_F(AnimatorTest, AMoveOperationAddedOrDestroyedLaterTakesOverOrHandsBackTheRootMotion) {
  Animator* a = Hero(kMover);
  a->SetFloat("Forward", 1);
  Frames(5, 0.1f);  // 2 m/s: the animator moves the object 1 m itself
  const Vec3 before = Find("Hero")->transform().position();
  EXPECT_NEAR(before.z, 1.0f, 1e-4f);

  auto* mover = Find("Hero")->AddComponent<AnimProbeMover>();
  Frames(5, 0.1f);
  EXPECT_EQ(Find("Hero")->transform().position(), before);
  // Five deltas for five frames: the new component takes over from the first frame after it was
  // added.
  EXPECT_EQ(mover->deltas.size(), 5u);

  // The mover pointer must not be used after this call. From the next frame the animator moves the
  // object itself again, another 1 m in five frames at 2 m/s.
  rt().DestroyNow(mover);
  Frames(5, 0.1f);
  EXPECT_NEAR(Find("Hero")->transform().position().z, before.z + 1.0f, 1e-4f);
}

// A term without "by" is a constant, so Slow moves at 1 m/s and Fast at 3 m/s. One frame of 0.1 s
// into the 0.4 s fade the mix is 0.75 * 1 + 0.25 * 3 = 1.5, and after three more frames only Fast
// is left.
TEST_F(AnimatorTest, CrossFadeBlendsTheVelocitiesOfBothStates) {
  Animator* a = Hero(R"({"parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"states": [
      {"name": "Slow", "loop": true, "rootMotion": {"velocity": {"z": [{"scale": 1}]}}},
      {"name": "Fast", "loop": true, "rootMotion": {"velocity": {"z": [{"scale": 3}]}}}],
     "anyState": [{"to": "Fast", "conditions": [{"param": "Go", "mode": "trigger"}], "duration": 0.4}]}]})");
  Frames(1, 0.1f);
  a->SetTrigger("Go");
  Frames(1, 0.1f);  // transition chosen after this frame's motion
  EXPECT_NEAR(a->velocity().z, 1, 1e-4f);
  Frames(1, 0.1f);
  EXPECT_NEAR(a->velocity().z, 1.5f, 1e-4f);  // a quarter of the fade
  Frames(3, 0.1f);
  EXPECT_NEAR(a->velocity().z, 3, 1e-4f);
}

// ---- layers and IK ------------------------------------------------------------------------------

TEST_F(AnimatorTest, IKPassRunsEveryFrameOnLayersThatAskForIt) {
  // Base does not ask for the pass and gets it all the same, as the first layer. Arms does not ask
  // and gets none, and Hands gets it through "ikPass" although its weight is only 0.5.
  Animator* a = Hero(R"({"layers": [
      {"name": "Base", "states": [{"name": "Idle", "loop": true}]},
      {"name": "Arms", "states": [{"name": "Aim", "loop": true}]},
      {"name": "Hands", "ikPass": true, "weight": 0.5, "states": [{"name": "Grip", "loop": true}]}]})");
  Frames(3);
  EXPECT_EQ(probe()->FramesOf("IK0"), (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(probe()->Count("IK1"), 0);
  EXPECT_EQ(probe()->FramesOf("IK2"), (std::vector<uint64_t>{1, 2, 3}));
  // These values were written by the probe inside the pass. The left hand target is its lookAt
  // point (0, 1, 5) shifted by -0.3 in x, and the position weight of 2.5 comes back as 1. The
  // right foot was never set and keeps weight 0.
  EXPECT_EQ(a->GetIKPosition(AvatarIKGoal::LeftHand), Vec3(-0.3f, 1, 5));
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
  EXPECT_EQ(a->GetIKRotationWeight(AvatarIKGoal::RightHand), 0.25f);
  EXPECT_EQ(a->GetIKPositionWeight(AvatarIKGoal::RightFoot), 0.0f);
  EXPECT_EQ(a->lookAtPosition(), Vec3(0, 1, 5));
  EXPECT_FLOAT_EQ(a->lookAtWeight(), 0.7f);
  EXPECT_FLOAT_EQ(a->lookAtBodyWeight(), 0.1f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(2), 0.5f);
  EXPECT_EQ(a->GetLayerIndex("Arms"), 1);
  EXPECT_EQ(State(1), "Aim");
}

// The pass remembers which components handle it; one disabled for a while, or added later, still
// gets its calls once enabled.
TEST_F(AnimatorTest, IKPassReachesHandlersEnabledAgainOrAddedLater) {
  Hero(R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "loop": true}]}]})");
  Frames(2);
  // Frames 3 and 4 pass while the probe is disabled, and its calls for them are not made up later.
  // It is served again in frame 5, the first after it is enabled.
  probe()->SetEnabled(false);
  Frames(2);
  probe()->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(probe()->FramesOf("IK0"), (std::vector<uint64_t>{1, 2, 5}));
  // The second probe joins in the very next frame, and the first one must still get its own call
  // there.
  auto* second = Find("Hero")->AddComponent<AnimProbe>();
  Frames(1);
  EXPECT_EQ(second->FramesOf("IK0"), (std::vector<uint64_t>{6}));
  EXPECT_EQ(probe()->FramesOf("IK0"), (std::vector<uint64_t>{1, 2, 5, 6}));
}

TEST_F(AnimatorTest, DisabledAnimatorStandsStill) {
  Animator* a = Hero(kMover);
  a->SetFloat("Forward", 1);
  a->SetEnabled(false);
  Frames(10);
  EXPECT_EQ(Find("Hero")->transform().position(), Vec3());
  EXPECT_EQ(probe()->Count("IK0"), 0);
  a->SetEnabled(true);
  // Forward kept its value while the animator was off. One frame of 0.25 s at 2 m/s gives 0.5 m,
  // so the ten frames that passed before are not caught up on.
  Frames(1, 0.25f);
  EXPECT_NEAR(Find("Hero")->transform().position().z, 0.5f, 1e-4f);
}

// Both events fall into the same step, at 0.05 s and 0.06 s of a 0.1 s loop. Vanish comes first
// and destroys the object, with the animator and the probe on it, while the animator is still
// raising events, so it must not go on to Hit.
TEST_F(AnimatorTest, EventThatDestroysTheObjectEndsTheStep) {
  Hero(R"({"layers": [{"states": [{"name": "S", "loop": true, "length": 0.1, "events": [
          {"time": 0.5, "function": "Vanish"}, {"time": 0.6, "function": "Hit"}]}]}]})",
       R"(, {"type": "AnimVanisher"})");
  Frames(1, 0.1f);
  EXPECT_EQ(Find("Hero"), nullptr);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

// ---- bad input ----------------------------------------------------------------------------------

TEST_F(AnimatorTest, BadControllerLinesNameTheFileAndThePlaceAndTheRestWorks) {
  // Each controller has one fault; the line must say where, and the Walk transition must still work.
  struct Case {
    const char* name;
    const char* fault;  // spliced into the Idle state's transitions
    const char* line;
  };
  // The expected lines are matched as parts of the logged text. The first two spell out the whole
  // path from the file to the faulty place, the others only its end. In the misspelt case the
  // transition itself remains usable, and its threshold of 5 keeps it from firing at the 0.5 set
  // below.
  const Case cases[] = {
      {"unknown parameter", R"({"to": "Walk", "conditions": [{"param": "Speed", "mode": "greater", "value": 1}]})",
       "anim/test.json: layers[0] \"Base\": states[0] \"Idle\": transitions[0] to \"Walk\": conditions[0]: there is "
       "no parameter named \"Speed\""},
      {"unknown state", R"({"to": "Swim", "conditions": [{"param": "Forward", "mode": "greater", "value": 1}]})",
       "anim/test.json: layers[0] \"Base\": states[0] \"Idle\": transitions[0]: \"to\": there is no state named \"Swim\""},
      {"mode of another type", R"({"to": "Walk", "conditions": [{"param": "Forward", "mode": "true"}]})",
       "conditions[0]: mode \"true\" does not apply to the float parameter \"Forward\""},
      {"missing value", R"({"to": "Walk", "conditions": [{"param": "Forward", "mode": "less"}]})",
       "conditions[0]: mode \"less\" needs a \"value\" number"},
      {"misspelt key", R"({"to": "Walk", "durration": 1, "conditions": [{"param": "Forward", "mode": "greater", "value": 5}]})",
       "transitions[0] to \"Walk\": unknown key \"durration\" is ignored"},
      {"no condition", R"({"to": "Walk"})", "transitions[0] to \"Walk\": a transition needs conditions or an exit time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Runtime::Reset();
    // Emptying the log lets the count of exactly one error below speak for this case alone.
    log_.sink().Clear();
    Animator* a = Hero(std::string(R"({"parameters": [{"name": "Forward", "type": "float"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Idle", "loop": true, "transitions": [)") + c.fault + R"(,
          {"to": "Walk", "conditions": [{"param": "Forward", "mode": "greater", "value": 0.1}]}]},
        {"name": "Walk", "loop": true}]}]})");
    EXPECT_TRUE(log_->Contains(c.line, engine::log::Level::Error)) << (log_->Entries().empty() ? "" : log_->Entries()[0].text);
    EXPECT_EQ(log_->ErrorCount(), 1u);
    // The good transition stands right after the faulty one in the same list. Reaching Walk at 0.5
    // shows that one bad entry does not take its neighbours with it.
    a->SetFloat("Forward", 0.5f);
    Frames(1);
    EXPECT_EQ(State(), "Walk");
  }
}

TEST_F(AnimatorTest, UnusableControllerFilesLeaveAnAnimatorWithoutStates) {
  struct Case {
    const char* text;
    const char* line;
  };
  // The three texts fail at different depths: one is cut off and cannot be parsed, one parses but
  // has no layer to run, and one is valid JSON of the wrong kind.
  for (const Case c : {Case{"{\"layers\": [", "anim/test.json: not valid JSON"},
                       Case{R"({"layers": []})", "anim/test.json: \"layers\" must be a list with at least one layer"},
                       Case{R"([1, 2])", "anim/test.json: a controller file must be a JSON object"}}) {
    SCOPED_TRACE(c.text);
    engine::Runtime::Reset();
    log_.sink().Clear();
    Animator* a = Hero(c.text);
    Frames(3);
    EXPECT_TRUE(log_->Contains(c.line, engine::log::Level::Error));
    // With no states to run, the animator must still come through its frames and answer with an
    // empty state name.
    EXPECT_EQ(a->GetCurrentStateInfo().name, "");
  }
  // A file that does not exist.
  engine::Runtime::Reset();
  log_.sink().Clear();
  // This goes round the Hero helper, which registers its text first, because here the name has to
  // be looked up as a file.
  Load(R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "controller": "no_such_controller"}]}]})");
  Frames(2);
  EXPECT_TRUE(log_->Contains("anim/no_such_controller.json: the controller cannot be read", engine::log::Level::Error));
  // A name that leaves data/anim.
  Load(R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "controller": "../scenes/list"}]}]})");
  EXPECT_TRUE(log_->Contains("\"../scenes/list\" is not a controller name", engine::log::Level::Error));
}

// Reports are kept apart by call and by parameter name, so the fifteen faulty calls of the loop
// leave three lines. A set that fails changes nothing, and a get that fails returns 0.
TEST_F(AnimatorTest, UnknownParameterNamesAndWrongTypesAreReportedOncePerNameAndCall) {
  Animator* a = Hero(kGraph);
  for (int i = 0; i < 5; ++i) {
    a->SetFloat("Foward", 1);
    a->SetBool("Forward", true);  // a float, not a bool
    EXPECT_EQ(a->GetFloat("Nope"), 0.0f);
    Frames(1);
  }
  EXPECT_EQ(log_->Count("SetFloat: there is no parameter named \"Foward\""), 1u);
  EXPECT_EQ(log_->Count("SetBool: \"Forward\" is a float parameter, not a bool"), 1u);
  EXPECT_EQ(log_->Count("GetFloat: there is no parameter named \"Nope\""), 1u);
  EXPECT_EQ(log_->ErrorCount(), 3u);
  EXPECT_EQ(a->GetFloat("Forward"), 0.0f);  // the wrong-type call changed nothing
  EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, StateClipsComeFromTheClipLibrary) {
  // The clips have to be in the library before the controller loads, since clip names are resolved
  // during that load: the missing clip of "Other" is already reported before a single frame has
  // run.
  AnimationSystem::Get().clips().LoadText(R"({"clips": [
      {"name": "Swing", "length": 0.4, "loop": true, "speed": 2, "events": [{"time": 0.5, "function": "Hit"}]}]})",
                                          "anim/clips/test.json");
  Animator* a = Hero(R"({"layers": [{"states": [{"name": "Attack", "clip": "Swing",
          "events": [{"time": 0.75, "function": "Done"}]},
      {"name": "Other", "clip": "Unknown"}]}]})");
  EXPECT_TRUE(log_->Contains("states[1] \"Other\": there is no clip named \"Unknown\"", engine::log::Level::Error));
  auto info = a->GetCurrentStateInfo();
  // The state gives neither a length nor a loop flag of its own, so both come from the clip.
  EXPECT_FLOAT_EQ(info.length, 0.4f);
  EXPECT_TRUE(info.loop);
  Frames(4, 0.05f);  // 0.2 s of clip time at speed 2: the clip's event at 0.5 and the state's at 0.75
  // Speed 2 turns each 0.05 s frame into 0.1 s of clip time. Half of the 0.4 s clip is 0.2 s,
  // reached in frame 2, and three quarters is 0.3 s, reached in frame 3. The state's events are
  // added to those of the clip and do not replace them.
  EXPECT_EQ(probe()->FramesOf("Hit"), std::vector<uint64_t>{2});
  EXPECT_EQ(probe()->FramesOf("Done"), std::vector<uint64_t>{3});
}

}  // namespace

namespace anim_test {
/// Destroys its object from an animation event.
class AnimVanisher : public engine::Component {
  KORVATH_COMPONENT(AnimVanisher)
 public:
  // The call destroys this component along with its object, so nothing may follow it here that
  // touches a member.
  void Vanish() { engine::Runtime::Get().DestroyNow(&object()); }
};
KORVATH_REGISTER(AnimVanisher) { t.Op("Vanish", &AnimVanisher::Vanish); }
}  // namespace anim_test

namespace {

class AnimationContent : public korvath_test::SceneTest {};

TEST_F(AnimationContent, ControllerAndClipFilesOfTheDataFolderLoadCleanly) {
  namespace fs = std::filesystem;
  engine::AnimationSystem::Get().clips();  // reads data/anim/clips/*.json
  // Counted so that an empty folder fails the test; without it the loop would have nothing to
  // check and pass.
  int controllers = 0;
  for (const auto& entry : fs::directory_iterator(engine::ContentPath("anim"))) {
    if (entry.path().extension() != ".json") continue;
    ++controllers;
    // A controller goes by its file name without the extension, so soldier.json is asked for as
    // "soldier".
    auto def = engine::AnimationSystem::Get().Controller(entry.path().stem().string());
    EXPECT_FALSE(def->layers.empty()) << entry.path();
  }
  EXPECT_GT(controllers, 0);
  // Every captured log entry becomes a failure of its own, whatever its level, so the test output
  // names each faulty place in the data.
  for (const auto& e : log_->Entries()) ADD_FAILURE() << e.text;
}

// The distances pin down the speeds in the game's own controller: 1.6 m in one second at full
// Forward, and 1.2 m to the left in one second at full negative Strafe.
TEST_F(AnimationContent, SoldierControllerMovesByRootMotionAndDies) {
  Load(R"({"objects": [{"name": "Soldier", "components": [{"type": "Animator", "controller": "soldier"}]}]})");
  auto* a = Get<engine::Animator>("Soldier");
  a->SetFloat("Forward", 1);
  Run(1.0);
  EXPECT_NEAR(Find("Soldier")->transform().position().z, 1.6f, 1e-3f);
  a->SetFloat("Strafe", -1);
  a->SetFloat("Forward", 0);
  Run(1.0);
  EXPECT_NEAR(Find("Soldier")->transform().position().x, -1.2f, 1e-3f);
  a->SetTrigger("Die");
  Run(0.5);
  EXPECT_TRUE(a->GetCurrentStateInfo().IsTag("Dead"));
  // Strafe is still -1 at this point. A living soldier would slide another 1.2 m in the next
  // second, so an unchanged position shows that the dead state ignores the movement parameters.
  engine::Vec3 p = Find("Soldier")->transform().position();
  Run(1.0);
  EXPECT_EQ(Find("Soldier")->transform().position(), p);  // the death clip has no root motion
}

}  // namespace
