// Grenade: the countdown label and the fuse's end frame, the blast's reach at its edge, what the
// blast does to each kind of object by its tag, the grenade taken in hand and held too long, and
// bad fields.
#include "game/player/grenade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/rigidbody.h"
#include "engine/ui/graphics.h"
#include "tests/game/vehicles/vehicle_test_support.h"

namespace Korvath::vehicle_test {
namespace {

using engine::Vec3;

class GrenadeTest : public VehicleTest {
 protected:
  /// A grenade from the library template lying free at `at`, with more Grenade fields `fields`
  /// (each preceded by a comma).
  std::string GrenadeAt(Vec3 at, const std::string& fields = "") {
    return R"(, {"template": "@HandGrenade", "name": "Grenade", "position": [)" + std::to_string(at.x) + ", " +
           std::to_string(at.y) + ", " + std::to_string(at.z) +
           R"(], "components": [{"type": "Rigidbody", "isKinematic": false}, {"type": "Grenade")" + fields + "}]}";
  }
  /// A box of `tag` whose near face is `gap` metres from the grenade at (0, 0.5, 20) along +x.
  static std::string BoxAt(const std::string& name, const std::string& tag, float gap, const std::string& more = "") {
    return R"(, {"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(gap + 0.5f) +
           R"(, 0.5, 20], "components": [{"type": "BoxCollider"})" + more + "]}";
  }
  std::string Label() { return Get<engine::Text>("FuseLabel")->text; }
};

TEST_F(GrenadeTest, TheLabelCountsWholeSecondsDownAndTheFuseEndsBelowZero) {
  // Frames of a quarter second: exact in binary, so the fuse reaches exactly 0 after 20 frames.
  Load(YardScene(GrenadeAt({0, 0.1f, 20})));
  rt().Step(0.25f);
  Grenade* g = Get<Grenade>("Grenade");
  ASSERT_NE(g, nullptr);
  const struct {
    int frames;  // after this many quarter-second frames
    const char* label;
  } cases[] = {{1, "爆炸 4"}, {4, "爆炸 4"}, {5, "爆炸 3"}, {16, "爆炸 1"}, {17, "爆炸 0"}, {20, "爆炸 0"}};
  int done = 1;
  for (const auto& c : cases) {
    for (; done < c.frames; ++done) rt().Step(0.25f);
    ASSERT_NE(Find("Grenade"), nullptr) << c.frames;
    EXPECT_EQ(Label(), c.label) << c.frames;
  }
  EXPECT_FLOAT_EQ(g->delay, 0);  // at 0, not below: not yet
  const int before = Grenade::ExplodedCount();
  rt().Step(0.25f);
  EXPECT_EQ(Grenade::ExplodedCount() - before, 1);
  EXPECT_EQ(Find("Grenade"), nullptr) << "gone at the end of its last frame";
  EXPECT_NE(Find("BlastEffect"), nullptr);
  EXPECT_NE(Find("BlastSound"), nullptr);
}

TEST_F(GrenadeTest, TheBlastReachesWhatTouchesItsRadius) {
  const struct {
    float gap;  // metres from the grenade's centre to the car's side
    bool reached;
  } cases[] = {{4.9f, true}, {5.0f, true}, {5.1f, false}};
  for (const auto& c : cases) {
    SetUp();
    // A car whose left side is `gap` from the grenade.
    LoadYard(GrenadeAt({0, 0.5f, 20}) + CarAt("Car", "Car_Sedan", {c.gap + 0.9f, 0.1f, 20}));
    Seconds(0.2);
    Get<Grenade>("Grenade")->Explode();
    EXPECT_EQ(Car("Car")->WasExplode(), c.reached) << c.gap;
    TearDown();
  }
}

TEST_F(GrenadeTest, TheBlastActsByTag) {
  LoadYard(GrenadeAt({0, 0.5f, 20}, R"(, "delay": 30)") +
           BoxAt("Crate", "Untagged", 2, R"(, {"type": "Rigidbody", "mass": 2, "useGravity": false})") +
           BoxAt("CarShell", "Car", -3.5f, R"(, {"type": "Rigidbody", "mass": 2, "useGravity": false})") +
           BoxAt("SpentShot", "PlayerBullet", 1) + BoxAt("EnemyShot", "EnemyBullet", -2) +
           CarAt("Sedan", "Car_Sedan", {0, 0.1f, 23.5f}));
  Seconds(0.2);
  Get<Grenade>("Grenade")->Explode();
  Step(2);
  // A body in reach is pushed away from the blast; a "Car" without a Vehicle is only pushed.
  EXPECT_GT(Body("Crate")->velocity().x, 0.1f);
  EXPECT_LT(Body("CarShell")->velocity().x, -0.1f);
  // A car in reach blows up whatever its health.
  EXPECT_TRUE(Car("Sedan")->WasExplode());
  // A spent player bullet lying in reach is not the player, and an enemy bullet is no enemy.
  EXPECT_FALSE(manager->IsGameEnded());
  EXPECT_TRUE(player->IsAlive());
  EXPECT_EQ(player->EarnedCash(), 0);
}

TEST_F(GrenadeTest, AGrenadeHeldTooLongGoesOffInTheHandAndEndsTheGame) {
  LoadYard("");
  input->TakeGrenade();
  Step();
  ASSERT_TRUE(player->isThrowingGrenade);
  ASSERT_NE(Find("HandGrenade"), nullptr);
  EXPECT_TRUE(Get<engine::Rigidbody>("HandGrenade")->isKinematic) << "held";
  Step();  // its first frame
  EXPECT_EQ(Label(), "爆炸 4");
  Seconds(4.9);
  EXPECT_FALSE(manager->IsGameEnded());
  Seconds(0.2);
  EXPECT_EQ(Find("HandGrenade"), nullptr);
  EXPECT_TRUE(manager->IsGameEnded());
  EXPECT_FALSE(player->IsAlive());
}

TEST_F(GrenadeTest, AThrowWithANonFiniteForceIsOneLogLineAndTheFuseStillRuns) {
  LoadYard("");
  input->TakeGrenade();
  Step(2);
  ASSERT_NE(Find("HandGrenade"), nullptr);
  // A camera turned by a broken rotation points nowhere: the throw's force is not a number.
  engine::Transform& camera = Find("MainCamera")->transform();
  const engine::Quat kept = camera.localRotation();
  camera.SetLocalRotation({NAN, 0, 0, 1});
  player->GrenadeStartFlying();
  camera.SetLocalRotation(kept);
  EXPECT_TRUE(Logged("AddForce")) << LogText();
  EXPECT_FALSE(Get<engine::Rigidbody>("HandGrenade")->isKinematic) << "released all the same";
  const int before = Grenade::ExplodedCount();
  Seconds(5);
  EXPECT_EQ(Grenade::ExplodedCount() - before, 1);
}

TEST_F(GrenadeTest, FieldsThatAreNotUsableNumbersAreLoggedAndReplaced) {
  LoadYard(GrenadeAt({0, 0.1f, 20}, R"(, "delay": -1, "explosionRadius": -2)"));
  Grenade* g = Get<Grenade>("Grenade");
  EXPECT_TRUE(Logged("Grenade: Grenade: delay: -1.000000 must be a number >= 0; using 5.000000.")) << LogText();
  EXPECT_TRUE(Logged("Grenade: Grenade: explosionRadius:")) << LogText();
  EXPECT_FLOAT_EQ(g->explosionRadius, 5);
  Seconds(5.1);
  EXPECT_EQ(Find("Grenade"), nullptr) << "the fuse still runs out";
  // Explode twice in one frame (the fuse and a caller by name): one explosion.
  SetUp();
  LoadYard(GrenadeAt({0, 0.1f, 20}));
  const int before = Grenade::ExplodedCount();
  Grenade* twice = Get<Grenade>("Grenade");
  twice->Explode();
  twice->CallOperation("Explode");
  Step();
  EXPECT_EQ(Grenade::ExplodedCount() - before, 1);
}

}  // namespace
}  // namespace Korvath::vehicle_test
