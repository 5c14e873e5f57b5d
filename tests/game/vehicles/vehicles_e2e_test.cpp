// End to end in the play scene: the committed car demo through the desktop controls, the touch car
// buttons, and a grenade thrown through the desktop controls next to soldiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/playback/input_timeline.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"
#include "engine/platform/paths.h"
#include "engine/platform/random.h"
#include "engine/ui/rect_transform.h"
#include "game/enemies/enemy_behaviour.h"
#include "game/input/input_controller.h"
#include "game/input/input_controller_selector.h"
#include "game/menu/save_load.h"
#include "game/player/grenade.h"
#include "game/player/player_behaviour.h"
#include "game/vehicles/vehicle.h"
#include "tests/support/game_scene_test.h"
#include "tests/support/play_scene.h"

namespace Korvath {
namespace {

using engine::Vec3;

// Runs the whole play scene on scripted input. Play loads a scene and installs the timeline, after
// which each test steps frames of 1/60 s and checks what the player and cars did.
class VehiclesEndToEnd : public korvath_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    Arm();
  }
  /// The start of every run: the Ak bought and carried, random seed 7, the scripted host.
  static void Arm() {
    // Has to run before the scene is loaded. It is separate from SetUp so that a test which
    // restarts in the middle can put the same weapon, seed and host back.
    SaveLoad::SetCurrentWeapon(std::string("Ak"));
    SaveLoad::AddNewBoughtWeapon(WeaponInf(std::string("Ak"), 240, 30));
    engine::random::Seed(7);
    engine::HostActivity::Install(std::make_unique<engine::ScriptedHost>());
  }
  // The count of unreadable timeline lines is checked before the timeline is moved into the
  // backend, so a typo in a script fails here and not as a missed action later. Each call also
  // points player at the newly loaded scene's player.
  void Play(const nlohmann::json& scene, engine::InputTimeline timeline) {
    rt().LoadSceneFromText(scene.dump(), "Play (test)");
    ASSERT_EQ(timeline.badLines, 0);
    engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(std::move(timeline), false));
    player = rt().FindWithTag("Player")->GetComponent<PlayerBehaviour>();
    ASSERT_NE(player, nullptr);
  }
  // The object must be in the scene; null comes back only when it carries no Vehicle.
  Vehicle* Car(const std::string& name) { return rt().FindByName(name)->GetComponent<Vehicle>(); }
  // Full length of the velocity, so falling and sliding count too; a car without a rigid body
  // reads 0.
  static float Speed(const Vehicle& car) { return car.rb ? car.rb->velocity().Length() : 0.0f; }

  /// The error lines of the log, one a line.
  static std::string Errors(const engine::log::ScopedCapture& log) {
    std::string all;
    for (const auto& e : log->Entries()) {
      if (e.level == engine::log::Level::Error) all += e.text + "\n";
    }
    return all;
  }

  PlayerBehaviour* player = nullptr;
};

TEST_F(VehiclesEndToEnd, CarDemoWalksToTheCarDrivesGetsOutAndBlowsItUpWithAGrenade) {
  // Opened before Play, so errors logged while the scene loads count in the final check as well.
  engine::log::ScopedCapture log;
  Play(korvath_test::PlaySceneData(), engine::LoadInputTimeline(engine::ContentPath("input/car_demo.txt")));
  Vehicle* sedan = Car("Car_Sedan");
  ASSERT_NE(sedan, nullptr);
  // Baselines for the static totals: the checks below compare differences, so whatever earlier
  // tests added does not matter.
  const double driven = Vehicle::DistanceDriven();
  const int cars = Vehicle::ExplodedCount();
  const int grenades = Grenade::ExplodedCount();

  // -1 stands for "has not happened". An event that never comes therefore fails its lower time
  // bound below.
  double gotIn = -1, gotOut = -1, exploded = -1;
  float topSpeed = 0, carYawAtStart = sedan->transform().eulerAngles().y, mostTurned = 0;
  bool glued = true;
  // 1620 frames, 27 s of game time. The loop only records first times and extremes; most checks
  // wait until it is over.
  for (int frame = 0; frame < 60 * 27; ++frame) {
    rt().Step(1.0f / 60);
    const double t = engine::GameTime();
    if (player->IsDrivingCar()) {
      // From the frame after getting in, the player is held on the seat.
      if (gotIn >= 0) glued = glued && engine::Distance(player->transform().position(), sedan->playerSit->position()) < 0.05f;
      // Set after the seat check above, which is how the first driving frame is left out of it.
      if (gotIn < 0) gotIn = t;
      topSpeed = std::max(topSpeed, Speed(*sedan));
      // The smaller way round the circle: from 350 to 10 the plain difference is 340, and 360 -
      // 340 gives the true 20.
      float turned = std::fabs(sedan->transform().eulerAngles().y - carYawAtStart);
      mostTurned = std::max(mostTurned, std::min(turned, 360 - turned));
    } else if (gotIn >= 0 && gotOut < 0) {
      // Setting gotOut closes this branch, so the speed is checked once, on the first frame out of
      // the car.
      gotOut = t;
      EXPECT_LT(Speed(*sedan), 0.5f) << "braked to a stop before getting out";
    }
    if (sedan->WasExplode() && exploded < 0) exploded = t;
  }

  EXPECT_GT(gotIn, 3.4);
  EXPECT_LT(gotIn, 3.7) << "in at the use key";
  EXPECT_TRUE(glued) << "the hidden player rides on the seat";
  EXPECT_GT(topSpeed, 12.0f);
  EXPECT_GT(mostTurned, 30.0f) << "the drive includes a turn";
  EXPECT_GE(Vehicle::DistanceDriven() - driven, 60.0);
  EXPECT_GT(gotOut, 12.4);
  EXPECT_LT(gotOut, 12.7);
  EXPECT_GT(exploded, 24.0) << "the car goes up with the grenade, five seconds after it was taken";
  EXPECT_LT(exploded, 25.0);
  // Exactly one car and one grenade: a second burst of the sedan, or another car caught by the
  // blast, would fail here.
  EXPECT_EQ(Vehicle::ExplodedCount() - cars, 1);
  EXPECT_EQ(Grenade::ExplodedCount() - grenades, 1);
  EXPECT_TRUE(player->IsAlive()) << "out of both blasts' reach";
  EXPECT_FALSE(player->IsDrivingCar());
  EXPECT_EQ(log->ErrorCount(), 0u) << Errors(log);
}

// Works in two scripts. The first only clicks the get-in button by its path; the second is written
// once the car buttons show, because its finger presses need their screen positions.
TEST_F(VehiclesEndToEnd, TouchCarButtonsGetInDriveSteerBrakeAndGetOut) {
  // The play scene without soldiers, the jeep parked across the player's view 2.6 m ahead so that
  // the aim ray rests on it, the crate on its way out of the way, and the touch controls.
  nlohmann::json scene = korvath_test::PlaySceneWithoutSoldiers();
  // The lookups use value() with an empty default, so scene objects without a name or template are
  // passed over instead of throwing.
  for (auto& o : scene["objects"]) {
    if (o.value("name", "") == "Vehicles") {
      for (auto& c : o["children"]) {
        if (c.value("template", "") == "@Car_Jeep") {
          c["position"] = {0.45, 0.15, 2.6};
          c["rotation"] = {0, 90, 0};
        }
      }
    }
    if (o.value("name", "") == "World") {
      auto& parts = o["children"];
      // remove_if moves the kept parts to the front and erase cuts off the rest; with no such
      // crate the list stays as it was.
      parts.erase(std::remove_if(parts.begin(), parts.end(),
                                 [](const nlohmann::json& p) { return p.value("name", "") == "MetalCrate1"; }),
                  parts.end());
    }
  }
  // Chosen before the scene loads, so that its first frame already runs with touch controls.
  InputControllerSelector::SetTouchControls(true);
  engine::log::ScopedCapture log;
  rt().LoadSceneFromText(scene.dump(), "Play (touch)");
  const std::string prefix = "InputControllers/TouchInputController/TouchCanvas/";
  engine::InputSystem::Get().SetBackend(std::make_unique<engine::ScriptedInputBackend>(
      engine::ParseInputTimeline("1.0 click " + prefix + "Walk/GetIn\n", "touch: get in"), false));
  player = rt().FindWithTag("Player")->GetComponent<PlayerBehaviour>();
  Vehicle* jeep = Car("Car_Jeep");
  ASSERT_NE(jeep, nullptr);

  // Steps whole frames until the game clock reaches t, so it may stop up to a frame late; a time
  // already past steps nothing.
  auto runUntil = [this](double t) {
    while (engine::GameTime() < t) rt().Step(1.0f / 60);
  };
  runUntil(1.4);
  ASSERT_TRUE(player->IsDrivingCar()) << "the get-in button";
  // "Car" here is the group of touch buttons, not a vehicle; the jeep is found as "Car_Jeep".
  ASSERT_TRUE(rt().FindByName("Car")->activeInHierarchy()) << "the car buttons show";

  // Fingers on the car buttons where they now are on the screen (times on the run's clock).
  const engine::Transform& buttons = rt().FindByName("Car")->transform();
  // Gives "x y" as text to splice into a pointer line. The button must exist under the group and
  // have a RectTransform.
  auto centre = [&buttons](const char* name) {
    const engine::Vec2 c = buttons.Find(name)->object().GetComponent<engine::RectTransform>()->ScreenCentre();
    return std::to_string(c.x) + " " + std::to_string(c.y);
  };
  // The last number on a pointer line tells the fingers apart, so each "up" repeats the number of
  // its "down". Finger 1 holds Forward from 1.5 to 6.0 while finger 2 steers from 4.0 to 5.0;
  // finger 3 then brakes until 8.0.
  const std::string drive = "1.5 pointer down " + centre("Forward") + " 1\n" +  //
                            "4.0 pointer down " + centre("Right") + " 2\n" +    //
                            "5.0 pointer up " + centre("Right") + " 2\n" +      //
                            "6.0 pointer up " + centre("Forward") + " 1\n" +    //
                            "6.0 pointer down " + centre("Brake") + " 3\n" +    //
                            "8.0 pointer up " + centre("Brake") + " 3\n" +      //
                            "8.5 click " + prefix + "Car/GetOut\n";
  // Replaces the first script. The clock has already reached 1.4, so the earliest entry, at 1.5,
  // still lies ahead.
  engine::InputSystem::Get().SetBackend(
      std::make_unique<engine::ScriptedInputBackend>(engine::ParseInputTimeline(drive, "touch: drive"), false));
  // Stops just before the steering press at 4.0, so the heading read below is the one before the
  // turn.
  runUntil(3.9);
  EXPECT_GT(Speed(*jeep), 5.0f) << "the forward button";
  const float heading = jeep->transform().eulerAngles().y;
  runUntil(5.9);
  // A plain difference, without wrapping at 360: the jeep is placed at a yaw of 90 and turning
  // right raises it.
  EXPECT_GT(jeep->transform().eulerAngles().y - heading, 20.0f) << "the right button";
  // Between the brake's release at 8.0 and the get-out click at 8.5, so the jeep is measured with
  // the player still inside.
  runUntil(8.4);
  EXPECT_LT(Speed(*jeep), 0.3f) << "the brake button";
  runUntil(9.0);
  EXPECT_FALSE(player->IsDrivingCar()) << "the get-out button";
  EXPECT_TRUE(rt().FindByName("Walk")->activeInHierarchy());
  EXPECT_EQ(log->ErrorCount(), 0u) << Errors(log);
}

// Throws twice. The first run finds where the grenade goes off; the second repeats it with
// soldiers placed round that point, which works only if both throws land alike.
TEST_F(VehiclesEndToEnd, AGrenadeThrownNextToSoldiersKillsThoseInReachOnly) {
  // The player, alone, turns to the open field behind the start, takes a grenade and throws it
  // through the desktop controls.
  const char* const throwIt = "0.5 mouse delta 180 -8\n1.0 key down G\n3.6 key up G\n";
  Play(korvath_test::PlaySceneWithoutSoldiers(), engine::ParseInputTimeline(throwIt, "throw"));
  Vec3 blast;
  for (int frame = 0; frame < 60 * 7; ++frame) {
    // Read before each step, and kept once the grenade is gone, so blast ends as its position at
    // the start of its last frame.
    if (engine::SceneObject* g = rt().FindByName("HandGrenade")) blast = g->transform().position();
    rt().Step(1.0f / 60);
  }
  ASSERT_GT(engine::Distance(blast, player->transform().position()), 8.0f) << "thrown well away";

  // The same throw again with four soldiers standing round where it went off: three within its
  // 5 m reach, one outside it.
  Restart();
  // Seeds the random numbers with 7 again, as before the first throw, and must come before Play
  // loads the scene.
  Arm();
  nlohmann::json scene = korvath_test::PlaySceneWithoutSoldiers();
  // Distances on the ground from the blast: Near about 2.7 m, Side 3, Behind about 3.5, Outside
  // about 7.2, against a reach of 5.
  const struct {
    const char* name;
    Vec3 offset;
    bool dies;
  } soldiers[] = {{"Near", {2.5f, 0, 1}, true}, {"Side", {-3, 0, 0}, true}, {"Behind", {0.5f, 0, 3.5f}, true},
                  {"Outside", {-4, 0, 6}, false}};
  for (const auto& s : soldiers) {
    const Vec3 at = blast + s.offset;
    // Only x and z come from the blast; the height is fixed at 0 to stand the soldiers on the
    // ground. Their offsets hold only while they stay put, and both attackMotion and
    // searchSettings are None.
    scene["objects"].push_back(nlohmann::json::parse(
        std::string(R"({"name": ")") + s.name + R"(", "template": "@Soldier", "position": [)" + std::to_string(at.x) +
        ", 0, " + std::to_string(at.z) +
        R"(], "components": [{"type": "EnemyBehaviour", "aiBehaviour": {"attackMotion": "None", "searchSettings": "None"}}]})"));
  }
  Play(scene, engine::ParseInputTimeline(throwIt, "throw"));
  for (int frame = 0; frame < 60 * 7; ++frame) rt().Step(1.0f / 60);
  for (const auto& s : soldiers) {
    // Killed soldiers are looked up too, so their objects must still be in the scene when the run
    // ends.
    const EnemyBehaviour* e = rt().FindByName(s.name)->GetComponent<EnemyBehaviour>();
    EXPECT_EQ(!e->isAlive, s.dies) << s.name;
  }
  // 3 x 5 = 15. The player is the one from the second run, since Play fetched it again.
  EXPECT_EQ(player->EarnedCash(), 15) << "5 cash for each of the three";
}

}  // namespace
}  // namespace Korvath
