// The soldier's patrol over the navigation mesh, and the first-frame configuration checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/nav/nav_mesh_agent.h"
#include "tests/game/enemies/enemy_test_support.h"

namespace Korvath::enemy_test {
namespace {

using engine::Vec3;

// Checks how a soldier walks its waypoints and which configuration faults it reports on its first
// frame. The patrol tests load an arena with a silent player 55 m behind the soldier, then step
// frames and compare `waypointIndex` and the body's position with the waypoints read back from the
// scene. The configuration tests feed one faulty or valid setting each into the same arena and
// count the logged errors; these are already there when `LoadArena` returns, because it runs one
// frame. Scene fragments start with a comma because they are pasted after existing JSON keys or
// objects.
const char* const kBlind = R"(, "visionSettings": {"visionPosition": "#Soldier_eye", "visionLayers": ["Obstacle"]})";

class EnemyPatrolTest : public EnemyArena {
 protected:
  /// A triangle route of three waypoints, each with `wait` seconds; the player far away, silent
  /// and out of sight (the soldier's sight ray sees no player layer).
  void LoadRoute(float wait) {
    const std::string w = std::to_string(wait);
    LoadArena(ArenaOptions()
                  .Player({0, 0, -55})
                  .Fields(kBlind)
                  .Fields(R"(, "patrollingSettings": {"waypoints": [
                     {"destination": "#wp0", "waitTime": )" +
                          w + R"(}, {"destination": "#wp1", "waitTime": )" + w +
                          R"(}, {"destination": "#wp2", "waitTime": )" + w + R"(}]})")
                  .Extra(R"(, {"name": "Route", "children": [
                     {"name": "W0", "id": "wp0", "position": [0, 0, 8]},
                     {"name": "W1", "id": "wp1", "position": [8, 0, 8]},
                     {"name": "W2", "id": "wp2", "position": [8, 0, 0]}]})"));
    // Has to follow `LoadArena`, which fills in the `player` pointer.
    player->noise = 0;
    // Kept in the order of the scene's waypoint array, so `waypointIndex` can index it directly.
    route = {Find("W0")->transform().position(), Find("W1")->transform().position(),
             Find("W2")->transform().position()};
  }

  struct Advance {
    int from;
    double arrived;  // game time of the first frame that started within reach of the waypoint
    double left;     // game time of the frame in which the index moved on
  };
  /// Runs `seconds` and notes each index change with the arrival that preceded it. The soldier's
  /// frame update measures from where the previous frame left the body.
  std::vector<Advance> Watch(double seconds) {
    // The index and the distance are sampled before `Step` and the clock after it, so both times
    // name the frame that began in that position. With no wait, arrival and departure fall in the
    // same frame and the two times are equal. `arrived` is -1 until the waypoint is reached and is
    // reset after each index change, so a later brief exit from the radius does not restart the
    // count.
    std::vector<Advance> out;
    double arrived = -1;
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      const int index = soldier->waypointIndex;
      const bool within = engine::Distance(SoldierPos(), route[static_cast<std::size_t>(index)]) <= 1.5f;
      Step();
      if (within && arrived < 0) arrived = rt().gameTime();
      if (soldier->waypointIndex != index) {
        EXPECT_TRUE(within) << "the index only moves on within 1.5 m of the waypoint";
        out.push_back({index, arrived, rt().gameTime()});
        arrived = -1;
      }
    }
    return out;
  }
  std::vector<Vec3> route;
};

TEST_F(EnemyPatrolTest, WalksTheRouteInOrderAndWrapsToTheFirstWaypoint) {
  LoadRoute(0);
  const std::vector<Advance> advances = Watch(40);
  // Four advances leave waypoints 0, 1, 2 and 0 again, which is the least that shows the wrap.
  ASSERT_GE(advances.size(), 4u) << "the route is walked round";
  for (std::size_t i = 0; i < advances.size(); ++i) {
    EXPECT_EQ(advances[i].from, static_cast<int>(i % 3)) << "in array order, then from the first again";
    EXPECT_DOUBLE_EQ(advances[i].left, advances[i].arrived) << "waitTime 0: on the first frame within reach";
  }
  EXPECT_EQ(ErrorLines(), 0u);
}

TEST_F(EnemyPatrolTest, WaitsAtEachWaypointCountedFromTheArrival) {
  LoadRoute(1.5f);
  const std::vector<Advance> advances = Watch(40);
  ASSERT_GE(advances.size(), 3u);
  for (const Advance& a : advances) {
    // The tolerance is two and a half frames, about 0.04 s, since the wait can only end on a frame
    // boundary: 1.5 s is 90 frames.
    EXPECT_NEAR(a.left - a.arrived, 1.5, 2.5 / 60) << "at waypoint " << a.from;
  }
}

TEST_F(EnemyPatrolTest, ThePatrolDrivesTheAnimationAndTheAgentOnlyPlans) {
  LoadRoute(0);
  Run(1.0);
  // With speed and acceleration at 0 the agent cannot move the body itself; the distance gained
  // below has to come from the animation.
  EXPECT_EQ(soldier->navmeshAgent->speed, 0);
  EXPECT_EQ(soldier->navmeshAgent->acceleration, 0);
  EXPECT_FLOAT_EQ(soldier->navmeshAgent->stoppingDistance, 1.3f) << "0 in the scene data becomes 1.3";
  EXPECT_GT(soldier->forward, 0.9f);
  EXPECT_EQ(soldier->strafe, 0);
  EXPECT_EQ(soldier->animator->GetFloat("Forward"), soldier->forward);
  // After one second the soldier is still on its way to the first waypoint, 8 m ahead, so the
  // destination has not changed yet.
  EXPECT_EQ(soldier->navmeshAgent->destination(), route[0]);
  EXPECT_GT(SoldierPos().z, 0.8f) << "the walk clip carried it towards the first waypoint";
}

TEST_F(EnemyPatrolTest, WithoutWaypointsThePatrolStepLeavesTheDrivesAsTheyWere) {
  LoadArena(ArenaOptions().Player({0, 0, -55}));
  player->noise = 0;
  // Values the patrol would not set by itself, so finding them unchanged after three frames shows
  // that nothing wrote to them.
  soldier->forward = 0.7f;
  soldier->strafe = 1;
  Step(3);
  EXPECT_EQ(soldier->state, EnemyState::Patrol);
  EXPECT_EQ(soldier->forward, 0.7f);
  EXPECT_EQ(soldier->strafe, 1);
  EXPECT_EQ(soldier->animator->GetFloat("Strafe"), 1) << "still sent to the animation";
}

// ---- configuration checks ---------------------------------------------------------------------------

struct ConfigCase {
  const char* name;
  // Both fragments are empty or begin with a comma, as they are appended inside the soldier's
  // JSON.
  std::string fields;  // EnemyBehaviour fields
  std::string object;  // more keys of the soldier's object
  const char* error;   // the expected line, or nullptr for none
};

class EnemyConfigTest : public EnemyArena, public ::testing::WithParamInterface<ConfigCase> {};

const char* const kTimeBeforeShot =
    "EnemyBehaviour: WeaponSettings.timeBeforeShot has to be more or equal 0 and less than EnemyWeapon.shootFrequency";
const char* const kWaypoints =
    "EnemyBehaviour: PatrollingSettings amount of waypoints has to be more than 2 or equal 0";
const char* const kTag = "EnemyBahaviour: Tarvo doesn't have tag that starts with Enemy...";
const char* const kLayer = "EnemyBahaviour: Tarvo has to be layered as Enemy.";

// Builds a route of n waypoints without wait times; Route(2) lists #wp0 and #wp1. The scene has to
// contain objects with those ids.
std::string Route(int n) {
  std::string w;
  for (int i = 0; i < n; ++i) w += std::string(i ? ", " : "") + R"({"destination": "#wp)" + std::to_string(i) + R"("})";
  return R"(, "patrollingSettings": {"waypoints": [)" + w + "]}";
}
// `std::to_string` keeps six decimals, so 1.2f is written as 1.200000 and reads back as the same
// float. The case that equals the cadence depends on that.
std::string Shot(float t) {
  return R"(, "weaponSettings": {"weapon": "#Soldier_gun", "timeBeforeShot": )" + std::to_string(t) + "}";
}

TEST_P(EnemyConfigTest, ReportsTheFaultAndGoesOn) {
  const ConfigCase& c = GetParam();
  // All four waypoints exist whatever the route's length, so a short or long route brings in no
  // unresolved reference that could add an error line of its own.
  LoadArena(
      ArenaOptions().Player({0, 0, -55}).Fields(c.fields).Object(c.object).Extra(R"(, {"name": "Route", "children": [
      {"name": "W0", "id": "wp0", "position": [0, 0, 6]}, {"name": "W1", "id": "wp1", "position": [6, 0, 6]},
      {"name": "W2", "id": "wp2", "position": [6, 0, 0]}, {"name": "W3", "id": "wp3", "position": [0, 0, -3]}]})"));
  // The gun's cadence is 1.2 s in the template.
  ASSERT_FLOAT_EQ(Gun()->shootFrequency, 1.2f);
  if (c.error) {
    // The two counts together require the expected line exactly once and no other error beside it.
    EXPECT_EQ(log_->Count(c.error), 1u) << c.name;
    EXPECT_EQ(ErrorLines(), 1u) << c.name;
  } else {
    EXPECT_EQ(ErrorLines(), 0u) << c.name;
  }
  Run(1.0);
  EXPECT_TRUE(Get<EnemyBehaviour>("Soldier")->isAlive) << "the soldier goes on: " << c.name;
}

// The values sit on both sides of each limit: a delay of 1.2 s passes and 1.3 s is reported, two
// waypoints are reported and three pass. A tag passes with Enemy at its start or further in. The
// names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Checks, EnemyConfigTest,
                         ::testing::Values(ConfigCase{"Defaults", "", "", nullptr},
                                           ConfigCase{"TimeBeforeShotEqualToTheCadence", Shot(1.2f), "", nullptr},
                                           ConfigCase{"TimeBeforeShotAboveTheCadence", Shot(1.3f), "", kTimeBeforeShot},
                                           ConfigCase{"NegativeTimeBeforeShot", Shot(-0.1f), "", kTimeBeforeShot},
                                           ConfigCase{"OneWaypoint", Route(1), "", kWaypoints},
                                           ConfigCase{"TwoWaypoints", Route(2), "", kWaypoints},
                                           ConfigCase{"ThreeWaypoints", Route(3), "", nullptr},
                                           ConfigCase{"FourWaypoints", Route(4), "", nullptr},
                                           ConfigCase{"TagWithoutEnemy", "", R"(, "tag": "Soldier")", kTag},
                                           ConfigCase{"AnotherEnemyTag", "", R"(, "tag": "EnemySniper")", nullptr},
                                           ConfigCase{"TagContainingEnemyLater", "", R"(, "tag": "HeavyEnemy")",
                                                      nullptr},
                                           ConfigCase{"WrongLayer", "", R"(, "layer": "Default")", kLayer}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyPatrolTest, ARouteOfTwoIsReportedAndStillPatrolled) {
  LoadArena(
      ArenaOptions().Player({0, 0, -55}).Fields(kBlind).Fields(Route(2)).Extra(R"(, {"name": "Route", "children": [
      {"name": "W0", "id": "wp0", "position": [0, 0, 6]}, {"name": "W1", "id": "wp1", "position": [6, 0, 6]}]})"));
  player->noise = 0;
  EXPECT_EQ(log_->Count(kWaypoints), 1u);
  // The index returns to 0 after the last waypoint, so the highest value is kept over all 720
  // frames (12 s) instead of reading the final one. Exactly 1 also shows that it never runs past
  // the second waypoint.
  int highest = 0;
  for (int i = 0; i < 60 * 12; ++i) {
    Step();
    highest = std::max(highest, soldier->waypointIndex);
  }
  EXPECT_EQ(highest, 1) << "it still walks the route";
}

}  // namespace
}  // namespace Korvath::enemy_test
