// Bullet in small scenes with the real physics: a bullet object (rigid body, capsule collider,
// Bullet) placed in the scene, walls tagged by surface, and impact and bullet-hole templates.
#include "game/player/bullet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/text.h"

namespace Korvath {
namespace {

using engine::Vec3;

/// Stands for whoever a bullet touches (the player, an enemy, a car): it reads the damage of
/// every bullet that starts a trigger contact with it, once per bullet (a bullet may touch two of
/// its colliders).
class BulletTarget : public engine::Component {
  KORVATH_COMPONENT(BulletTarget)
 public:
  void OnTriggerEnter(engine::Collider& other) override {
    auto* b = other.object().GetComponent<Bullet>();
    if (!b) return;
    for (const auto& seen : taken) {
      if (seen.get() == &other.object()) return;
    }
    taken.emplace_back(&other.object());
    damageTaken += b->damage;
  }
  float damageTaken = 0;
  std::vector<engine::Ref<engine::SceneObject>> taken;
};

KORVATH_REGISTER(BulletTarget) {}

using korvath_test::Replace;

// The bullet starts at $START facing along the Euler angles $ROT; $EXTRA adds root objects.
const char* const kScene = R"({
  "templates": {
    "GroundHit": {"name": "GroundHit", "components": [
      {"type": "ParticleSystem", "main": {"duration": 0.5, "loop": false}}]},
    "MetalHit": {"name": "MetalHit", "components": [
      {"type": "ParticleSystem", "main": {"duration": 0.5, "loop": false}}]},
    "ConcreteHit": {"name": "ConcreteHit", "components": [
      {"type": "ParticleSystem", "main": {"duration": 0.5, "loop": false}}]},
    "Hole": {"name": "Hole"},
    "NoParticles": {"name": "NoParticles"}
  },
  "objects": [
    {"name": "Bullet", "tag": "PlayerBullet", "position": $START, "rotation": $ROT, "components": [
      {"type": "Rigidbody", "mass": 0.01, "useGravity": false, "isKinematic": false},
      {"type": "CapsuleCollider", "radius": 0.02, "height": 0.1, "direction": 2, "isTrigger": false},
      {"type": "Bullet", "startSpeed": $SPEED, "damage": 20, "bulletHole": "@Hole", "bulletHoleLifetime": 1,
       "bulletGroundImpact": "@GroundHit", "bulletMetalImpact": "@MetalHit",
       "bulletConcreteImpact": "@ConcreteHit" $BULLET}]}
    $EXTRA
  ]
})";

struct BulletOptions {
  float speed = 200;
  std::string start = "[0, 1, 0]";
  std::string rotation = "[0, 0, 0]";
  std::string bullet;  // extra Bullet fields, each preceded by a comma
  std::string extra;   // more root objects, each preceded by a comma
};

/// A wall across the bullet's path (+z) whose near face is at z = `front`.
std::string Wall(float front, float thickness, const std::string& tag, bool trigger = false, bool body = false) {
  std::string s = R"(, {"name": "Wall", "tag": ")" + tag + R"(", "position": [0, 1, )" +
                  std::to_string(front + thickness / 2) + R"(], "components": [{"type": "BoxCollider", "size": [4, 4, )" +
                  std::to_string(thickness) + R"(], "isTrigger": )" + (trigger ? "true" : "false") + "}";
  if (body) s += R"(, {"type": "Rigidbody", "mass": 10, "useGravity": false})";
  return s + "]}";
}

class BulletTest : public korvath_test::GameSceneTest {
 protected:
  static constexpr float kFrame = 1.0f / 30.0f;

  void LoadBullet(const BulletOptions& o) {
    std::string s = Replace(kScene, "$START", o.start);
    s = Replace(s, "$ROT", o.rotation);
    s = Replace(s, "$SPEED", std::to_string(o.speed));
    s = Replace(s, "$BULLET", o.bullet);
    s = Replace(s, "$EXTRA", o.extra);
    Load(s);
    bullet = Get<Bullet>("Bullet");
    body = Get<engine::Rigidbody>("Bullet");
    ASSERT_NE(bullet, nullptr);
  }
  void Step(int n = 1) { Frames(n, kFrame); }
  Vec3 Position() const { return bullet->transform().position(); }
  int CountNamed(const std::string& name) {
    int n = 0;
    for (engine::SceneObject* o : rt().objects()) n += o->alive() && o->name() == name;
    return n;
  }

  /// The error lines logged so far, but the navigation module's note that these small scenes
  /// have nothing to walk on.
  std::string Errors() const {
    std::string all;
    for (const auto& e : log_->Entries()) {
      if (e.level == engine::log::Level::Error && e.text.rfind("NavigationSystem:", 0) != 0) all += e.text + "\n";
    }
    return all;
  }

  Bullet* bullet = nullptr;
  engine::Rigidbody* body = nullptr;
};

TEST_F(BulletTest, FirstFrameMakesTheBodyKinematicAndTheCapsuleATriggerAndCoversNoDistance) {
  LoadBullet({});
  Step();
  EXPECT_TRUE(body->isKinematic);
  EXPECT_TRUE(Get<engine::CapsuleCollider>("Bullet")->isTrigger);
  EXPECT_EQ(bullet->startingPosition, Vec3(0, 1, 0));
  EXPECT_NEAR(Distance(bullet->startingAngle, Vec3::Forward()), 0, 1e-6);
  EXPECT_FLOAT_EQ(bullet->shootTime, static_cast<float>(rt().gameTime()));
  EXPECT_EQ(Position(), Vec3(0, 1, 0));
}

TEST_F(BulletTest, FliesStraightAtConstantSpeedAlongItsStartingDirection) {
  BulletOptions o;
  o.speed = 30;
  o.rotation = "[-10, 90, 0]";  // to the right, a little upwards
  LoadBullet(o);
  Step();
  const Vec3 dir = bullet->startingAngle;
  ASSERT_NEAR(dir.Length(), 1, 1e-5);
  EXPECT_GT(dir.x, 0.9f);
  EXPECT_GT(dir.y, 0.1f);
  for (int frame = 1; frame <= 5; ++frame) {
    Step();
    const Vec3 expected = Vec3(0, 1, 0) + dir * (30.0f * kFrame * frame);
    EXPECT_NEAR(Distance(Position(), expected), 0, 1e-3) << "frame " << frame;
    EXPECT_NEAR(Distance(bullet->transform().forward(), dir), 0, 1e-4);
  }
  EXPECT_TRUE(body->isKinematic);
}

struct WallCase {
  const char* what;
  float speed;
  float front;      // z of the wall's near face
  float thickness;
  int framesToHit;  // frames after the first one
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.what; }

class BulletWallTest : public BulletTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(BulletWallTest, StopsOnTheWallInTheFrameThatReachesIt) {
  const WallCase& c = GetParam();
  BulletOptions o;
  o.speed = c.speed;
  o.extra = Wall(c.front, c.thickness, "Untagged");
  LoadBullet(o);
  Step();  // first frame: no distance
  Step(c.framesToHit - 1);
  EXPECT_TRUE(body->isKinematic) << "still flying";
  EXPECT_LT(Position().z, c.front);
  Step();
  EXPECT_NEAR(Position().z, c.front, 1e-3);
  EXPECT_NEAR(Position().x, 0, 1e-4);
  EXPECT_NEAR(Position().y, 1, 1e-4);
  Step(2);
  EXPECT_NEAR(Position().z, c.front, 1e-3) << "it rests on the hit point";
  EXPECT_TRUE(body->isKinematic);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, BulletWallTest,
    ::testing::Values(WallCase{"wall_3m_ahead_at_200", 200, 3, 1, 1},  // 6.7 m per frame
                      WallCase{"wall_10m_ahead_at_200", 200, 10, 1, 2},
                      WallCase{"concrete_0_6m_10m_ahead_at_300", 300, 10, 0.6f, 1},
                      WallCase{"thin_sheet_at_300", 300, 5, 0.01f, 1},
                      WallCase{"slow_bullet_many_frames", 12, 1.5f, 0.2f, 4}),
    [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.what); });

TEST_F(BulletTest, AWallShieldsATargetBehindItAndTheBulletIsGoneSoonAfterTheHit) {
  BulletOptions o;
  o.speed = 300;
  o.extra = Wall(10, 0.6f, "Concrete") + R"(, {"name": "Target", "tag": "Player", "position": [0, 0, 11.5],
      "components": [{"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
                     {"type": "BulletTarget"}]})";
  LoadBullet(o);
  const engine::Ref<engine::SceneObject> ref(&bullet->object());
  Step(2);
  EXPECT_NEAR(Position().z, 10, 1e-3);
  EXPECT_EQ(CountNamed("ConcreteHit"), 1);
  Step(2);  // 0.067 s after the hit
  ASSERT_TRUE(ref);
  EXPECT_NEAR(Position().z, 10, 1e-3);
  Step(30);
  EXPECT_FALSE(ref) << "destroyed 0.1 s after its hit";
  EXPECT_EQ(Get<BulletTarget>("Target")->damageTaken, 0) << "nothing beyond the wall is touched";
}

TEST_F(BulletTest, ATriggerVolumeDoesNotStopTheBullet) {
  BulletOptions o;
  o.extra = Wall(3, 1, "Ladder", /*trigger=*/true) + Wall(8, 1, "Metal");
  LoadBullet(o);
  Step(3);  // 6.7 m a frame: through the ladder volume, onto the metal wall
  EXPECT_NEAR(Position().z, 8, 1e-3);
  EXPECT_EQ(CountNamed("MetalHit"), 1);
}

struct SurfaceCase {
  const char* tag;
  int groundHits, holes, metalHits, concreteHits;
};
void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.tag; }

class BulletSurfaceTest : public BulletTest, public ::testing::WithParamInterface<SurfaceCase> {};

TEST_P(BulletSurfaceTest, HitPushesTheBodyItHitAndSpawnsTheEffectOfTheSurface) {
  const SurfaceCase& c = GetParam();
  BulletOptions o;
  o.extra = Wall(3, 1, c.tag, /*trigger=*/false, /*body=*/true);
  LoadBullet(o);
  Step(2);
  ASSERT_NEAR(Position().z, 3, 1e-3) << "the bullet hit the wall";
  Step(2);  // a physics step applies the push
  EXPECT_GT(Get<engine::Rigidbody>("Wall")->velocity().z, 0.1f);
  EXPECT_EQ(CountNamed("GroundHit"), c.groundHits);
  EXPECT_EQ(CountNamed("Hole"), c.holes);
  EXPECT_EQ(CountNamed("MetalHit"), c.metalHits);
  EXPECT_EQ(CountNamed("ConcreteHit"), c.concreteHits);
  EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Surfaces, BulletSurfaceTest,
                         ::testing::Values(SurfaceCase{"Ground", 1, 0, 0, 0}, SurfaceCase{"Metal", 0, 1, 1, 0},
                                           SurfaceCase{"Concrete", 0, 1, 0, 1}, SurfaceCase{"Player", 0, 0, 0, 0},
                                           SurfaceCase{"Enemy", 0, 0, 0, 0}, SurfaceCase{"EnemyBullet", 0, 0, 0, 0},
                                           SurfaceCase{"EnemySniper", 0, 0, 0, 0}, SurfaceCase{"Wood", 0, 0, 0, 0},
                                           SurfaceCase{"ground", 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<SurfaceCase>& i) { return std::string(i.param.tag); });

TEST_F(BulletTest, EffectsFaceAlongTheNormalAndLiveTheirLifetimes) {
  BulletOptions o;
  o.extra = Wall(3, 1, "Metal");
  LoadBullet(o);
  Step(2);  // hit at z = 3; the wall's normal faces the bullet (-z)
  engine::SceneObject* hole = Find("Hole");
  engine::SceneObject* impact = Find("MetalHit");
  ASSERT_NE(hole, nullptr);
  ASSERT_NE(impact, nullptr);
  for (engine::SceneObject* e : {hole, impact}) {
    EXPECT_NEAR(Distance(e->transform().position(), Vec3(0, 1, 3)), 0, 1e-3);
    EXPECT_NEAR(Distance(e->transform().up(), Vec3::Back()), 0, 1e-4);
  }
  Step(12);  // 0.4 s: the impact's particle effect (0.5 s) still plays
  EXPECT_EQ(CountNamed("MetalHit"), 1);
  Step(6);  // 0.6 s
  EXPECT_EQ(CountNamed("MetalHit"), 0);
  EXPECT_EQ(CountNamed("Hole"), 1);
  Step(12);  // 1.0 s: the hole's lifetime
  EXPECT_EQ(CountNamed("Hole"), 0);
  EXPECT_EQ(Errors(), "");
}

TEST_F(BulletTest, ImpactWithoutParticleEffectIsReportedAndRemoved) {
  BulletOptions o;
  o.bullet = R"(, "bulletGroundImpact": "@NoParticles")";
  o.extra = Wall(3, 1, "Ground");
  LoadBullet(o);
  Step(2);
  EXPECT_TRUE(log_->Contains("Bullet: Bullet: bulletGroundImpact:", engine::log::Level::Error));
  Step();
  EXPECT_EQ(CountNamed("NoParticles"), 0);
}

TEST_F(BulletTest, StoppedGameFreezesTheBulletWithoutHitOrNonFiniteValues) {
  BulletOptions o;
  o.extra = Wall(3, 1, "Concrete");
  LoadBullet(o);
  Step();
  rt().SetTimeScale(0);
  Step(10);
  EXPECT_EQ(Position(), Vec3(0, 1, 0));
  EXPECT_TRUE(body->isKinematic);
  EXPECT_TRUE(std::isfinite(bullet->transform().forward().z));
  rt().SetTimeScale(1);
  Step();
  EXPECT_NEAR(Position().z, 3, 1e-3);
}

TEST_F(BulletTest, BulletWithoutBodyStillFliesAndStopsOnTheFirstHit) {
  Load(R"({"objects": [
    {"name": "Bullet", "position": [0, 1, 0], "components": [
      {"type": "CapsuleCollider", "radius": 0.02, "height": 0.1, "direction": 2},
      {"type": "Bullet", "startSpeed": 60}]},
    {"name": "Wall", "position": [0, 1, 3.5], "components": [{"type": "BoxCollider", "size": [4, 4, 1]}]}]})");
  bullet = Get<Bullet>("Bullet");
  const engine::Ref<engine::SceneObject> ref(&bullet->object());
  Step(2);
  EXPECT_TRUE(log_->Contains("Bullet: Bullet: rb:", engine::log::Level::Error));
  EXPECT_NEAR(Position().z, 2, 1e-3);
  Step(2);
  EXPECT_NEAR(Position().z, 3, 1e-3);
  Step();
  ASSERT_TRUE(ref);
  EXPECT_NEAR(Position().z, 3, 1e-3);
  Step(3);
  EXPECT_FALSE(ref) << "gone 0.1 s after the hit";
}

struct ContactCase {
  const char* what;
  const char* target;  // the target object's collider and tag
};
void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.what; }

class BulletContactTest : public BulletTest, public ::testing::WithParamInterface<ContactCase> {};

// A fast bullet covers several metres a frame; it must still touch a body half a metre wide so
// that the body can read its damage.
TEST_P(BulletContactTest, FastBulletStopsOnANarrowTargetAndTouchesIt) {
  BulletOptions o;
  o.speed = 200;
  o.extra = std::string(", ") + GetParam().target;
  LoadBullet(o);
  Step(2);
  EXPECT_NEAR(Position().z, 4.7f, 0.02f);  // on the near side of the mover's 0.3 m radius at z = 5
  // The next physics step finds the overlap.
  Step();
  EXPECT_FLOAT_EQ(Get<BulletTarget>("Target")->damageTaken, 20);
  Step(5);
  EXPECT_FLOAT_EQ(Get<BulletTarget>("Target")->damageTaken, 20) << "one contact";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, BulletContactTest,
    ::testing::Values(
        ContactCase{"player_on_its_character_mover",
                    R"({"name": "Target", "tag": "Player", "position": [0, 0, 5], "components": [
                         {"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
                         {"type": "BulletTarget"}]})"},
        ContactCase{"enemy_on_its_mover_inside_its_trigger_capsule",
                    R"({"name": "Target", "tag": "Enemy", "position": [0, 0, 5], "components": [
                         {"type": "CharacterController", "height": 1.8, "radius": 0.3, "center": [0, 0.9, 0]},
                         {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0], "isTrigger": true},
                         {"type": "BulletTarget"}]})"}),
    [](const ::testing::TestParamInfo<ContactCase>& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace Korvath
