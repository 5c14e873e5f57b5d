// End to end in the play scene of data/: the player's bullets set off the props yard's barrels and
// tank and break its crates; the explosion, its fire and every effect object remove themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "game/menu/save_load.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace {

using engine::Vec3;

// Fires bullets at named props of the loaded play scene and checks what the hits leave behind.
// Each test starts from a scene already run for 0.2 s, places bullets with FireAt, advances
// simulated time with Run, then looks objects up by name or tallies the live ones with Count. A
// shot has no result until Run steps the runtime. The log is captured from before SetUp, so the
// closing error check covers loading the scene too.
class PlayProps : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());  // the scene's bridge asks for it
    rt().LoadSceneFromText(korvath_test::PlaySceneWithoutSoldiers().dump(), "Play (no soldiers)");
    Run(0.2);
  }
  static engine::Runtime& rt() { return engine::Runtime::Get(); }
  static void Run(double seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so a product that lands just under an integer
    // doesn't lose one: 0.2 s gives 12 steps, 0.3 s gives 18.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt().Step(1.0f / 60);
  }
  static std::size_t Count(const std::string& name) {
    std::size_t n = 0;
    // The bool adds 0 or 1; dead objects still in the list and ones hidden by an inactive parent
    // don't count.
    for (engine::SceneObject* o : rt().objects()) n += o->alive() && o->activeInHierarchy() && o->name() == name;
    return n;
  }
  /// Fires one of the player's Ak bullets from 5 m south of `target`'s centre, northwards at it.
  static void FireAt(const std::string& target, float height) {
    engine::SceneObject* o = rt().FindByName(target);
    // A missing target ends only FireAt; the calling test runs on with the failure recorded.
    ASSERT_NE(o, nullptr) << target;
    const Vec3 at = o->transform().position() + Vec3{0, height, 0};
    rt().Instantiate(engine::FindLibraryTemplate("PlayerBullet_Ak"), at - Vec3{0, 0, 5}, engine::Quat{});
  }
  std::string Errors() const {
    std::string out;
    for (const auto& e : log_->Entries()) {
      if (e.level == engine::log::Level::Error) out += e.text + "\n";
    }
    return out;
  }
  engine::log::ScopedCapture log_;
};

TEST_F(PlayProps, ABarrelShotExplodesLeavesAFireAndEveryEffectGoes) {
  ASSERT_NE(rt().FindByName("Barrel1"), nullptr);
  // Copied by value, because the barrel is gone by the time the fire's position is compared with
  // this spot.
  const Vec3 barrel = rt().FindByName("Barrel1")->transform().position();
  FireAt("Barrel1", 0.6f);
  Run(0.2);
  EXPECT_EQ(rt().FindByName("Barrel1"), nullptr) << "the barrel is gone";
  ASSERT_EQ(Count("Explosion"), 1u);
  ASSERT_EQ(Count("Fire"), 1u);
  EXPECT_LT(engine::Distance(rt().FindByName("Fire")->transform().position(), barrel), 0.01f);
  EXPECT_EQ(Count("Barrel2"), 1u) << "an explosion sets off nothing by itself";
  Run(1);
  EXPECT_EQ(Count("Explosion"), 0u) << "the explosion goes after 1 s";
  EXPECT_EQ(Count("Fire"), 1u);
  // This reaches 10.2 s after the shot, past the fire's 8 + 1.5 = 9.5 s.
  Run(9);
  EXPECT_EQ(Count("Fire"), 0u) << "the fire stops after 8 s and goes 1.5 s later";
  EXPECT_EQ(Count("BulletHole") + Count("BulletMetalImpact") + Count("PlayerBullet"), 0u);
  EXPECT_EQ(log_->ErrorCount(), 0u) << Errors();
}

TEST_F(PlayProps, TheTankSurvivesItsExplosionsAndACrateFallsApart) {
  FireAt("FuelTank", 0.8f);
  FireAt("Crate1", 0.5f);
  Run(0.3);
  EXPECT_EQ(Count("FuelTank"), 1u) << "a Field prop stays";
  // Two shots but one explosion: the tank's, as the crate makes none.
  EXPECT_EQ(Count("Explosion"), 1u);
  engine::SceneObject* crate = rt().FindByName("Crate1");
  ASSERT_NE(crate, nullptr);
  EXPECT_FALSE(crate->GetComponent<engine::Rigidbody>()->isKinematic);
  EXPECT_FALSE(crate->GetComponent<engine::BoxCollider>()->isTrigger);
  EXPECT_TRUE(rt().FindByName("Crate2")->GetComponent<engine::Rigidbody>()->isKinematic) << "its neighbour stands";
  // The lamp post goes dark when shot.
  FireAt("LampPost", 1.5f);
  Run(0.3);
  EXPECT_EQ(rt().FindByName("LampPost")->transform().Find("Lamp")->object().activeSelf(), false);
  Run(11);
  EXPECT_EQ(Count("Explosion") + Count("Fire"), 0u);
  EXPECT_EQ(log_->ErrorCount(), 0u) << Errors();
}

}  // namespace
