// Trigger enter / stay / exit and collision enter, delivered after the step to both sides.
#include "tests/engine/physics/physics_test_support.h"

namespace {

using engine::Vec3;
using V = std::vector<std::string>;

class PhysicsEvents : public physics_test::PhysicsTest {};

// A kinematic probe is moved through a static trigger volume, one fixed step per frame.
constexpr const char* kVolumeAndProbe = R"({"objects": [
  {"name": "Volume", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "EventRecorder"}]},
  {"name": "Probe", "position": [-3, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true},
     {"type": "SphereCollider", "radius": 0.25}, {"type": "EventRecorder"}]}]})";

TEST_F(PhysicsEvents, BodyPassingThroughAVolumeEntersOnceAndExitsOnce) {
  Load(kVolumeAndProbe);
  auto* probe = Find("Probe");
  Steps(2);
  EXPECT_TRUE(TakeEvents().empty());
  std::vector<V> perStep;
  for (int i = 0; i < 16; ++i) {  // 0.4 m per step from x = -3 to x = 3.4
    probe->transform().SetPosition({-3 + 0.4f * (i + 1), 0, 0});
    Steps(1);
    perStep.push_back(TakeEvents());
  }
  V all;
  for (const auto& s : perStep) all.insert(all.end(), s.begin(), s.end());
  // Both sides hear it, the volume first (it was created first).
  EXPECT_EQ(all, (V{"Volume.Enter(Probe)", "Probe.Enter(Volume)", "Volume.Exit(Probe)", "Probe.Exit(Volume)"}));
  // Enter in the step that found the sphere touching the box (x >= -1.25), exit once it is clear.
  int enterStep = -1, exitStep = -1;
  for (int i = 0; i < 16; ++i) {
    if (!perStep[i].empty() && perStep[i][0] == "Volume.Enter(Probe)") enterStep = i;
    if (!perStep[i].empty() && perStep[i][0] == "Volume.Exit(Probe)") exitStep = i;
  }
  EXPECT_EQ(enterStep, 4);  // x = -1.0
  EXPECT_EQ(exitStep, 10);  // x = 1.4
}

TEST_F(PhysicsEvents, FallingBodyPassesThroughAStaticTrigger) {
  Load(R"({"objects": [
    {"name": "Floor", "components": [{"type": "BoxCollider", "size": [10, 1, 10], "center": [0, -0.5, 0]}]},
    {"name": "Zone", "position": [0, 3, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]},
       {"type": "EventRecorder"}]},
    {"name": "Ball", "position": [0, 6, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3},
       {"type": "EventRecorder"}]}]})");
  Run(2.0);
  EXPECT_EQ(EventsOf("Zone"), (V{"Zone.Enter(Ball)", "Zone.Exit(Ball)"}));
  EXPECT_EQ(EventsOf("Ball"), (V{"Ball.Enter(Zone)", "Ball.Exit(Zone)", "Ball.Collision(Floor)"}));
  EXPECT_NEAR(Pos("Ball").y, 0.3f, 0.05f);  // the trigger did not stop it; the floor did
}

TEST_F(PhysicsEvents, StayIsReportedEveryStepWhileInside) {
  Load(kVolumeAndProbe);
  Find("Volume")->GetComponent<physics_test::EventRecorder>()->recordStay = true;
  Find("Probe")->transform().SetPosition({0, 0, 0});
  Steps(4);
  EXPECT_EQ(EventsOf("Volume"), (V{"Volume.Enter(Probe)", "Volume.Stay(Probe)", "Volume.Stay(Probe)", "Volume.Stay(Probe)"}));
}

// An object none of whose components handles a stay is skipped from then on, until its
// component list changes: a handler added later hears the next step's stay.
TEST_F(PhysicsEvents, StayReachesAHandlerAddedWhileInside) {
  Load(R"({"objects": [
    {"name": "Volume", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
    {"name": "Probe", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.25}]}]})");
  Steps(3);
  auto* recorder = Find("Probe")->AddComponent<physics_test::EventRecorder>();
  recorder->recordStay = true;
  Steps(2);
  EXPECT_EQ(EventsOf("Probe"), (V{"Probe.Stay(Volume)", "Probe.Stay(Volume)"}));
}

TEST_F(PhysicsEvents, DisablingOrDestroyingAColliderInsideReportsTheExit) {
  // Each way of taking the probe's sphere out of the world while it is inside the volume.
  const struct {
    const char* name;
    void (*leave)(engine::SceneObject& probe);
  } cases[] = {
      {"disable the collider", [](engine::SceneObject& p) { p.GetComponent<engine::Collider>()->SetEnabled(false); }},
      {"deactivate the object", [](engine::SceneObject& p) { p.SetActive(false); }},
      {"destroy the object", [](engine::SceneObject& p) { engine::Destroy(&p); }},
      {"destroy the collider now", [](engine::SceneObject& p) { engine::RT().DestroyNow(p.GetComponent<engine::Collider>()); }},
  };
  for (const auto& c : cases) {
    engine::Runtime::Reset();
    physics_test::Events().clear();
    Load(kVolumeAndProbe);
    Find("Probe")->transform().SetPosition({0, 0, 0});
    Steps(2);
    ASSERT_EQ(EventsOf("Volume"), (V{"Volume.Enter(Probe)"})) << c.name;
    TakeEvents();
    c.leave(*Find("Probe"));
    Steps(1);
    V events = TakeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "Volume.Exit(Probe)"), events.end()) << c.name;
    Steps(3);
    EXPECT_TRUE(TakeEvents().empty()) << c.name;
  }
}

TEST_F(PhysicsEvents, DisablingTheVolumeTellsBothSides) {
  Load(kVolumeAndProbe);
  Find("Probe")->transform().SetPosition({0, 0, 0});
  Steps(1);
  TakeEvents();
  Find("Volume")->GetComponent<engine::Collider>()->SetEnabled(false);
  Frames(1, 0.001f);  // a frame without a fixed step: the exits arrive at the end of it
  EXPECT_EQ(TakeEvents(), (V{"Volume.Exit(Probe)", "Probe.Exit(Volume)"}));
  // Enabled again it is entered again.
  Find("Volume")->GetComponent<engine::Collider>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"Volume.Enter(Probe)", "Probe.Enter(Volume)"}));
}

TEST_F(PhysicsEvents, AColliderDisabledDuringItsOwnEnterExitsOnlyTowardsThoseTold) {
  Load(kVolumeAndProbe);
  Find("Volume")->GetComponent<physics_test::EventRecorder>()->disableColliderOnEnter = true;
  Find("Probe")->transform().SetPosition({0, 0, 0});
  Steps(1);
  // The volume heard the enter and disabled itself before the probe was told: the probe never
  // hears of it, the volume hears its exit.
  EXPECT_EQ(TakeEvents(), (V{"Volume.Enter(Probe)", "Volume.Exit(Probe)"}));
  Steps(2);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(PhysicsEvents, TriggerPairsNeedSomethingThatMoves) {
  // Kinematic trigger (a flying bullet) against a static trigger (a soldier's capsule) and against a
  // static solid wall; static trigger against static wall never reports.
  Load(R"({"objects": [
    {"name": "Soldier", "components": [{"type": "CapsuleCollider", "isTrigger": true}, {"type": "EventRecorder"}]},
    {"name": "Wall", "position": [0, 0, 3], "components": [{"type": "BoxCollider", "size": [8, 4, 0.5]}, {"type": "EventRecorder"}]},
    {"name": "Ladder", "position": [3, 0, 3.5], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 4, 1]}, {"type": "EventRecorder"}]},
    {"name": "Shot", "position": [0, 1, -2], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.05, "height": 0.3, "direction": 2}, {"type": "EventRecorder"}]}]})");
  Steps(2);
  EXPECT_TRUE(TakeEvents().empty());  // the ladder touches the wall, both static: nothing
  Find("Shot")->transform().SetPosition({0, 1, 0});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"Soldier.Enter(Shot)", "Shot.Enter(Soldier)"}));
  Find("Shot")->transform().SetPosition({0, 1, 3});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"Soldier.Exit(Shot)", "Shot.Exit(Soldier)", "Wall.Enter(Shot)", "Shot.Enter(Wall)"}));
}

TEST_F(PhysicsEvents, TriggersMovingWithBodiesPairWithEachOtherWhereTheyTouch) {
  // Shots (triggers on kinematic bodies, kept outside Bullet's world) meet each other: S2 and S3
  // start at the same x, S3 well above the rest; S4 reaches S2 but not S1; S5 is alone.
  auto shot = [](const char* name, Vec3 at) {
    return std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(at.x) + ", " +
           std::to_string(at.y) + ", " + std::to_string(at.z) +
           R"(], "components": [{"type": "Rigidbody", "isKinematic": true},
              {"type": "SphereCollider", "isTrigger": true, "radius": 0.25}, {"type": "EventRecorder"}]})";
  };
  Load(R"({"objects": [)" + shot("S1", {0, 0, 0}) + "," + shot("S2", {0.4f, 0, 0}) + "," + shot("S3", {0.4f, 3, 0}) +
       "," + shot("S4", {0.8f, 0, 0}) + "," + shot("S5", {10, 0, 0}) + "," + shot("S6", {0, 0, 0.45f}) + "]}");
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"S1.Enter(S2)", "S2.Enter(S1)", "S1.Enter(S6)", "S6.Enter(S1)", "S2.Enter(S4)",
                             "S4.Enter(S2)"}));
  Find("S4")->transform().SetPosition({20, 0, 0});
  Find("S3")->transform().SetPosition({0.4f, 0.35f, 0});  // now touching S2 (0.35 m apart), not S1 (0.53 m)
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"S2.Exit(S4)", "S4.Exit(S2)", "S2.Enter(S3)", "S3.Enter(S2)"}));
}

TEST_F(PhysicsEvents, AShotRestingByABoxEdgeIsToldWhenEitherSideMovesOrChanges) {
  // A shot (a trigger on a kinematic body) rests by an edge of a 2 m crate, 5 cm off each of two
  // faces: within the shapes' margins, so it touches; 8 cm off each, it does not. Each change of
  // the crate's size or pose, or of the shot's pose, flips that.
  Load(R"({"objects": [
    {"name": "Crate", "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
    {"name": "Shot", "position": [1.01, 1.01, 0], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "SphereCollider", "isTrigger": true, "radius": 0.05}, {"type": "EventRecorder"}]}]})");
  auto* crate = Find("Crate");
  auto* box = crate->GetComponent<engine::BoxCollider>();
  Steps(3);
  EXPECT_EQ(TakeEvents(), (V{"Shot.Enter(Crate)"}));
  box->size = {1.94f, 1.94f, 2};  // the faces 3 cm further off
  Steps(2);
  EXPECT_EQ(TakeEvents(), (V{"Shot.Exit(Crate)"}));
  box->size = {2, 2, 2};
  Steps(2);
  EXPECT_EQ(TakeEvents(), (V{"Shot.Enter(Crate)"}));
  crate->transform().SetPosition({-0.03f, -0.03f, 0});
  Steps(2);
  EXPECT_EQ(TakeEvents(), (V{"Shot.Exit(Crate)"}));
  Find("Shot")->transform().SetPosition({0.98f, 0.98f, 0});
  Steps(2);
  EXPECT_EQ(TakeEvents(), (V{"Shot.Enter(Crate)"}));
}

TEST_F(PhysicsEvents, ExitsComeBeforeEntersInOneStep) {
  // Two adjacent volumes: moving from one into the other in one step reads as leave, then enter.
  Load(R"({"objects": [
    {"name": "A", "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "B", "position": [3, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Probe", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.2},
       {"type": "EventRecorder"}]}]})");
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"Probe.Enter(A)"}));
  Find("Probe")->transform().SetPosition({3, 0, 0});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"Probe.Exit(A)", "Probe.Enter(B)"}));
}

TEST_F(PhysicsEvents, FallingBoxReportsCollisionWithContactPoints) {
  Load(R"({"objects": [
    {"name": "Ground", "components": [{"type": "BoxCollider", "size": [20, 1, 20], "center": [0, -0.5, 0]}, {"type": "EventRecorder"}]},
    {"name": "Crate", "position": [0, 2, 0], "components": [{"type": "Rigidbody", "mass": 2}, {"type": "BoxCollider"},
       {"type": "EventRecorder"}]}]})");
  Run(2.0);
  EXPECT_EQ(TakeEvents(), (V{"Ground.Collision(Crate)", "Crate.Collision(Ground)"}));
  auto* crate = Find("Crate")->GetComponent<physics_test::EventRecorder>();
  ASSERT_EQ(crate->collisions.size(), 1u);
  const engine::Collision& hit = crate->collisions[0];
  EXPECT_EQ(hit.object->name(), "Ground");
  EXPECT_FALSE(hit.rigidbody);
  ASSERT_FALSE(hit.contacts.empty());
  for (const auto& cp : hit.contacts) {
    EXPECT_NEAR(cp.normal.y, 1.0f, 0.01f);  // from the ground towards the crate
    EXPECT_NEAR(cp.point.y, 0.0f, 0.05f);
    EXPECT_EQ(cp.thisCollider->object().name(), "Crate");
  }
  // It fell about 1.5 m: the impact speed is near sqrt(2 g h) = 5.4 m/s, downwards relative to the ground.
  EXPECT_NEAR(hit.relativeVelocity.y, -5.4f, 0.5f);
  auto* ground = Find("Ground")->GetComponent<physics_test::EventRecorder>();
  ASSERT_EQ(ground->collisions.size(), 1u);
  EXPECT_NEAR(ground->collisions[0].contacts[0].normal.y, -1.0f, 0.01f);
  ASSERT_TRUE(ground->collisions[0].rigidbody);
  // The crate rests on the ground.
  EXPECT_NEAR(Pos("Crate").y, 0.5f, 0.05f);
}

TEST_F(PhysicsEvents, EventsReachTheBodyObjectOfAChildCollider) {
  Load(R"({"objects": [
    {"name": "Volume", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
    {"name": "Car", "position": [-4, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "EventRecorder"}],
     "children": [{"name": "Shell", "components": [{"type": "BoxCollider"}, {"type": "EventRecorder"}]}]}]})");
  Steps(1);
  Find("Car")->transform().SetPosition({0, 0, 0});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{"Shell.Enter(Volume)", "Car.Enter(Volume)"}));
}

TEST_F(PhysicsEvents, IgnoredPairsAndLayersPassThrough) {
  const char* scene = R"({"physics": {"ignoreLayerCollisions": [["Props", "Ground"]]}, "objects": [
    {"name": "Ground", "layer": "Ground", "components": [{"type": "BoxCollider", "size": [20, 1, 20], "center": [0, -0.5, 0]}]},
    {"name": "Prop", "layer": "Props", "position": [-2, 1, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
    {"name": "Crate", "position": [2, 1, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
    {"name": "Ghost", "position": [0, 1, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]}]})";
  Load(scene);
  engine::Physics::IgnoreCollision(*Find("Ghost")->GetComponent<engine::Collider>(),
                                   *Find("Ground")->GetComponent<engine::Collider>());
  EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(engine::NameToLayer("Ground"), engine::NameToLayer("Props")));
  Run(1.0);
  EXPECT_NEAR(Pos("Crate").y, 0.5f, 0.05f);
  EXPECT_LT(Pos("Prop").y, -1.0f);
  EXPECT_LT(Pos("Ghost").y, -1.0f);
  // Undone: a crate dropped now lands.
  engine::Physics::IgnoreCollision(*Find("Ghost")->GetComponent<engine::Collider>(),
                                   *Find("Ground")->GetComponent<engine::Collider>(), false);
  Find("Ghost")->transform().SetPosition({0, 1, 0});
  Find("Ghost")->GetComponent<engine::Rigidbody>()->SetVelocity({});
  Run(1.0);
  EXPECT_NEAR(Pos("Ghost").y, 0.5f, 0.05f);
}

TEST_F(PhysicsEvents, CharacterMoverEntersAndLeavesTriggers) {
  Load(R"({"objects": [
    {"name": "Ground", "components": [{"type": "BoxCollider", "size": [20, 1, 20], "center": [0, -0.5, 0]}]},
    {"name": "Ladder", "tag": "Ladder", "position": [0, 1, 3], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 2, 1]},
       {"type": "EventRecorder"}]},
    {"name": "Player", "position": [0, 0.1, 0], "components": [{"type": "CharacterController", "center": [0, 1, 0], "radius": 0.4},
       {"type": "EventRecorder"}]}]})");
  auto* cc = Find("Player")->GetComponent<engine::CharacterController>();
  Steps(1);
  for (int i = 0; i < 30; ++i) {
    cc->Move({0, -0.1f, 0.1f});
    Steps(1);
  }
  for (int i = 0; i < 30; ++i) {
    cc->Move({0, -0.1f, -0.1f});
    Steps(1);
  }
  EXPECT_EQ(EventsOf("Player"), (V{"Player.Enter(Ladder)", "Player.Exit(Ladder)"}));
  EXPECT_EQ(EventsOf("Ladder"), (V{"Ladder.Enter(Player)", "Ladder.Exit(Player)"}));
  // With collision detection off the mover passes unnoticed.
  TakeEvents();
  cc->detectCollisions = false;
  for (int i = 0; i < 30; ++i) {
    cc->Move({0, -0.1f, 0.1f});
    Steps(1);
  }
  EXPECT_TRUE(TakeEvents().empty());
}

}  // namespace

namespace {

class PhysicsEventOrder : public physics_test::PhysicsTest {};

// One step with two trigger exits, two trigger enters, two stays and two collision enters: exits
// come first, then enters, then stays, then collisions, and within each kind the pairs follow the
// creation order of their colliders (smaller first, then the other side), whichever way the probes
// were moved or the contacts found. Both sides of a pair hear it, the earlier-created side first.
TEST_F(PhysicsEventOrder, ExitsThenEntersThenStaysThenCollisionsEachInPairOrder) {
  Load(R"({"objects": [
    {"name": "FloorA", "position": [-20, -0.5, 0], "components": [{"type": "BoxCollider", "size": [4, 1, 4]}, {"type": "EventRecorder"}]},
    {"name": "FloorB", "position": [20, -0.5, 0], "components": [{"type": "BoxCollider", "size": [4, 1, 4]}, {"type": "EventRecorder"}]},
    {"name": "ZoneA", "position": [0, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
       {"type": "EventRecorder", "recordStay": true}]},
    {"name": "ZoneB", "position": [0, 0, 10], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
       {"type": "EventRecorder", "recordStay": true}]},
    {"name": "P1", "position": [0, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "SphereCollider", "radius": 0.2}, {"type": "EventRecorder", "recordStay": true}]},
    {"name": "P2", "position": [0.5, 0, 10], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "SphereCollider", "radius": 0.2}, {"type": "EventRecorder", "recordStay": true}]},
    {"name": "P3", "position": [0, 0, 10], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "SphereCollider", "radius": 0.2}, {"type": "EventRecorder", "recordStay": true}]},
    {"name": "P4", "position": [0.5, 0, 0], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "SphereCollider", "radius": 0.2}, {"type": "EventRecorder", "recordStay": true}]},
    {"name": "P5", "position": [5, 0, 5], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "SphereCollider", "radius": 0.2}, {"type": "EventRecorder", "recordStay": true}]},
    {"name": "P6", "position": [-5, 0, 5], "components": [{"type": "Rigidbody", "isKinematic": true},
       {"type": "SphereCollider", "radius": 0.2}, {"type": "EventRecorder", "recordStay": true}]},
    {"name": "BallB", "position": [20, 30, 0], "components": [{"type": "Rigidbody", "useGravity": false},
       {"type": "SphereCollider", "radius": 0.5}, {"type": "EventRecorder"}]},
    {"name": "BallA", "position": [-20, 30, 0], "components": [{"type": "Rigidbody", "useGravity": false},
       {"type": "SphereCollider", "radius": 0.5}, {"type": "EventRecorder"}]}]})");
  Steps(1);  // P1, P4 in ZoneA; P2, P3 in ZoneB
  using V = std::vector<std::string>;
  EXPECT_EQ(TakeEvents(), (V{"ZoneA.Enter(P1)", "P1.Enter(ZoneA)", "ZoneA.Enter(P4)", "P4.Enter(ZoneA)",
                             "ZoneB.Enter(P2)", "P2.Enter(ZoneB)", "ZoneB.Enter(P3)", "P3.Enter(ZoneB)"}));
  // In one step: P4 and P3 leave (moved in that order), P6 and P5 arrive (in that order), P1 and P2
  // stay, and the balls land on their floors (B first).
  Find("P4")->transform().SetPosition({30, 0, 30});
  Find("P3")->transform().SetPosition({-30, 0, 30});
  Find("P6")->transform().SetPosition({0, 0, 10.5f});
  Find("P5")->transform().SetPosition({0.3f, 0, 0});
  Find("BallB")->transform().SetPosition({20, 0.49f, 0});
  Find("BallA")->transform().SetPosition({-20, 0.49f, 0});
  Steps(1);
  EXPECT_EQ(TakeEvents(), (V{// exits
                             "ZoneA.Exit(P4)", "P4.Exit(ZoneA)", "ZoneB.Exit(P3)", "P3.Exit(ZoneB)",
                             // enters
                             "ZoneA.Enter(P5)", "P5.Enter(ZoneA)", "ZoneB.Enter(P6)", "P6.Enter(ZoneB)",
                             // stays
                             "ZoneA.Stay(P1)", "P1.Stay(ZoneA)", "ZoneB.Stay(P2)", "P2.Stay(ZoneB)",
                             // collisions
                             "FloorA.Collision(BallA)", "BallA.Collision(FloorA)", "FloorB.Collision(BallB)",
                             "BallB.Collision(FloorB)"}));
}

}  // namespace
