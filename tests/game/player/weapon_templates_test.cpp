// The weapon templates of data/templates/weapons.json: the five guns, their bullets, the enemy
// bullet and the surface effects load without errors and carry what the components need.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics.h"
#include "game/player/bullet.h"
#include "game/player/player_weapon.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/test_input.h"

namespace Korvath {
namespace {

/// An input controller that reads no device, so that the guns find a partner.
class TemplatesTestInput : public korvath_test::TestInput {
  KORVATH_COMPONENT(TemplatesTestInput)
 public:
  void Initialize() override {}
};

// The scenes below name this type as a string in their JSON, so the registered name and those
// strings have to stay the same.
KORVATH_REGISTER(TemplatesTestInput) { t.Base<korvath_test::TestInput>(); }

class WeaponTemplatesTest : public korvath_test::GameSceneTest {
 protected:
  /// The error lines logged so far, but the navigation module's note that these small scenes
  /// have nothing to walk on.
  std::string Errors() const {
    // The texts are joined rather than counted, so that a failed comparison with "" prints the
    // messages themselves.
    std::string all;
    for (const auto& e : log_->Entries()) {
      // rfind with start position 0 can only match at the very beginning, which makes this a
      // prefix test: an error that mentions "NavigationSystem:" further along is still collected.
      if (e.level == engine::log::Level::Error && e.text.rfind("NavigationSystem:", 0) != 0) all += e.text + "\n";
    }
    return all;
  }
  // Looks a template up by its library name and instantiates it one unit up. An unknown name is
  // recorded with EXPECT, because the ASSERT macros cannot be used in a function that returns a
  // value; the null result then lets the caller's own ASSERT_NE end the test.
  engine::SceneObject* Spawn(const std::string& name) {
    engine::Template t = engine::FindLibraryTemplate(name);
    EXPECT_TRUE(t.valid()) << name;
    if (!t) return nullptr;
    return rt().Instantiate(t, {0, 1, 0}, engine::Quat::Identity());
  }
};

// Shared by the player and enemy bullets. A failed ASSERT in here leaves only this helper, so the
// calling test carries on with its next statement.
void ExpectBullet(engine::SceneObject& o, const std::string& tag) {
  EXPECT_EQ(o.tag(), tag);
  auto* bullet = o.GetComponent<Bullet>();
  ASSERT_NE(bullet, nullptr) << o.name();
  EXPECT_NE(o.GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_NE(o.GetComponent<engine::CapsuleCollider>(), nullptr);
  EXPECT_GT(bullet->startSpeed, 0);
  EXPECT_GT(bullet->damage, 0);
  for (const engine::Template* t : {&bullet->bulletHole, &bullet->bulletGroundImpact, &bullet->bulletMetalImpact,
                                    &bullet->bulletConcreteImpact}) {
    EXPECT_TRUE(t->valid()) << o.name();
  }
}

TEST_F(WeaponTemplatesTest, FiveGunsWithTheirOwnCadenceMagazineAndRecoilTwoOrMoreScoped) {
  // The controller is loaded before the guns are spawned, so it is already in the scene when they
  // look for it.
  Load(R"({"objects": [{"name": "Input", "tag": "InputController", "components": [{"type": "TemplatesTestInput"}]}]})");
  std::set<float> cadences, recoils;
  std::set<int> magazines;
  int scoped = 0;
  for (const std::string tag : {"MiniGun", "Ak", "Val", "Aug", "MachineGun"}) {
    engine::SceneObject* gun = Spawn("PlayerGun_" + tag);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->tag(), tag);
    auto* w = gun->GetComponent<PlayerWeapon>();
    ASSERT_NE(w, nullptr) << tag;
    EXPECT_TRUE(w->bulletPrefab.valid()) << tag;
    ASSERT_TRUE(w->bulletPosition) << tag;
    EXPECT_TRUE(w->bulletPosition->IsChildOf(gun->transform())) << "the muzzle is the gun's own: " << tag;
    EXPECT_TRUE(w->fireSound && w->fireSound->clip) << tag;
    EXPECT_TRUE(w->idleSound && w->idleSound->clip) << tag;
    EXPECT_TRUE(w->fireParticleSystem) << tag;
    EXPECT_TRUE(w->ikSettings.leftHandIk) << tag;
    EXPECT_LE(w->recoilY.x, w->recoilY.y) << tag;
    EXPECT_LE(w->recoilX.x, w->recoilX.y) << tag;
    // With x <= y checked above, a negative y puts the whole range below zero: -2 to -1 passes, -1
    // to 0 fails.
    EXPECT_LT(w->recoilY.y, 0) << "the kick looks up: " << tag;
    // Read before any step has run, so this compares the values a gun starts with: a full
    // magazine.
    EXPECT_EQ(w->bulletsInMag, w->availableBulletsCount) << tag;
    if (w->scopeSettings.IsScopeAvailable) {
      ++scoped;
      EXPECT_TRUE(w->scopeSettings.ScopePosition) << tag;
      EXPECT_LT(w->scopeSettings.ScopeCameraFieldOfView, 70) << tag;
    }
    // Sets drop duplicates, so their sizes count distinct values. Only the lower end of the
    // vertical recoil goes in: two guns with ranges -3 to -1 and -3 to -2 would count as one.
    cadences.insert(w->shootFrequency);
    magazines.insert(w->availableBulletsCount);
    recoils.insert(w->recoilY.x);

    engine::SceneObject* b = rt().Instantiate(w->bulletPrefab, {0, 1, 0}, engine::Quat::Identity());
    ASSERT_NE(b, nullptr);
    ExpectBullet(*b, "PlayerBullet");
  }
  EXPECT_EQ(cadences.size(), 5u);
  // Four is enough here, so one pair of guns may share a magazine size, while cadence and recoil
  // must differ for all five.
  EXPECT_GE(magazines.size(), 4u);
  EXPECT_EQ(recoils.size(), 5u);
  EXPECT_GE(scoped, 2);
  // The step comes before the log is read, so that errors raised by the first update count along
  // with those from loading and spawning.
  rt().Step(1.0f / 60);
  EXPECT_EQ(Errors(), "");
}

TEST_F(WeaponTemplatesTest, EnemyBulletAndSurfaceEffects) {
  Load(R"({"objects": []})");
  engine::SceneObject* enemy = Spawn("EnemyBullet");
  ASSERT_NE(enemy, nullptr);
  ExpectBullet(*enemy, "EnemyBullet");
  for (const char* name : {"BulletGroundImpact", "BulletMetalImpact", "BulletConcreteImpact"}) {
    engine::SceneObject* e = Spawn(name);
    ASSERT_NE(e, nullptr);
    // The search includes children, so an effect may keep its particle system below the root
    // object.
    auto* particles = e->GetComponentInChildren<engine::ParticleSystem>();
    ASSERT_NE(particles, nullptr) << name;
    // Not looping and a duration above zero together mean a burst that plays for a while and ends.
    EXPECT_FALSE(particles->main.loop) << name;
    EXPECT_GT(particles->main.duration, 0) << name;
  }
  EXPECT_NE(Spawn("BulletHole"), nullptr);
  rt().Step(1.0f / 60);
  EXPECT_EQ(Errors(), "");
}

// The play scene places the guns under the player as overlays of these templates: each gun must
// find its own muzzle, sounds and flash, and five of them must not clash.
TEST_F(WeaponTemplatesTest, FiveGunsPlacedUnderOnePlayerEachFindTheirOwnParts) {
  // The last gun starts inactive, so the placement is tested for both states.
  Load(R"({"objects": [
    {"name": "Input", "tag": "InputController", "components": [{"type": "TemplatesTestInput"}]},
    {"name": "Player", "children": [
      {"name": "Hand", "position": [0.25, 1.35, 0.35], "children": [
        {"template": "@PlayerGun_MiniGun", "id": "gunMiniGun"},
        {"template": "@PlayerGun_Ak", "id": "gunAk"},
        {"template": "@PlayerGun_Val", "id": "gunVal"},
        {"template": "@PlayerGun_Aug", "id": "gunAug"},
        {"template": "@PlayerGun_MachineGun", "id": "gunMachineGun", "active": false}]}]}]})");
  rt().Step(1.0f / 60);
  EXPECT_EQ(Errors(), "");
  // Inactive objects have to be included, or the machine gun would be missing from the five.
  const auto guns = rt().FindObjectsOfType<PlayerWeapon>(/*includeInactive=*/true);
  ASSERT_EQ(guns.size(), 5u);
  for (PlayerWeapon* w : guns) {
    const engine::Transform& gun = w->transform();
    EXPECT_EQ(gun.parent()->object().name(), "Hand");
    // The casts give the sounds and the particle system one common pointer type, which the braced
    // list needs. A missing part stays null through the cast and is caught by the ASSERT below.
    for (const engine::Component* part : {static_cast<const engine::Component*>(w->fireSound.get()),
                                          static_cast<const engine::Component*>(w->idleSound.get()),
                                          static_cast<const engine::Component*>(w->fireParticleSystem.get())}) {
      ASSERT_NE(part, nullptr) << w->object().tag();
      // A non-null reference is not enough with five similar guns side by side: one that pointed
      // at a neighbour's sound or flash would pass the null check and fail here.
      EXPECT_TRUE(part->transform().IsChildOf(gun)) << w->object().tag();
    }
    ASSERT_TRUE(w->bulletPosition);
    EXPECT_TRUE(w->bulletPosition->IsChildOf(gun)) << w->object().tag();
    if (w->scopeSettings.IsScopeAvailable) {
      EXPECT_TRUE(w->scopeSettings.ScopePosition->IsChildOf(gun));
    }
  }
}

}  // namespace
}  // namespace Korvath
