// The soldier's perception and its state table: hearing strictly beyond the distance, the vision
// cone up to fieldOfView, the sight ray through visionLayers, the attack radius, driving, and
// every row of the transition table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/layers.h"
#include "tests/game/enemies/enemy_test_support.h"

namespace Korvath::enemy_test {
namespace {

using engine::Vec3;

// Checks what the soldier notices and which state follows from it. The tests load an arena and
// most let the bodies settle, then set noise, life, driving, field of view or state by hand; they
// either ask a perception method directly or step frames and read `state`. Limits are probed with
// the measured distance or angle itself and its neighbouring floats, so these values must be taken
// after settling and before anything moves. The table tests force a starting state and run a
// single frame, which isolates one transition.
class EnemyPerceptionTest : public EnemyArena {};

// ---- the three boundaries ---------------------------------------------------------------------------

TEST_F(EnemyPerceptionTest, HearingNeedsNoiseStrictlyGreaterThanTheDistance) {
  LoadArena(ArenaOptions().Soldier(Vec3{0, 0, 0}).Player(Vec3{3, 0, -7}));
  Settle();
  // Measured after settling, because the comparison is exact and the bodies may shift while they
  // come to rest. No frame runs between the cases, so d holds for all of them.
  const float d = engine::Distance(SoldierPos(), PlayerPos());
  struct Case {
    float noise;
    bool heard;
  } cases[] = {{0, false}, {std::nextafter(d, 0.0f), false}, {d, false}, {std::nextafter(d, 100.0f), true}, {60, true}};
  // `std::nextafter` gives the closest float on either side of d: the one below and d itself are
  // not heard, the one above is.
  for (const Case& c : cases) {
    player->noise = c.noise;
    EXPECT_EQ(soldier->HearsPlayer(), c.heard) << "noise " << c.noise << " at distance " << d;
  }
}

TEST_F(EnemyPerceptionTest, TheConeIncludesAnAngleOfExactlyFieldOfView) {
  // Soldier faces +z; the player is ahead and to the right, and a little higher (3D angle).
  // A narrow cone while the bodies settle, so that the soldier does not turn towards the player.
  LoadArena(ArenaOptions().Soldier(Vec3{0, 0, 0}).Fields(R"(, "fieldOfView": 5)").Player(Vec3{6, 0.5f, 4}));
  Settle();
  const float angle = engine::Angle(soldier->transform().forward(), PlayerPos() - SoldierPos());
  // The angle is about 56 degrees (6 m to the side, 4 m ahead). The guard keeps the fixed case of
  // 10 clearly outside the cone.
  ASSERT_GT(angle, 40);
  struct Case {
    float fov;
    bool inside;
  } cases[] = {{angle, true}, {std::nextafter(angle, 0.0f), false}, {angle + 1, true}, {10, false}, {80, true}};
  // `fieldOfView` is compared with the whole angle from the forward direction, not with half of
  // it: a value of 80 reaches 80 degrees to each side.
  for (const Case& c : cases) {
    soldier->fieldOfView = c.fov;
    EXPECT_EQ(soldier->PlayerInVisionCone(), c.inside) << "fieldOfView " << c.fov << ", angle " << angle;
  }
}

TEST_F(EnemyPerceptionTest, ADistanceOfExactlyShootRadiusSearchesInsteadOfAttacking) {
  LoadArena(ArenaOptions()
                .Soldier(Vec3{0, 0, 0})
                .Fields(R"(, "aiBehaviour": {"searchSettings": "None"})")
                .Player(Vec3{0, 0, 12}));
  Settle();
  player->noise = 0;
  // The radius is set from the distance that the next frame measures (nobody moves).
  enum class Radius { Equal, JustBeyond, Shorter };
  struct Case {
    Radius radius;
    EnemyState expected;
  } cases[] = {{Radius::Equal, EnemyState::Search},
               {Radius::JustBeyond, EnemyState::Attack},
               {Radius::Shorter, EnemyState::Search}};
  for (const Case& c : cases) {
    // Taken again for every case, since the previous case ran a frame and equality has to hold to
    // the last bit.
    const float d = engine::Distance(SoldierPos(), PlayerPos());
    switch (c.radius) {
      case Radius::Equal:
        soldier->shootRadius = d;
        // Attacking needs a distance strictly below the radius, so equality gives Search, while
        // the next larger float below gives Attack.
        break;
      case Radius::JustBeyond:
        soldier->shootRadius = std::nextafter(d, 100.0f);
        break;
      case Radius::Shorter:
        soldier->shootRadius = d - 5;
        break;
    }
    // Each case starts from Patrol, so the state left by the case before cannot decide the result.
    soldier->state = EnemyState::Patrol;
    Step();
    EXPECT_EQ(soldier->state, c.expected) << "shootRadius " << soldier->shootRadius << " at distance " << d;
  }
}

// ---- the sight ray ----------------------------------------------------------------------------------

struct WallCase {
  const char* what;
  // A JSON array as text, pasted into the vision settings.
  const char* visionLayers;
  EnemyState expected;
  bool shoots;
};

class EnemySightThroughWallTest : public EnemyArena, public ::testing::WithParamInterface<WallCase> {};

TEST_P(EnemySightThroughWallTest, AHeardPlayerBehindAWallIsSearchedForWithoutAShot) {
  const WallCase& c = GetParam();
  // A wall between them; the player is behind the soldier, out of its cone, and heard.
  LoadArena(ArenaOptions()
                .Soldier(Vec3{0, 0, 0})
                .Fields(std::string(R"(, "visionSettings": {"visionPosition": "#Soldier_eye", "visionLayers": )") +
                        c.visionLayers + R"(}, "aiBehaviour": {"searchSettings": "Search"})")
                .Player(Vec3{0, 0, -12})
                .Extra(R"(, {"name": "Wall", "layer": "Obstacle", "position": [0, 1.5, -5],
                           "components": [{"type": "BoxCollider", "size": [8, 3, 0.5]}]})"));
  Settle();
  // More than the 12 m between them, so the player is heard although it stands outside the cone.
  // Being heard is enough for the sight ray to count: without the wall's layer in the mask the
  // soldier attacks a player behind its back.
  player->noise = 20;
  bool shot = false;  // a bullet that hits the wall is gone soon after: look every frame
  for (int i = 0; i < 20; ++i) {
    Step();
    shot = shot || !Tagged("EnemyBullet").empty();
  }
  EXPECT_EQ(soldier->state, c.expected) << c.what;
  EXPECT_EQ(shot, c.shoots) << c.what;
  EXPECT_EQ(soldier->previousPlayerPosition, PlayerPos()) << "the heard position is kept: " << c.what;
}

INSTANTIATE_TEST_SUITE_P(VisionLayers, EnemySightThroughWallTest,
                         ::testing::Values(WallCase{"the wall's layer is seen: the ray stops on it",
                                                    R"(["Player", "Obstacle"])", EnemyState::Search, false},
                                           WallCase{"the wall's layer is not seen: the ray passes it", R"(["Player"])",
                                                    EnemyState::Attack, true}),
                         [](const auto& info) {
                           // Names follow the order of the values above: index 0 is the blocked
                           // case. Reordering or adding values means changing this too.
                           return info.index == 0 ? std::string("Blocked") : std::string("SeenThrough");
                         });

TEST_F(EnemyPerceptionTest, TheSightRayOnlyCountsAColliderWithThePlayersTag) {
  // A decoy on the player's layer with another tag stands between them.
  LoadArena(ArenaOptions()
                .Soldier(Vec3{0, 0, 0})
                .Player(Vec3{0, 0, 15})
                .Extra(R"(, {"name": "Decoy", "tag": "Untagged", "layer": "Player", "position": [0, 1, 6],
                           "components": [{"type": "BoxCollider", "size": [3, 3, 0.5]}]})"));
  Settle();
  // The decoy at 6 m is on a visible layer and stops the ray before it reaches the player at 15 m;
  // its tag is not the player's, so the answer is no.
  EXPECT_FALSE(soldier->SeesPlayer());
  rt().FindByName("Decoy")->SetActive(false);
  EXPECT_TRUE(soldier->SeesPlayer());
  // The eye keeps looking at the point 1 m above the player.
  const Vec3 eye = soldier->visionSettings.visionPosition->position();
  // A tenth of a degree is less than 3 cm at this distance.
  EXPECT_LT(engine::Angle(soldier->visionSettings.visionPosition->forward(), PlayerPos() + Vec3{0, 1, 0} - eye), 0.1f);
}

TEST_F(EnemyPerceptionTest, DrivingIsNoticedAtAnyDistanceAndTheRadiusStillDecides) {
  // Far beyond any noise, behind the soldier.
  LoadArena(ArenaOptions()
                .Soldier(Vec3{0, 0, 0})
                .Fields(R"(, "aiBehaviour": {"searchSettings": "None"})")
                .Player(Vec3{0, 0, -55}));
  Settle();
  player->noise = 0;
  // The baseline: the same position and silence go unnoticed, so the change after the next step
  // comes from `isDrivingCar` alone.
  Step(3);
  EXPECT_EQ(soldier->state, EnemyState::Patrol) << "on foot and silent, behind: unnoticed";
  player->isDrivingCar = true;
  Step();
  EXPECT_EQ(soldier->state, EnemyState::Search) << "noticed and seen, but 55 m is beyond shootRadius";
  EXPECT_EQ(soldier->previousPlayerPosition, PlayerPos());
  // `PlacePlayer` also syncs the physics transforms, so the ray of the next frame meets the
  // collider at its new place. The distance is now about 30 m, inside the template's
  // `shootRadius`, while the earlier 55 m was outside it.
  PlacePlayer({4, 0, -30});
  Step();
  EXPECT_EQ(soldier->previousPlayerPosition, PlayerPos()) << "recorded every frame";
  EXPECT_EQ(soldier->state, EnemyState::Attack);
}

// ---- the state table --------------------------------------------------------------------------------

enum class Perceived { Nothing, Seen, HeardBlocked };

struct TransitionCase {
  const char* name;
  EnemyState from;
  Perceived perceived;
  // Picks a distance of 12 m or 50 m, which lie on either side of the template's `shootRadius`.
  bool near;  // inside shootRadius
  EnemyState to;
};

class EnemyStateTableTest : public EnemyArena, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(EnemyStateTableTest, Transition) {
  const TransitionCase& c = GetParam();
  // Seen: ahead in the cone, silent. Heard and blocked: behind a wall, noisy. Nothing: behind,
  // silent. The soldier stands still while searching, so that the geometry stays put.
  const bool ahead = c.perceived == Perceived::Seen;
  const float z = c.near ? 12.0f : 50.0f;
  std::string wall;
  // The wall stands 5 m behind the soldier, between it and a player at 12 m or 50 m. The other
  // cases pass an empty string and get no extra object.
  if (c.perceived == Perceived::HeardBlocked) {
    wall = R"(, {"name": "Wall", "layer": "Obstacle", "position": [0, 1.5, -5],
                 "components": [{"type": "BoxCollider", "size": [8, 3, 0.5]}]})";
  }
  LoadArena(ArenaOptions()
                .Soldier(Vec3{0, 0, 0})
                .Fields(R"(, "aiBehaviour": {"searchSettings": "None"})")
                .Player(Vec3{0, 0, ahead ? z : -z})
                .Extra(wall));
  Settle();
  // 100 exceeds both distances, so the player is heard in either; 0 is never heard, because noise
  // has to be greater than the distance.
  player->noise = c.perceived == Perceived::HeardBlocked ? 100.0f : 0.0f;
  // Set after settling, as those frames already ran the state logic and may have left another
  // state, for example when the player stands in view.
  soldier->state = c.from;
  Step();
  EXPECT_EQ(soldier->state, c.to);
}

// When the player is noticed, the result depends on sight and radius, not on the starting state.
// Unnoticed, the starting state decides: Patrol and Search stay as they are, and Attack falls back
// to Search.
INSTANTIATE_TEST_SUITE_P(
    Table, EnemyStateTableTest,
    ::testing::Values(
        TransitionCase{"PatrolSeenNearAttacks", EnemyState::Patrol, Perceived::Seen, true, EnemyState::Attack},
        TransitionCase{"SearchSeenNearAttacks", EnemyState::Search, Perceived::Seen, true, EnemyState::Attack},
        TransitionCase{"AttackSeenNearAttacks", EnemyState::Attack, Perceived::Seen, true, EnemyState::Attack},
        TransitionCase{"PatrolSeenFarSearches", EnemyState::Patrol, Perceived::Seen, false, EnemyState::Search},
        TransitionCase{"AttackSeenFarSearches", EnemyState::Attack, Perceived::Seen, false, EnemyState::Search},
        TransitionCase{"PatrolHeardBlockedSearches", EnemyState::Patrol, Perceived::HeardBlocked, true,
                       EnemyState::Search},
        TransitionCase{"AttackHeardBlockedSearches", EnemyState::Attack, Perceived::HeardBlocked, true,
                       EnemyState::Search},
        TransitionCase{"PatrolUnnoticedPatrols", EnemyState::Patrol, Perceived::Nothing, true, EnemyState::Patrol},
        TransitionCase{"SearchUnnoticedKeepsSearching", EnemyState::Search, Perceived::Nothing, true,
                       EnemyState::Search},
        TransitionCase{"AttackUnnoticedSearches", EnemyState::Attack, Perceived::Nothing, true, EnemyState::Search}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyPerceptionTest, WhileThePlayerIsDeadEverySoldierPatrolsAndKeepsItsState) {
  LoadArena(ArenaOptions()
                .Soldier(Vec3{0, 0, 0})
                .Fields(R"(, "patrollingSettings": {"waypoints": [
                 {"destination": "#wp0"}, {"destination": "#wp1"}, {"destination": "#wp2"}]})")
                .Player(Vec3{0, 0, 8})
                .Extra(R"(, {"name": "Route", "children": [
                 {"name": "W0", "id": "wp0", "position": [0, 0, 10]}, {"name": "W1", "id": "wp1", "position": [8, 0, 10]},
                 {"name": "W2", "id": "wp2", "position": [8, 0, 0]}]})"));
  Settle();
  player->isAlive = false;
  player->noise = 100;
  // Forced to Attack with a loud player 8 m ahead, which would normally keep the soldier fighting;
  // only the player's death can explain the walking that follows.
  soldier->state = EnemyState::Attack;
  // Recorded after settling, so movement from those frames does not count towards the metre
  // required below.
  const Vec3 start = SoldierPos();
  Run(2.0);
  EXPECT_EQ(soldier->state, EnemyState::Attack);
  EXPECT_TRUE(Tagged("EnemyBullet").empty()) << "a dead player is not shot at";
  EXPECT_GT(engine::Distance(SoldierPos(), start), 1.0f) << "it walks its route";
}

TEST_F(EnemyPerceptionTest, WithoutAPlayerTheSoldierReportsItAndStaysIdle) {
  // `LoadArena` only asserts that the soldier exists, so helpers that go through `player`, such as
  // `PlayerPos`, must not be used in this test.
  LoadArena(ArenaOptions().NoPlayer());
  EXPECT_TRUE(log_->Contains("EnemyBehaviour: no Player found in the game.", engine::log::Level::Error));
  // The count after the first frame is the baseline; an error repeated on each later frame would
  // raise it.
  const std::size_t errors = ErrorLines();
  Run(1.0);
  EXPECT_EQ(ErrorLines(), errors) << "nothing more goes wrong";
  EXPECT_TRUE(soldier->isAlive);
}

}  // namespace
}  // namespace Korvath::enemy_test
