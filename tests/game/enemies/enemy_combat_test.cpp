// The soldier in a fight: damage graded by the height where the bullet hit, death with its
// cash, radar, animation or ragdoll, dropped items and the body's removal, the car kill, and the
// aim freeze before each shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/fx/particle_system.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "game/enemies/radarable_object.h"
#include "game/player/bullet.h"
#include "tests/game/enemies/enemy_test_support.h"

namespace Korvath::enemy_test {
namespace {

using engine::Vec3;

class EnemyCombatTest : public EnemyArena {
 protected:
  /// A soldier that neither notices nor moves: the player stands far behind it, silent.
  void LoadQuietSoldier(ArenaOptions o = ArenaOptions()) {
    LoadArena(o.Player({0, 0, -60}));
    Settle();
    player->noise = 0;
  }
  /// A player bullet of `damage` appears inside the soldier's body, `height` metres above its feet;
  /// its trigger contact comes with the next physics step. The player's aim ray hits nothing (it
  /// points at the sky), so the aim point is the origin: the grade must come from the bullet.
  engine::SceneObject* Hit(float height, float damage = 10) {
    const Vec3 feet = SoldierPos();
    input->AimAt(Vec3::Zero());
    engine::SceneObject* b = rt().Instantiate(engine::FindLibraryTemplate("PlayerBullet_Ak"), feet + Vec3{0, height, 0},
                                              engine::Quat::Identity());
    b->GetComponent<Bullet>()->startSpeed = 0;
    b->GetComponent<Bullet>()->damage = damage;
    engine::Physics::SyncTransforms();
    return b;
  }
  /// Hits of `damage` at `height` until the soldier dies; how many it took.
  int HitsToKill(float height, float damage) {
    int n = 0;
    while (soldier->isAlive && n < 100) {
      Hit(height, damage);
      Step(2);
      ++n;
    }
    return n;
  }
  bool OnRadar(const engine::SceneObject* o) const {
    return std::any_of(Radar::radObjects.begin(), Radar::radObjects.end(),
                       [o](const RadarObject& r) { return r.owner().get() == o; });
  }
};

// ---- damage ---------------------------------------------------------------------------------------

struct GradeCase {
  const char* name;
  float bodyParts;  // hit point above the feet, in eighths of the body height
  float hpLoss;     // times the bullet's damage
};

class EnemyDamageGradeTest : public EnemyCombatTest, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(EnemyDamageGradeTest, HitTakesTheHitHeightInBodyPartsTimesTheBulletsDamage) {
  const GradeCase& c = GetParam();
  LoadQuietSoldier();
  const float part = soldier->oneBodyPart;
  ASSERT_NEAR(part, 1.8f * 0.125f, 1e-6f) << "an eighth of the mover's height";
  engine::SceneObject* bullet = Hit(c.bodyParts * part, 10);
  const engine::Ref<engine::SceneObject> ref(bullet);
  Step();
  EXPECT_NEAR(soldier->HP, 100 - c.hpLoss * 10, 1e-3f) << c.name;
  EXPECT_NEAR(soldier->damage, c.bodyParts * 10, 1e-3f) << "signed: " << c.name;
  EXPECT_FALSE(ref) << "the bullet is destroyed in every case: " << c.name;
  EXPECT_TRUE(soldier->bloodEffect->isPlaying()) << "blood on every hit: " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Heights, EnemyDamageGradeTest,
                         ::testing::Values(GradeCase{"Head", 7.5f, 7.5f}, GradeCase{"Chest", 5.5f, 5.5f},
                                           GradeCase{"Knee", 2, 2}, GradeCase{"Ankle", 0.5f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyCombatTest, AHeadShotKillsInFewerBulletsThanALegShot) {
  LoadQuietSoldier();
  const int head = HitsToKill(1.7f, 15);
  LoadQuietSoldier();  // a fresh scene with a fresh soldier
  const int leg = HitsToKill(0.45f, 15);
  EXPECT_EQ(head, 1) << "1.7 m is about 7.6 eighths of a 1.8 m body: 113 of 100";
  EXPECT_EQ(leg, 4) << "0.45 m is 2 eighths: 30 a hit";
}

TEST_F(EnemyCombatTest, ABulletThatTouchesCapsuleAndMoverCountsOnce) {
  LoadQuietSoldier();
  // The bullet overlaps both the soldier's trigger capsule and its character mover.
  Hit(4 * soldier->oneBodyPart, 10);
  Step(3);
  EXPECT_NEAR(soldier->HP, 60, 1e-3f);
}

TEST_F(EnemyCombatTest, ABulletWithoutBulletComponentIsReportedAndDestroyed) {
  LoadQuietSoldier();
  engine::SceneObject* fake = rt().CreateObject("FakeBullet");
  fake->SetTag("PlayerBullet");
  fake->transform().SetPosition(SoldierPos() + Vec3{0, 1, 0});
  fake->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
  fake->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
  const engine::Ref<engine::SceneObject> ref(fake);
  Step(2);
  EXPECT_TRUE(log_->Contains("FakeBullet is tagged PlayerBullet but has no Bullet", engine::log::Level::Error));
  EXPECT_EQ(soldier->HP, 100);
  EXPECT_FALSE(ref);
}

// ---- death ----------------------------------------------------------------------------------------

TEST_F(EnemyCombatTest, HealthOfExactlyZeroKillsAndPaysOnceWhateverHitsAfter) {
  LoadQuietSoldier();
  // One hit takes exactly what is left: the same arithmetic the soldier does.
  const float aim = 3 * soldier->oneBodyPart;
  soldier->HP = std::fabs(((SoldierPos().y + aim) - SoldierPos().y) / soldier->oneBodyPart * 10);
  ASSERT_TRUE(OnRadar(&soldier->object()));
  Hit(aim, 10);
  Step();
  EXPECT_EQ(soldier->HP, 0);
  EXPECT_FALSE(soldier->isAlive);
  EXPECT_EQ(player->EarnedCash(), 5);
  EXPECT_FALSE(OnRadar(&soldier->object())) << "the dot leaves the radar";
  EXPECT_EQ(log_->Count("敌人死亡"), 1u);
  // More bullets find no trigger; a grenade's EnemyDie only logs again.
  Hit(aim, 10);
  Step(3);
  soldier->EnemyDie();
  soldier->EnemyDie();
  EXPECT_EQ(player->EarnedCash(), 5);
  EXPECT_EQ(log_->Count("敌人死亡"), 3u);
}

TEST_F(EnemyCombatTest, DeathStopsTheBodyDropsTheHelmetAndRemovesBothAfterEnemyDieTime) {
  LoadQuietSoldier();
  const engine::Ref<engine::SceneObject> body(&soldier->object());
  const engine::Ref<engine::Transform> helmet = soldier->deathSettings.items.at(0);
  const engine::Ref<engine::SceneObject> blood(&soldier->bloodEffect->object());
  const float helmetY = helmet->position().y;
  soldier->EnemyDie();
  EXPECT_FALSE(soldier->characterController->enabled());
  EXPECT_FALSE(soldier->capsuleCollider->enabled());
  EXPECT_FALSE(soldier->navmeshAgent->enabled());
  EXPECT_EQ(helmet->parent(), nullptr) << "dropped items become root objects";
  EXPECT_FALSE(helmet->object().GetComponent<engine::Rigidbody>()->isKinematic);
  Run(1.0);
  EXPECT_EQ(soldier->animator->GetCurrentStateInfo().name, "Death");
  EXPECT_LT(helmet->position().y, helmetY - 0.5f) << "the helmet falls";
  EXPECT_FALSE(blood) << "the blood effect goes after its duration";
  Run(18.5);
  EXPECT_TRUE(body) << "still there just before enemyDieTime";
  EXPECT_TRUE(helmet);
  Run(1.0);
  EXPECT_FALSE(body) << "gone 20 s after death";
  EXPECT_FALSE(helmet);
}

TEST_F(EnemyCombatTest, ARagdollFallsInsteadOfPlayingTheDeathAnimation) {
  LoadQuietSoldier(ArenaOptions().Template("SoldierRagdoll"));
  std::vector<engine::Rigidbody*> parts = soldier->object().GetComponentsInChildren<engine::Rigidbody>(true);
  ASSERT_GE(parts.size(), 5u);
  for (auto* rb : parts) EXPECT_TRUE(rb->isKinematic) << "kinematic while alive: " << rb->object().Path();
  engine::Transform* head = soldier->transform().Find("Head");
  ASSERT_NE(head, nullptr);
  const float headY = head->position().y;
  soldier->EnemyDie();
  EXPECT_FALSE(soldier->animator->enabled());
  for (auto* rb : soldier->object().GetComponentsInChildren<engine::Rigidbody>(true)) EXPECT_FALSE(rb->isKinematic);
  Run(1.5);
  EXPECT_LT(head->position().y, headY - 0.8f) << "the head drops to the ground";
  EXPECT_FALSE(soldier->animator->GetBool("Die")) << "no death trigger";
  ASSERT_NE(soldier->weaponSettings.weapon.get(), nullptr);
  EXPECT_LT(soldier->weaponSettings.weapon->transform().position().y, 0.8f) << "the gun falls with the body";
}

TEST_F(EnemyCombatTest, ACarKillsOnlyWhileThePlayerDrivesIt) {
  const std::string car = R"(, {"name": "Car", "tag": "Car", "layer": "Vehicle", "position": [0, 1, 8],
      "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [2, 1.5, 4]}]})";
  LoadQuietSoldier(ArenaOptions().Extra(car));
  engine::SceneObject* c = Find("Car");
  c->transform().SetPosition(SoldierPos() + Vec3{0, 1, 1});
  Step(3);
  EXPECT_TRUE(soldier->isAlive) << "on foot: the car does nothing";
  c->transform().SetPosition(SoldierPos() + Vec3{0, 1, 8});
  Step(3);
  player->isDrivingCar = true;
  player->transform().SetPosition(SoldierPos() + Vec3{0, 0, 70});
  c->transform().SetPosition(SoldierPos() + Vec3{0, 1, 1});
  Step(3);
  EXPECT_FALSE(soldier->isAlive);
  EXPECT_EQ(player->EarnedCash(), 5);
}

// ---- shooting -------------------------------------------------------------------------------------

/// Each new enemy bullet of a run, with the point it was fired at (the muzzle faces it).
class EnemyAimTest : public EnemyArena {
 protected:
  /// The player stands silent behind the soldier until the gun is set up, then steps in front.
  void LoadShooter(float timeBeforeShot, float shootFrequency) {
    LoadArena(ArenaOptions()
                  .Player({0, 0, -60})
                  .Fields(R"(, "weaponSettings": {"weapon": "#Soldier_gun", "timeBeforeShot": )" +
                          std::to_string(timeBeforeShot) + "}"));
    player->noise = 0;
    Gun()->shootFrequency = shootFrequency;
    Gun()->bulletLifeTime = 5;
    Settle();
    ASSERT_TRUE(Tagged("EnemyBullet").empty());
    PlacePlayer({0, 0, 15});
  }
  /// Steps until a new enemy bullet appears (at most `seconds`); returns its flight direction.
  bool NextShot(double seconds, Vec3& direction, double& at) {
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; ++i) {
      Step();
      for (engine::SceneObject* b : Tagged("EnemyBullet")) {
        // Handles: a bullet gone after its hit never matches a new one in its memory.
        if (std::any_of(seen_.begin(), seen_.end(), [b](const auto& r) { return r.get() == b; })) continue;
        seen_.emplace_back(b);
        direction = b->transform().forward();
        at = rt().gameTime();
        return true;
      }
    }
    return false;
  }
  /// Angle between a shot and the line from where it started to `target` + 1 m.
  float OffBy(Vec3 direction, Vec3 target) const {
    const Vec3 muzzle = Gun()->bulletPosition->position();
    return engine::Angle(direction, target + Vec3{0, 1, 0} - muzzle);
  }
  std::vector<engine::Ref<engine::SceneObject>> seen_;
};

TEST_F(EnemyAimTest, TheAimFreezesTimeBeforeShotBeforeEachShot) {
  LoadShooter(0.4f, 1.0f);
  Vec3 dir;
  double first = 0, second = 0;
  ASSERT_TRUE(NextShot(1.0, dir, first));
  EXPECT_LT(OffBy(dir, PlayerPos()), 1.5f) << "the first shot aims at the player's current position";
  EXPECT_EQ(soldier->state, EnemyState::Attack);

  // Step to just after the freeze (0.6 s after the shot), then sidestep: the next shot keeps
  // going to where the player stood.
  const Vec3 frozenAt = PlayerPos();
  while (rt().gameTime() < first + 0.65) Step();
  EXPECT_FALSE(soldier->canLookAtPlayer);
  PlacePlayer(frozenAt + Vec3{3, 0, 0});
  ASSERT_TRUE(NextShot(1.0, dir, second));
  EXPECT_NEAR(second - first, 1.0, 0.05) << "one shot per shootFrequency";
  EXPECT_LT(OffBy(dir, frozenAt), 1.5f) << "fired at the frozen point";
  EXPECT_GT(OffBy(dir, PlayerPos()), 5.0f) << "the moved player is missed";

  // Moving before the freeze: the shot follows.
  while (rt().gameTime() < second + 0.3) Step();
  EXPECT_TRUE(soldier->canLookAtPlayer);
  PlacePlayer(frozenAt + Vec3{-3, 0, 0});
  double third = 0;
  ASSERT_TRUE(NextShot(1.0, dir, third));
  EXPECT_LT(OffBy(dir, PlayerPos()), 1.5f);
}

TEST_F(EnemyAimTest, NoFreezeFiresAtTheCurrentPosition) {
  LoadShooter(0, 0.5f);
  Vec3 dir;
  double first = 0, second = 0;
  ASSERT_TRUE(NextShot(1.0, dir, first));
  while (rt().gameTime() < first + 0.48) Step();
  PlacePlayer(PlayerPos() + Vec3{3, 0, 0});
  ASSERT_TRUE(NextShot(1.0, dir, second));
  EXPECT_LT(OffBy(dir, PlayerPos()), 1.5f);
}

// ---- movement ---------------------------------------------------------------------------------------

TEST_F(EnemyCombatTest, StrafingStartsLeftAndMovesTheBodySidewaysThroughTheAnimation) {
  LoadArena(ArenaOptions().Player({0, 0, -60}).Fields(R"(, "aiBehaviour": {"attackMotion": "Strafe"})"));
  player->noise = 0;
  Settle();
  const Vec3 start = SoldierPos();
  PlacePlayer({0, 0, 15});
  Step();
  ASSERT_EQ(soldier->state, EnemyState::Attack);
  EXPECT_EQ(soldier->strafe, -1) << "the first strafe frame flips the direction to -1";
  EXPECT_EQ(soldier->forward, 0);
  EXPECT_EQ(soldier->animator->GetFloat("Strafe"), -1);
  Run(0.4);
  const Vec3 moved = SoldierPos() - start;
  EXPECT_LT(moved.x, -0.2f) << "facing +z, strafe -1 walks towards -x";
  EXPECT_LT(std::fabs(moved.z), 0.1f);
  EXPECT_GE(soldier->shootingStrafeTime, 0.5f);
  EXPECT_LE(soldier->shootingStrafeTime, 1.2f);
}

TEST_F(EnemyCombatTest, GravityBringsASoldierDownAndHoldsItOnTheGround) {
  LoadArena(ArenaOptions().Soldier({0, 4, 0}).Player({0, 0, -60}));
  player->noise = 0;
  Run(0.3);
  EXPECT_LT(soldier->vSpeed, -2.0f) << "falling speeds up";
  EXPECT_GT(SoldierPos().y, 2.0f);
  Run(1.5);
  EXPECT_NEAR(SoldierPos().y, 0, 0.15f);
  EXPECT_EQ(soldier->vSpeed, -1) << "grounded: held down at 1 m/s";
}

}  // namespace
}  // namespace Korvath::enemy_test
