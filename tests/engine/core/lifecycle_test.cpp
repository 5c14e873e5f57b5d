// Lifecycle order, activation, destruction and handles.
#include <gtest/gtest.h>

#include "tests/engine/core/recorder.h"
#include "tests/support/scene_fixture.h"

namespace {

using core_test::Calls;
using core_test::Recorder;
using engine::MissingObjectError;
using engine::Ref;
using engine::SceneObject;

// Recorder components append "label.Hook" to the list behind Calls(), which outlives a single
// test, so SetUp empties it after the base fixture is ready.
class Lifecycle : public korvath_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Calls().clear();
  }
  // Returns the calls logged so far and leaves the list empty, so each expectation covers only
  // what happened since the previous Take().
  std::vector<std::string> Take() { return std::exchange(Calls(), {}); }
};

using V = std::vector<std::string>;

TEST_F(Lifecycle, FrameOrder) {
  Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]},
                       {"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]})");
  // Waking goes component by component: a gets both Awake and OnEnable before b gets Awake. The
  // frame hooks below instead finish one phase for all components before starting the next.
  EXPECT_EQ(Take(), (V{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  // First frame: the fixed step comes before the first-frame hooks, so new components miss it.
  rt().Step(0.02f);
  EXPECT_EQ(Take(), (V{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  rt().Step(0.02f);  // exactly one fixed step falls due
  EXPECT_EQ(Take(), (V{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  rt().Step(0.01f);  // no fixed step this frame
  EXPECT_EQ(Take(), (V{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  // The unused 0.01 of the frame before is carried over: 0.01 + 0.03 = 0.04, which is two fixed
  // steps of 0.02. Without the carry only one would run.
  rt().Step(0.03f);  // two fixed steps catch up
  auto calls = Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "a.FixedUpdate"), 2);
}

TEST_F(Lifecycle, InactiveObjectsWakeOnFirstActivation) {
  Load(R"({"objects": [{"name": "P", "active": false, "children": [
             {"name": "C", "components": [{"type": "Recorder", "label": "c"}]}]}]})");
  EXPECT_TRUE(Take().empty());
  Frames(2);
  EXPECT_TRUE(Take().empty());
  // Taken by index because Find skips inactive objects; the parent is created before its child, so
  // it is first.
  SceneObject* p = rt().objects()[0];
  EXPECT_FALSE(Find("C"));  // find skips inactive objects
  // Activation runs Awake and OnEnable inside the call, while Start waits for the next frame.
  // Later deactivation gives only OnDisable.
  p->SetActive(true);
  EXPECT_EQ(Take(), (V{"c.Awake", "c.OnEnable"}));
  Frames(1);
  EXPECT_EQ(Take(), (V{"c.Start", "c.Update", "c.LateUpdate"}));
  p->SetActive(false);
  EXPECT_EQ(Take(), (V{"c.OnDisable"}));
  Frames(1);
  EXPECT_TRUE(Take().empty());
  // Re-parenting an active object under an inactive one deactivates it too.
  auto* loose = rt().CreateObject("Loose");
  loose->AddComponent<Recorder>()->label = "l";
  // Drops the Awake and OnEnable of the new recorder, so the next check sees only the effect of
  // the re-parenting.
  Take();
  loose->transform().SetParent(&p->transform());
  EXPECT_EQ(Take(), (V{"l.OnDisable"}));
}

TEST_F(Lifecycle, ComponentsCreatedDuringAFrameStartNextFrame) {
  Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  Frames(1);
  Take();
  auto* o = rt().CreateObject("New");
  auto* r = o->AddComponent<Recorder>();
  EXPECT_EQ(Take(), (V{"r.Awake", "r.OnEnable"}));  // woken at once, fields are the defaults
  // Awake has already logged under the default label "r"; from here on this recorder's lines start
  // with "n", which lets the loop below separate them from those of "a".
  r->label = "n";
  Frames(1);
  V own;
  for (auto& c : Take()) {
    if (c[0] == 'n') own.push_back(c);
  }
  EXPECT_EQ(own, (V{"n.Start", "n.Update", "n.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyedHandlesBecomeNull) {
  auto* o = rt().CreateObject("Doomed");
  auto* r = o->AddComponent<Recorder>();
  Ref<SceneObject> obj(o);
  Ref<Recorder> rec(r);
  Ref<Recorder> never;
  EXPECT_TRUE(obj);
  EXPECT_EQ(obj->name(), "Doomed");
  // Access through a handle that was never set throws, just as it does after the target is
  // destroyed.
  EXPECT_THROW(never->Hit(), MissingObjectError);

  rt().DestroyNow(o);
  EXPECT_FALSE(obj);
  EXPECT_TRUE(obj == nullptr);
  EXPECT_FALSE(rec);
  EXPECT_THROW(obj->name(), MissingObjectError);
  EXPECT_THROW(rec->Hit(), MissingObjectError);
  // WasSet stays true after the target is gone, which tells a lost object from a field that was
  // never filled.
  EXPECT_TRUE(obj.WasSet());
  // A new object reusing the slot is not reached through the old handle.
  rt().Step(0.01f);
  auto* fresh = rt().CreateObject("Fresh");
  EXPECT_FALSE(obj);
  EXPECT_NE(obj.get(), fresh);
}

TEST_F(Lifecycle, DestroyAtEndOfFrameAndAfterDelay) {
  Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a", "destroySelfInUpdate": true}]},
                       {"name": "B", "components": [{"type": "Recorder", "label": "b"}]}]})");
  // Handles and not raw pointers, because both objects die during the test and the handles are
  // then checked for null.
  Ref<SceneObject> a(Find("A")), b(Find("B"));
  // The delay counts game time from this call, so the first Step below already uses up part of the
  // 0.5 seconds.
  rt().Destroy(b.get(), 0.5f);
  Take();
  rt().Step(0.01f);
  // A destroyed itself in its Update: the rest of the frame still sees it, the end of the frame removes it.
  auto calls = Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "a.LateUpdate"), calls.end());
  EXPECT_EQ(calls.back(), "a.OnDestroy");
  EXPECT_FALSE(a);
  // The one-second limit ends the loop even if the delayed destroy never happens, so the test
  // fails instead of hanging.
  double start = rt().gameTime();
  while (b && rt().gameTime() - start < 1.0) rt().Step(0.01f);
  EXPECT_FALSE(b);
  // The destroy takes effect on a frame boundary, so the tolerance is one 0.01 step plus a little
  // for rounding.
  EXPECT_NEAR(rt().gameTime(), 0.5, 0.011);
  calls = Take();
  EXPECT_EQ(calls.back(), "b.OnDestroy");
}

TEST_F(Lifecycle, DestroyingAParentDestroysItsSubtree) {
  Load(R"({"objects": [{"name": "P", "children": [{"name": "C", "components": [{"type": "Recorder", "label": "c"}]}]}]})");
  Frames(1);
  Ref<SceneObject> c(Find("C"));
  Take();
  rt().DestroyNow(Find("P"));
  EXPECT_FALSE(c);
  // An enabled component gets OnDisable before OnDestroy, also when it dies only because its
  // parent does.
  EXPECT_EQ(Take(), (V{"c.OnDisable", "c.OnDestroy"}));
  // The list of objects is checked after a frame because the end-of-frame sweep is what removes
  // destroyed entries from it.
  Frames(1);
  EXPECT_TRUE(rt().objects().empty());
}

// Objects made and destroyed over many frames in scattered order (at once, at the end of the frame,
// after a delay; a child alone, a parent with its subtree; objects of this very frame): after every
// frame the runtime lists exactly the live objects in creation order, and counts only their
// components.
TEST_F(Lifecycle, TheEndOfFrameSweepKeepsExactlyTheLiveObjects) {
  // Entries are never removed. A handle turns null when its object dies, so the expected live list
  // can be rebuilt from here without asking the runtime.
  std::vector<Ref<SceneObject>> made;  // every object, creation order
  std::vector<SceneObject*> alive;
  int destroyed = 0;
  uint32_t seed = 12345;
  // A fixed seed makes every run identical. The unsigned overflow wraps by definition, and the
  // shift drops the low bits, which vary least in this kind of generator. `n` must not be zero.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  auto make = [&](const char* name, SceneObject* parent) {
    SceneObject* o = rt().CreateObject(name, parent ? &parent->transform() : nullptr);
    o->AddComponent<core_test::Counter>();
    made.emplace_back(o);
    return o;
  };
  for (int frame = 0; frame < 200; ++frame) {
    for (int i = 0; i < 6; ++i) {
      SceneObject* root = make("Root", nullptr);
      // next(3) is drawn once, in the loop's initializer, and gives each root 0, 1 or 2 children.
      for (uint32_t c = next(3); c > 0; --c) make("Child", root);
    }
    for (int i = 0; i < 5; ++i) {
      // Picks from everything ever made, so many picks are already dead and are skipped. A pick
      // may also have a delayed destroy pending, which covers destroying the same object twice.
      SceneObject* o = made[next(static_cast<uint32_t>(made.size()))].get();
      if (!o) continue;
      switch (next(3)) {
        case 0: rt().DestroyNow(o); break;
        case 1: rt().Destroy(o); break;
        // Delays run from 0 to 0.19 seconds, up to about 12 frames at 60 per second, so destroys
        // from several frames overlap.
        default: rt().Destroy(o, 0.01f * static_cast<float>(next(20))); break;
      }
    }
    rt().Step(1.0f / 60.0f);
    alive.clear();
    for (const auto& r : made) {
      if (r) alive.push_back(r.get());
    }
    // Compares whole vectors of pointers, so a wrong order fails as well as a missing or extra
    // object.
    ASSERT_EQ(rt().objects(), alive) << "frame " << frame;
    destroyed = static_cast<int>(made.size() - alive.size());
    // Each object got exactly one Counter, so the component count must equal the number of live
    // objects.
    ASSERT_EQ(rt().liveComponentCount(), alive.size()) << "frame " << frame;
  }
  // Around 2400 objects are made (200 frames, 6 roots, one child each on average). These bounds
  // show that both destruction and survival were well exercised.
  EXPECT_GT(destroyed, 300);
  EXPECT_GT(alive.size(), 300u);
}

TEST_F(Lifecycle, FindByTagAndName) {
  Load(R"({"objects": [{"name": "Hidden", "tag": "Enemy", "active": false},
                       {"name": "Shown", "tag": "Enemy"},
                       {"name": "Other", "tag": "EnemyBullet"}]})");
  ASSERT_TRUE(rt().FindWithTag("Enemy"));
  EXPECT_EQ(rt().FindWithTag("Enemy")->name(), "Shown");
  EXPECT_EQ(rt().FindAllWithTag("Enemy").size(), 1u);
  // "EnemyBullet" contains "Enemy" but does not equal it: TagContains accepts a part, while
  // CompareTag and the finds by tag need the whole tag.
  EXPECT_TRUE(rt().FindByName("Other")->TagContains("Enemy"));
  EXPECT_FALSE(rt().FindByName("Other")->CompareTag("Enemy"));
  EXPECT_EQ(rt().FindByName("Hidden"), nullptr);
}

TEST_F(Lifecycle, GuardLogsAndGoesOn) {
  Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": "a"}]}]})");
  auto* r = Get<Recorder>("A");
  EXPECT_FALSE(r->CallOperation("Fail"));
  EXPECT_TRUE(log_->Contains("Recorder: deliberate failure", engine::log::Level::Error));
  EXPECT_FALSE(r->CallOperation("NoSuchOp"));
  EXPECT_TRUE(log_->Contains("Recorder: A: no operation named \"NoSuchOp\".", engine::log::Level::Error));
  // The argument may be a number or text that parses as one: 3 + 4 gives the 7 hits below, while
  // "four" makes the call return false.
  EXPECT_TRUE(r->CallOperation("Add", 3));
  EXPECT_TRUE(r->CallOperation("Add", std::string("4")));
  EXPECT_EQ(r->hits, 7);
  EXPECT_FALSE(r->CallOperation("Add", std::string("four")));
}

TEST_F(Lifecycle, KeepAcrossLoads) {
  Load(R"({"objects": [{"name": "Keep"}, {"name": "Drop"}]})");
  Ref<SceneObject> keep(Find("Keep")), drop(Find("Drop"));
  rt().KeepAcrossLoads(keep.get());
  Load(R"({"objects": [{"name": "Next"}]})");
  // The old handle still works, so the kept object itself survives the load and is not recreated.
  EXPECT_TRUE(keep);
  EXPECT_FALSE(drop);
  EXPECT_TRUE(Find("Next"));
}

TEST_F(Lifecycle, TransformsFollowTheirParents) {
  auto* p = rt().CreateObject("P");
  auto* c = rt().CreateObject("C", &p->transform());
  p->transform().SetPosition({10, 0, 0});
  p->transform().SetEulerAngles({0, 90, 0});
  // The parent's yaw of 90 turns local +z into world +x, so (0, 0, 2) becomes (2, 0, 0), and with
  // the parent at x = 10 the child stands at x = 12.
  c->transform().SetLocalPosition({0, 0, 2});
  engine::Vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  EXPECT_NEAR(c->transform().forward().x, 1, 1e-4);
  // Re-parenting keeps the world pose by default.
  c->transform().SetParent(nullptr);
  EXPECT_NEAR(c->transform().position().x, 12, 1e-4);
  EXPECT_NEAR(c->transform().eulerAngles().y, 90, 1e-3);
  // No cycles.
  c->transform().SetParent(&p->transform());
  // Putting a parent under its own child is refused with false, and the Find below shows that the
  // existing link stays intact.
  EXPECT_FALSE(p->transform().SetParent(&c->transform()));
  EXPECT_EQ(p->transform().Find("C"), &c->transform());
}

}  // namespace
