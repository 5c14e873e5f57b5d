#include "engine/nav/nav_mesh_agent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "tests/engine/nav/nav_test_support.h"

namespace korvath_test {
namespace {

using engine::Vec3;

// An L of floor: one arm along x (z in 0..2), one along z (x in 8..10). With a 0.3 m agent radius
// the walkable area keeps 0.3 m off the edges: z <= 1.7 in the first arm, x >= 8.3 in the second,
// and a quarter circle of 0.3 m round the inner corner (8, 2) of the L.
Soup LFloor() {
  Soup s;
  s.Floor(0, 0, 10, 2).Floor(8, 0, 10, 10);
  return s;
}

// The shortest way from (1, 1) to (9, 9) in that area: a tangent to the rounded corner, 0.41 m of
// arc, and a tangent to the goal (2 x 7.065 + 0.412).
constexpr float kLShortest = 14.54f;

// A 20 m square floor with a 4 x 2 x 4 m box in the middle.
Soup FloorWithBox() {
  Soup s;
  s.Floor(-10, -10, 10, 10).Box({-2, 0, -2}, {2, 2, 2});
  return s;
}

Soup StraightFloor() {
  Soup s;
  s.Floor(-10, -2, 10, 2);
  return s;
}

class NavMeshAgentTest : public NavSceneTest {};

// ---- planning: steering target and remaining distance -------------------------------------------

TEST_F(NavMeshAgentTest, LShapedPathSteersToTheInnerCornerAndSumsBothLegs) {
  LoadAndBake("[" + AgentObject("Walker", {1, 0, 1}, R"("speed": 0)") + "]", LFloor());
  auto* agent = Agent("Walker");
  const Vec3 goal{9, 0, 9};
  ASSERT_TRUE(agent->SetDestination(goal));
  EXPECT_TRUE(agent->hasPath());

  // The first corner is where the path meets the rounded inner corner, on the first arm's edge.
  const Vec3 corner = agent->steeringTarget();
  EXPECT_NEAR(corner.z, 1.7f, 0.1f);
  EXPECT_GT(corner.x, 7.9f);
  EXPECT_LT(corner.x, 8.35f);
  EXPECT_NEAR(corner.y, 0.0f, 0.05f);
  // The length of the whole straight path: never less than going through that corner, and about
  // the shortest way there is (the mesh's corner is a polygon, not an arc).
  EXPECT_GE(agent->remainingDistance(), engine::Distance(agent->nextPosition(), corner) + Flat(corner, goal) - 1e-3f);
  EXPECT_NEAR(agent->remainingDistance(), kLShortest, 0.1f);
  EXPECT_GT(agent->remainingDistance(), Flat({1, 0, 1}, goal) + 3.0f);  // not the line through the void
}

TEST_F(NavMeshAgentTest, PlanFollowsABodyMovedBySomethingElse) {
  LoadAndBake("[" + AgentObject("Walker", {1, 0, 1}, R"("speed": 0)") + "]", LFloor());
  auto* agent = Agent("Walker");
  const Vec3 goal{9, 0, 9};
  ASSERT_TRUE(agent->SetDestination(goal));
  const Vec3 corner = agent->steeringTarget();
  const float before = agent->remainingDistance();

  // A step along the first leg: the agent follows, the corner stays, the first leg shrinks.
  Find("Walker")->transform().SetPosition({2, 0, 1});
  Frames(1);
  EXPECT_NEAR(agent->steeringTarget().x, corner.x, 1e-3f);
  EXPECT_NEAR(agent->steeringTarget().z, corner.z, 1e-3f);
  EXPECT_NEAR(agent->remainingDistance(), before - (Flat({1, 0, 1}, corner) - Flat({2, 0, 1}, corner)), 0.01f);
  EXPECT_NEAR(agent->nextPosition().x, 2.0f, 0.01f);

  // Carried round the corner into the second arm (too far to slide the corridor): re-planned from
  // there, the last leg is straight.
  Find("Walker")->transform().SetPosition({9, 0, 3});
  Frames(1);
  EXPECT_NEAR(agent->steeringTarget().x, goal.x, 0.05f);
  EXPECT_NEAR(agent->steeringTarget().z, goal.z, 0.05f);
  EXPECT_NEAR(agent->remainingDistance(), 6.0f, 0.05f);
  // The same destination again keeps the plan.
  EXPECT_TRUE(agent->SetDestination(goal));
  EXPECT_NEAR(agent->remainingDistance(), 6.0f, 0.05f);
}

TEST_F(NavMeshAgentTest, BodyCarriedWhereTheCorridorCannotFollowIsPlacedAfresh) {
  Soup islands;
  islands.Floor(-10, -2, -1, 2).Floor(1, -2, 10, 2);  // a 2 m gap between them
  LoadAndBake("[" + AgentObject("Walker", {-8, 0, 0}, R"("speed": 0)") + "]", islands);
  auto* agent = Agent("Walker");
  ASSERT_TRUE(agent->SetDestination({-3, 0, 0}));
  EXPECT_FALSE(agent->pathPartial());
  // Thrown over the gap: no walk along the mesh leads there, so the agent starts again where the
  // body landed and plans to the same destination, now out of reach.
  Find("Walker")->transform().SetPosition({5, 0, 0});
  Frames(1);
  EXPECT_NEAR(agent->nextPosition().x, 5.0f, 0.01f);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_TRUE(agent->pathPartial());
  EXPECT_NEAR(agent->remainingDistance(), 5.0f - 1.3f, 0.15f);  // to the near edge of its island
}

TEST_F(NavMeshAgentTest, PathGoesRoundABox) {
  LoadAndBake("[" + AgentObject("Walker", {-6, 0, 0}, R"("speed": 0)") + "]", FloorWithBox());
  auto* agent = Agent("Walker");
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  const Vec3 first = agent->steeringTarget();
  EXPECT_GE(std::fabs(first.z), 2.0f);  // a corner beside the box, not the far side through it
  EXPECT_LE(first.x, -2.0f + 0.5f);
  // Round the box: at least the way over two of its corners, inset by the radius.
  EXPECT_GT(agent->remainingDistance(), 2 * std::hypot(4.0f, 2.3f) + 3.0f);
}

TEST_F(NavMeshAgentTest, ChasedDestinationStaysCloseToAFreshPlan) {
  // The target creeps round the box in small steps, from its north side to its south-east. The
  // agent's path may lag the shortest one by a little while the target moves, never by a detour
  // round the wrong side, and is the shortest again once the target stands still.
  LoadAndBake("[" + AgentObject("Walker", {-6, 0, 0}, R"("speed": 0)") + "]", FloorWithBox());
  auto* agent = Agent("Walker");
  auto freshLength = [&](Vec3 target) {
    std::vector<Vec3> corners;
    EXPECT_TRUE(nav().CalculatePath({-6, 0, 0}, target, corners));
    float sum = 0;
    Vec3 prev = agent->nextPosition();
    for (const Vec3& c : corners) {
      sum += engine::Distance(prev, c);
      prev = c;
    }
    return sum;
  };
  Vec3 target{-6, 0, 5};
  ASSERT_TRUE(agent->SetDestination(target));
  for (int i = 0; i < 60; ++i) {
    target = {-6.0f + 0.2f * static_cast<float>(i), 0, i < 30 ? 5.0f : 5.0f - 0.3f * static_cast<float>(i - 30)};
    ASSERT_TRUE(agent->SetDestination(target)) << i;
    ASSERT_NEAR(agent->remainingDistance(), freshLength(target), 1.05f) << i;
  }
  ASSERT_TRUE(agent->SetDestination(target));
  EXPECT_NEAR(agent->remainingDistance(), freshLength(target), 0.05f);
  EXPECT_NEAR(Flat(agent->destination(), target), 0.0f, 1e-4f);
}

TEST_F(NavMeshAgentTest, UnreachableDestinationGivesAPartialPathToTheNearestPoint) {
  Soup islands;
  islands.Floor(-10, -2, -1, 2).Floor(1, -2, 10, 2);  // a 2 m gap between them
  LoadAndBake("[" + AgentObject("Walker", {-8, 0, 0}, R"("speed": 5)") + "]", islands);
  auto* agent = Agent("Walker");
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  EXPECT_TRUE(agent->pathPartial());
  Run(4);
  const Vec3 p = Find("Walker")->transform().position();
  EXPECT_LT(p.x, -1.0f);
  EXPECT_GT(p.x, -1.6f);  // waits at the near edge of its own island
  EXPECT_NEAR(agent->remainingDistance(), 0.0f, 0.05f);
}

// Stands in for a body moved by its animation (root motion): each frame update it faces the
// agent's steering target and walks forward at `pace`, until the path left is within the agent's
// stopping distance. The agent itself has speed 0.
class RootMotionWalker : public engine::Component {
  KORVATH_COMPONENT(RootMotionWalker)
 public:
  float pace = 2.0f;
  void Update() override {
    auto* agent = GetComponent<engine::NavMeshAgent>();
    if (!agent->hasPath() || agent->remainingDistance() <= agent->stoppingDistance) return;
    Vec3 to = agent->steeringTarget() - transform().position();
    to.y = 0;
    if (to.SqrLength() < 1e-8f) return;
    transform().SetRotation(engine::Quat::LookRotation(to));
    const float step = std::min(pace * engine::FrameTime(), to.Length());
    transform().SetPosition(transform().position() + transform().forward() * step);
  }
};

}  // namespace

KORVATH_REGISTER(RootMotionWalker) { t.Field("pace", &RootMotionWalker::pace); }

namespace {

TEST_F(NavMeshAgentTest, PlanOnlyAgentGuidesABodyMovedByItsAnimation) {
  LoadAndBake(R"([{"name": "Soldier", "position": [-6, 0, 0], "components": [
                   {"type": "NavMeshAgent", "speed": 0, "acceleration": 0, "stoppingDistance": 1.3},
                   {"type": "RootMotionWalker", "pace": 2}]}])",
              FloorWithBox());
  auto* agent = Agent("Soldier");
  auto& t = Find("Soldier")->transform();
  const Vec3 goal{6, 0, 0};
  for (int i = 0; i < 12 * 60; ++i) {
    ASSERT_TRUE(agent->SetDestination(goal));  // as a patrol does, every frame
    Frames(1);
    const Vec3 p = t.position();
    ASSERT_FALSE(std::fabs(p.x) < 2.1f && std::fabs(p.z) < 2.1f) << "inside the box at frame " << i;
  }
  EXPECT_LE(agent->remainingDistance(), 1.3f);
  EXPECT_NEAR(Flat(t.position(), goal), 1.3f, 0.1f);
  EXPECT_EQ(agent->velocity(), Vec3{});  // the agent itself never moved anything
}

// ---- moving -------------------------------------------------------------------------------------

TEST_F(NavMeshAgentTest, SpeedZeroPlansAndMovesNothing) {
  LoadAndBake("[" + AgentObject("Soldier", {-6, 0, 0}, R"("speed": 0, "acceleration": 0)") + "]", FloorWithBox());
  auto* agent = Agent("Soldier");
  auto& t = Find("Soldier")->transform();
  t.SetRotation(engine::Quat::Euler(0, 30, 0));
  const engine::Quat rotation = t.rotation();
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  const float remaining = agent->remainingDistance();
  Run(2);
  EXPECT_EQ(t.position(), (Vec3{-6, 0, 0}));
  EXPECT_EQ(t.rotation(), rotation);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_FLOAT_EQ(agent->remainingDistance(), remaining);
  EXPECT_EQ(agent->velocity(), Vec3{});
}

struct ArrivalCase {
  const char* name;
  float stoppingDistance;
  bool autoBraking;
};

class AgentArrival : public NavMeshAgentTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(AgentArrival, ReachesTheDestinationAndStopsAtTheStoppingDistance) {
  const ArrivalCase c = GetParam();
  LoadAndBake("[" +
                  AgentObject("Walker", {-8, 0, 0},
                              R"("speed": 4, "acceleration": 8, "stoppingDistance": )" +
                                  std::to_string(c.stoppingDistance) +
                                  R"(, "autoBraking": )" + (c.autoBraking ? "true" : "false")) +
                  "]",
              StraightFloor());
  auto* agent = Agent("Walker");
  auto& t = Find("Walker")->transform();
  const Vec3 goal{8, 0, 0};
  ASSERT_TRUE(agent->SetDestination(goal));
  float fastest = 0;
  float previousX = t.position().x;
  bool backwards = false;
  for (int i = 0; i < 8 * 60; ++i) {
    Frames(1);
    fastest = std::max(fastest, agent->velocity().Length());
    backwards = backwards || t.position().x < previousX - 1e-4f;
    previousX = t.position().x;
  }
  EXPECT_LE(fastest, 4.0f + 1e-3f);
  EXPECT_GT(fastest, 3.9f);
  EXPECT_FALSE(backwards);
  const float left = Flat(t.position(), goal);
  if (c.autoBraking) {
    EXPECT_NEAR(left, c.stoppingDistance, 0.02f);
  } else {
    EXPECT_LE(left, c.stoppingDistance + 0.02f);
  }
  EXPECT_NEAR(agent->remainingDistance(), left, 0.02f);
  EXPECT_EQ(agent->velocity(), Vec3{});
  // It faces its way of travel (+x: yaw 90) and stays put.
  EXPECT_NEAR(t.eulerAngles().y, 90.0f, 1.0f);
  const Vec3 rest = t.position();
  Run(1);
  EXPECT_EQ(t.position(), rest);
}

INSTANTIATE_TEST_SUITE_P(StoppingDistances, AgentArrival,
                         ::testing::Values(ArrivalCase{"AtTheGoal", 0, true}, ArrivalCase{"Short", 1.5f, true},
                                           ArrivalCase{"Coasting", 1.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavMeshAgentTest, AcceleratesNoFasterThanItsAcceleration) {
  LoadAndBake("[" + AgentObject("Walker", {-8, 0, 0}, R"("speed": 6, "acceleration": 2)") + "]", StraightFloor());
  auto* agent = Agent("Walker");
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  Frames(30);  // half a second: at most 1 m/s reached, 0.25 m covered
  EXPECT_LE(agent->velocity().Length(), 1.0f + 0.05f);
  EXPECT_NEAR(Find("Walker")->transform().position().x, -8.0f + 0.25f, 0.05f);
}

TEST_F(NavMeshAgentTest, WalksRoundTheBoxNeverThroughIt) {
  LoadAndBake("[" + AgentObject("Walker", {-6, 0, 0}, R"("speed": 3, "acceleration": 10)") + "]", FloorWithBox());
  auto* agent = Agent("Walker");
  auto& t = Find("Walker")->transform();
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  for (int i = 0; i < 10 * 60; ++i) {
    Frames(1);
    const Vec3 p = t.position();
    ASSERT_FALSE(std::fabs(p.x) < 2.1f && std::fabs(p.z) < 2.1f) << "inside the box at frame " << i;
  }
  EXPECT_LT(Flat(t.position(), {6, 0, 0}), 0.05f);
  EXPECT_NEAR(t.position().y, 0.0f, 0.1f);
}

TEST_F(NavMeshAgentTest, StoppedAgentHaltsAndResumes) {
  LoadAndBake("[" + AgentObject("Walker", {-8, 0, 0}, R"("speed": 4, "acceleration": 20)") + "]", StraightFloor());
  auto* agent = Agent("Walker");
  auto& t = Find("Walker")->transform();
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  Run(1);
  agent->SetStopped(true);
  Run(0.5);
  const Vec3 halted = t.position();
  Run(0.5);
  EXPECT_EQ(t.position(), halted);
  EXPECT_TRUE(agent->hasPath());
  agent->SetStopped(false);
  Run(6);
  EXPECT_LT(Flat(t.position(), {8, 0, 0}), 0.05f);
}

TEST_F(NavMeshAgentTest, ResetPathAndDisablingStopTheAgent) {
  LoadAndBake("[" + AgentObject("A", {-8, 0, -1}, R"("speed": 4)") + "," + AgentObject("B", {-8, 0, 1}, R"("speed": 4)") +
                  "]",
              StraightFloor());
  auto* a = Agent("A");
  auto* b = Agent("B");
  ASSERT_TRUE(a->SetDestination({8, 0, -1}));
  ASSERT_TRUE(b->SetDestination({8, 0, 1}));
  Run(1);
  a->ResetPath();
  b->SetEnabled(false);
  const Vec3 pa = Find("A")->transform().position(), pb = Find("B")->transform().position();
  Run(1);
  EXPECT_EQ(Find("A")->transform().position(), pa);
  EXPECT_EQ(Find("B")->transform().position(), pb);
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), 0.0f);
  EXPECT_EQ(a->steeringTarget(), a->nextPosition());
  // A disabled agent takes no destination; enabled again it plans from where it stands.
  EXPECT_FALSE(b->SetDestination({8, 0, 1}));
  EXPECT_EQ(log_->Count("NavMeshAgent: B: SetDestination: the agent is disabled"), 1u);
  b->SetEnabled(true);
  ASSERT_TRUE(b->SetDestination({8, 0, 1}));
  EXPECT_NEAR(b->remainingDistance(), 8.0f - pb.x, 0.05f);
}

TEST_F(NavMeshAgentTest, TimeScaleZeroFreezesAgents) {
  LoadAndBake("[" + AgentObject("Walker", {-8, 0, 0}, R"("speed": 4)") + "]", StraightFloor());
  ASSERT_TRUE(Agent("Walker")->SetDestination({8, 0, 0}));
  Run(0.5);
  const Vec3 p = Find("Walker")->transform().position();
  rt().SetTimeScale(0);
  Run(1);
  EXPECT_EQ(Find("Walker")->transform().position(), p);
  rt().SetTimeScale(1);
  Run(0.5);
  EXPECT_GT(Find("Walker")->transform().position().x, p.x + 0.5f);
}

TEST_F(NavMeshAgentTest, WarpMovesTheAgentAndReplans) {
  LoadAndBake("[" + AgentObject("Walker", {1, 0, 1}, R"("speed": 0, "baseOffset": 1)") + "]", LFloor());
  auto* agent = Agent("Walker");
  ASSERT_TRUE(agent->SetDestination({9, 0, 9}));
  ASSERT_TRUE(agent->Warp({9, 0, 4}));
  EXPECT_NEAR(Find("Walker")->transform().position().y, 1.0f, 0.1f);  // the body keeps its base offset
  EXPECT_NEAR(Find("Walker")->transform().position().z, 4.0f, 1e-3f);
  EXPECT_NEAR(agent->remainingDistance(), 5.0f, 0.05f);
  // Off the mesh: refused, nothing moves.
  EXPECT_FALSE(agent->Warp({30, 0, 30}));
  EXPECT_NEAR(Find("Walker")->transform().position().z, 4.0f, 1e-3f);
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: Warp: the position (30, 0, 30) is off the navigation mesh"), 1u);
}

TEST_F(NavMeshAgentTest, BaseOffsetKeepsTheBodyAboveTheMesh) {
  LoadAndBake("[" + AgentObject("Walker", {-8, 0.9f, 0}, R"("speed": 4, "baseOffset": 0.9)") + "]", StraightFloor());
  auto* agent = Agent("Walker");
  ASSERT_TRUE(agent->SetDestination({0, 0, 0}));
  EXPECT_NEAR(agent->nextPosition().y, 0.0f, 0.1f);
  Run(4);
  EXPECT_NEAR(Find("Walker")->transform().position().y, 0.9f, 0.1f);
  EXPECT_NEAR(Find("Walker")->transform().position().x, 0.0f, 0.05f);
}

TEST_F(NavMeshAgentTest, DestroyedAgentsDropOutOfTheStep) {
  LoadAndBake("[" + AgentObject("A", {-8, 0, 0}, R"("speed": 4)") + "," + AgentObject("B", {-8, 0, 1}, R"("speed": 4)") +
                  "]",
              StraightFloor());
  ASSERT_TRUE(Agent("A")->SetDestination({8, 0, 0}));
  ASSERT_TRUE(Agent("B")->SetDestination({8, 0, 1}));
  Frames(2);
  rt().DestroyNow(Find("A"));
  Run(1);
  EXPECT_GT(Find("B")->transform().position().x, -7.0f);
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

// ---- bad input ----------------------------------------------------------------------------------

TEST_F(NavMeshAgentTest, DestinationOffTheMeshIsRefusedOnceAndKeepsThePath) {
  LoadAndBake("[" + AgentObject("Walker", {-8, 0, 0}, R"("speed": 0)") + "]", StraightFloor());
  auto* agent = Agent("Walker");
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  const float remaining = agent->remainingDistance();
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(agent->SetDestination({40, 0, 40 + static_cast<float>(i)}));
    Frames(1);
  }
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: SetDestination: the destination (40, 0, 40) is off the navigation mesh"),
            1u);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->destination(), (Vec3{5, 0, 0}));
  EXPECT_FLOAT_EQ(agent->remainingDistance(), remaining);
  // A success re-arms the report.
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  EXPECT_FALSE(agent->SetDestination({0, 0, 30}));
  EXPECT_EQ(log_->ErrorCount(), 2u);
}

TEST_F(NavMeshAgentTest, NonFiniteDestinationsAreRejected) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Vec3 cases[] = {{nan, 0, 0}, {0, nan, 0}, {0, 0, inf}, {-inf, 0, 0}};
  LoadAndBake("[" + AgentObject("Walker", {-8, 0, 0}, R"("speed": 4)") + "]", StraightFloor());
  auto* agent = Agent("Walker");
  for (const Vec3& bad : cases) {
    log_.sink().Clear();
    EXPECT_FALSE(agent->SetDestination(bad));
    EXPECT_EQ(log_->ErrorCount(), 1u);
    EXPECT_TRUE(log_->Contains("NavMeshAgent: Walker: SetDestination: the destination", engine::log::Level::Error));
    EXPECT_TRUE(log_->Contains("is not a finite point", engine::log::Level::Error));
    EXPECT_FALSE(agent->hasPath());
    Run(0.5);
    EXPECT_TRUE(Finite(Find("Walker")->transform().position()));
    EXPECT_EQ(Find("Walker")->transform().position(), (Vec3{-8, 0, 0}));
    ASSERT_TRUE(agent->SetDestination({-7, 0, 0}));  // re-arms the report for the next case
    agent->ResetPath();
  }
}

TEST_F(NavMeshAgentTest, NoMeshMeansNoPathAndOneLine) {
  Load(R"({"name": "bare", "navigation": {"bake": false}, "objects": [)" + AgentObject("Walker", {0, 0, 0}) + "]}");
  auto* agent = Agent("Walker");
  EXPECT_FALSE(agent->SetDestination({1, 0, 1}));
  EXPECT_FALSE(agent->SetDestination({2, 0, 1}));
  Run(0.5);
  EXPECT_EQ(log_->ErrorCount(), 1u);
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: SetDestination: the scene has no navigation mesh"), 1u);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  EXPECT_EQ(Find("Walker")->transform().position(), Vec3{});
}

TEST_F(NavMeshAgentTest, AgentOffTheMeshCannotPlan) {
  LoadAndBake("[" + AgentObject("Walker", {0, 20, 0}) + "]", StraightFloor());  // high above the floor
  auto* agent = Agent("Walker");
  EXPECT_FALSE(agent->SetDestination({5, 0, 0}));
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: SetDestination: the agent at (0, 20, 0) is not on the navigation mesh"), 1u);
  Find("Walker")->transform().SetPosition({0, 0, 0});  // landed
  EXPECT_TRUE(agent->SetDestination({5, 0, 0}));
  EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(NavMeshAgentTest, BadFieldValuesAreReplacedWithOneLineEach) {
  Load(R"({"name": "fields", "navigation": {"bake": false}, "objects": [)" +
       AgentObject("Walker", {-8, 0, 0}, R"("speed": -2, "stoppingDistance": -1)") + "]}");
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: speed: must be a finite number of 0 or more (got -2)"), 1u);
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: stoppingDistance: must be a finite number of 0 or more (got -1)"), 1u);
  auto* agent = Agent("Walker");
  EXPECT_EQ(agent->speed, 0.0f);
  ASSERT_TRUE(nav().Bake(StraightFloor().vertices, StraightFloor().indices, FineSettings()));
  agent->speed = 4;
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  agent->acceleration = std::numeric_limits<float>::quiet_NaN();
  agent->baseOffset = std::numeric_limits<float>::infinity();
  Run(1);
  EXPECT_TRUE(Finite(Find("Walker")->transform().position()));
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: acceleration: must be a finite number"), 1u);
  EXPECT_EQ(log_->Count("NavMeshAgent: Walker: baseOffset: must be a finite number"), 1u);
  EXPECT_TRUE(Finite(agent->velocity()));
}

}  // namespace
}  // namespace korvath_test
