// The practice target: it fires at a player in range, and its bullets do not outlive their lifetime.
#include "game/enemies/practice_target.h"

#include <gtest/gtest.h>

#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

class PracticeTargetTest : public korvath_test::GameSceneTest {};

TEST_F(PracticeTargetTest, ShootsAPlayerInRangeAndItsMissesAreDestroyedAfterTheirLifetime) {
  // The player stands 10 m away with no collider: every bullet misses and flies on.
  Load(R"({
    "templates": {"Shot": {"name": "Shot", "tag": "EnemyBullet", "components": [
      {"type": "Rigidbody", "mass": 0.01, "isKinematic": true},
      {"type": "CapsuleCollider", "radius": 0.03, "height": 0.2, "direction": 2, "isTrigger": true},
      {"type": "Bullet", "startSpeed": 120, "damage": 10}]}},
    "objects": [
      {"name": "Player", "tag": "Player", "position": [0, 0, 10]},
      {"name": "Turret", "components": [{"type": "PracticeTarget", "bulletPrefab": "@Shot", "shootInterval": 0.2,
                                         "range": 14, "bulletLifeTime": 1}]}]})");
  Run(20);
  const std::size_t alive = rt().FindAllWithTag("EnemyBullet").size();
  EXPECT_GE(alive, 4u) << "it shoots: five a second, each alive for 1 s";
  EXPECT_LE(alive, 6u) << "20 s of shots, not 100";
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

}  // namespace
}  // namespace Korvath
