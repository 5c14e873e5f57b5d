// Vehicle: health worn down by bullets, the explosion (once, its effects, its push and its reach on
// the player), the engine sound's pitch, the heads-up and sound through pause and resume, and the
// first-frame configuration checks.
#include "game/vehicles/vehicle.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/ui/controls.h"
#include "game/player/bullet.h"
#include "game/player/player_weapon.h"
#include "tests/game/vehicles/vehicle_test_support.h"

namespace Korvath::vehicle_test {
namespace {

using engine::Vec3;

class VehicleBehaviour : public VehicleTest {
 protected:
  /// The sedan at (0, 0.1, 10) facing +z, and `extra` root objects.
  void LoadSedan(const std::string& extra = "", Vec3 playerAt = {0, 0.05f, 0}) {
    LoadYard(CarAt("Car", "Car_Sedan", {0, 0.1f, 10}) + extra, playerAt);
    car = Car("Car");
    ASSERT_NE(car, nullptr);
    Seconds(0.5);
  }
  /// A bullet object away from everything with `damage` and `tag`; the test hands its collider
  /// to the car as a contact.
  engine::Collider& BulletObject(const std::string& name, float damage, const std::string& tag = "PlayerBullet") {
    engine::SceneObject* o = rt().CreateObject(name);
    o->SetTag(tag);
    o->transform().SetPosition({30, 1, 0});
    auto* capsule = o->AddComponent<engine::CapsuleCollider>();
    capsule->SetIsTrigger(true);
    o->AddComponent<Bullet>()->damage = damage;
    return *capsule;
  }
  float Bar() { return car->sliderXP->value(); }
  engine::AudioSource& Engine() { return *car->idleSound; }
  bool HudShown() { return car->allUITarvos.at(0)->activeSelf(); }

  Vehicle* car = nullptr;
};

TEST_F(VehicleBehaviour, BulletsCostASixthOfTheirDamageAndTheCarExplodesWhenHealthReachesZero) {
  const struct {
    float damage;
    int bullets;
    float xp;
    bool exploded;
  } cases[] = {
      {60, 9, 10, false},  // 540 of damage: 90 health gone
      {60, 10, 0, true},   // exactly 600: health reaches exactly 0
      {15, 39, 2.5f, false},
      {15, 41, 0, true},   // past 0: the health bar and xp stop at the explosion's 0
  };
  for (const auto& c : cases) {
    SetUp();
    LoadSedan();
    const int before = Vehicle::ExplodedCount();
    for (int i = 0; i < c.bullets; ++i) car->OnTriggerEnter(BulletObject("B" + std::to_string(i), c.damage));
    EXPECT_FLOAT_EQ(car->xp, c.xp) << c.damage << " x " << c.bullets;
    EXPECT_FLOAT_EQ(Bar(), c.xp) << c.damage << " x " << c.bullets;
    EXPECT_EQ(car->WasExplode(), c.exploded) << c.damage << " x " << c.bullets;
    EXPECT_EQ(Vehicle::ExplodedCount() - before, c.exploded ? 1 : 0);
    TearDown();
  }
}

TEST_F(VehicleBehaviour, OneBulletIsOneHitAndOtherContactsOnlyRefreshTheBar) {
  LoadSedan();
  engine::Collider& bullet = BulletObject("Shot", 30, "EnemyBullet");
  car->OnTriggerEnter(bullet);
  car->OnTriggerEnter(bullet);  // the same bullet touching the car's second collider
  EXPECT_FLOAT_EQ(car->xp, 95);

  car->sliderXP->SetValue(10);
  engine::Collider& crate = BulletObject("Crate", 600, "Untagged");
  car->OnTriggerEnter(crate);
  EXPECT_FLOAT_EQ(car->xp, 95);
  EXPECT_FLOAT_EQ(Bar(), 95);

  // A real shot from the player's gun, through the physics: the bullet rests against the car.
  SetUp();
  LoadSedan();
  player->transform().SetEulerAngles({0, 0, 0});
  input->AimAt(Find("Car"));
  player->GetCurrentWeaponBehaviour()->Fire(Find("Car")->transform().position() + Vec3(0, 0.6f, 0));
  Seconds(0.5);
  EXPECT_FLOAT_EQ(car->xp, 100 - 15.0f / 6) << LogText();
}

TEST_F(VehicleBehaviour, ExplosionHappensOnceWithEffectFireSoundPushAndBrakes) {
  LoadSedan(R"(, {"name": "Crate", "position": [2.5, 0.5, 10], "components": [{"type": "Rigidbody", "mass": 5}, {"type": "BoxCollider"}]})");
  car->Explode();
  EXPECT_TRUE(car->WasExplode());
  EXPECT_FLOAT_EQ(car->xp, 0);
  EXPECT_FLOAT_EQ(Bar(), 0);
  EXPECT_TRUE(car->flameEffect->isPlaying());
  ASSERT_NE(Find("BlastEffect"), nullptr);
  ASSERT_NE(Find("BlastSound"), nullptr);
  EXPECT_TRUE(Find("BlastSound")->GetComponent<engine::AudioSource>()->isPlaying());
  EXPECT_FALSE(manager->IsGameEnded()) << "the player stands out of reach";
  for (auto& w : car->wheelDrive->m_Wheels) EXPECT_FLOAT_EQ(w->brakeTorque, 30000);

  Step(2);
  EXPECT_GT(Get<engine::Rigidbody>("Crate")->velocity().x, 0.1f) << "pushed away from the car";
  // A second explosion (a grenade after the car already burst) does nothing.
  const int exploded = Vehicle::ExplodedCount();
  car->Explode();
  Step();
  EXPECT_EQ(Vehicle::ExplodedCount(), exploded);
  int blasts = 0;
  for (engine::SceneObject* o : rt().objects()) blasts += o->alive() && o->name() == "BlastEffect";
  EXPECT_EQ(blasts, 1);
  // The effect lives one cycle of its particles (1.5 s), the sound 4 s; the wreck keeps burning.
  Seconds(2);
  EXPECT_EQ(Find("BlastEffect"), nullptr);
  EXPECT_NE(Find("BlastSound"), nullptr);
  Seconds(2.5);
  EXPECT_EQ(Find("BlastSound"), nullptr);
  EXPECT_TRUE(car->flameEffect->isPlaying());
  // Bullets no longer hurt a wreck, and it cannot be entered.
  car->OnTriggerEnter(BulletObject("Late", 60));
  EXPECT_FLOAT_EQ(car->xp, 0);
  input->AimAt(Find("Car"));
  EXPECT_FALSE(player->CheckNearbyVehicles());
}

TEST_F(VehicleBehaviour, TheBlastEndsTheGameWhenThePlayerIsWithinReach) {
  const struct {
    const char* where;
    Vec3 player;
    bool inCar;
    bool ends;
  } cases[] = {
      {"in the car", {0, 0.05f, 0}, true, true},
      {"beside it", {2.3f, 0.05f, 10}, false, true},  // the capsule's side 1.8 m from the car
      {"out of reach", {4.0f, 0.05f, 10}, false, false},
  };
  for (const auto& c : cases) {
    SetUp();
    LoadSedan("", c.player);
    if (c.inCar) {
      SitIn("Car");
      Step();
    }
    car->Explode();
    EXPECT_EQ(manager->IsGameEnded(), c.ends) << c.where;
    EXPECT_EQ(!player->IsAlive(), c.ends) << c.where;
    TearDown();
  }
}

TEST_F(VehicleBehaviour, EnginePitchFollowsTheSpeedOnlyWhileThePlayerIsIn) {
  // A weightless car body without drag, so that its speed stays as set.
  LoadYard(R"(, {"name": "Car", "tag": "Car", "layer": "Vehicle", "position": [0, 20, 10],
      "components": [{"type": "Rigidbody", "mass": 1000, "useGravity": false, "drag": 0, "angularDrag": 0},
                     {"type": "BoxCollider"}, {"type": "AudioSource", "clip": "CarEngine", "loop": true, "playOnAwake": false},
                     {"type": "WheelDrive"}, {"type": "Vehicle"}]})");
  car = Car("Car");
  const struct {
    float speed;
    float pitch;
  } cases[] = {{0, 1}, {10, 1.5f}, {20, 2}, {35, 2}};
  Body("Car")->SetVelocity({0, 0, 10});
  Step();
  EXPECT_FLOAT_EQ(Engine().pitch, 1) << "parked: not updated";
  SitIn("Car");
  EXPECT_TRUE(Engine().isPlaying());
  for (const auto& c : cases) {
    Body("Car")->SetVelocity({c.speed, 0, 0});
    Step();
    EXPECT_NEAR(Engine().pitch, c.pitch, 1e-3f) << c.speed;
  }
  player->GetOutCar();
  EXPECT_FALSE(Engine().isPlaying());
}

TEST_F(VehicleBehaviour, PauseHidesTheHeadsUpAndSilencesTheCarResumeRestoresThemOnlyForTheOccupiedCar) {
  LoadYard(CarAt("Car", "Car_Sedan", {0, 0.1f, 10}) + CarAt("Parked", "Car_Hatchback", {8, 0.1f, 10}));
  car = Car("Car");
  Vehicle* parked = Car("Parked");
  EXPECT_FALSE(HudShown()) << "hidden until the player gets in";
  SitIn("Car");
  EXPECT_TRUE(HudShown());
  EXPECT_TRUE(Engine().isPlaying());
  manager->StopGame();
  EXPECT_FALSE(HudShown());
  EXPECT_FALSE(Engine().isPlaying());
  manager->ResumeGame();
  EXPECT_TRUE(HudShown());
  EXPECT_TRUE(Engine().isPlaying());
  EXPECT_FALSE(parked->allUITarvos.at(0)->activeSelf());
  EXPECT_FALSE(parked->idleSound->isPlaying());
  manager->EndGame();
  EXPECT_FALSE(HudShown());
  EXPECT_FALSE(Engine().isPlaying());
}

TEST_F(VehicleBehaviour, FirstFrameReportsAMissingManagerWheelDriveTagAndLayer) {
  Load(R"({"navigation": {"bake": false}, "objects": [
    {"name": "Wreck", "tag": "Untagged", "layer": "Default", "components": [{"type": "Rigidbody"}, {"type": "Vehicle"}]}]})");
  Step();
  for (const char* line : {"Vehicle: no GameManager found in the game.", "Vehicle: no WheelDrive script attached to tarvo",
                           "Vehicle: tarvo has to be tagged as Tags.Car",
                           "Vehicle: tarvo has to be layered as Layers.Vehicle"}) {
    EXPECT_TRUE(log_->Contains(line, engine::log::Level::Error)) << line << "\n" << LogText();
  }
  // Unusable, but nothing crashes: getting in, pausing and exploding.
  Vehicle* wreck = Get<Vehicle>("Wreck");
  wreck->PlayerGetIn();
  wreck->GameStopped();
  wreck->Explode();
  Step();
  EXPECT_TRUE(wreck->WasExplode());
}

}  // namespace
}  // namespace Korvath::vehicle_test
