/*
 * Builds the scene text that the vehicle tests load and gives them shortcuts for seating the
 * player and measuring a car. SetUp stores the carried weapon first, then LoadYard fills the JSON
 * template through YardScene, runs a frame and keeps the player, input and manager pointers. SitIn
 * works through those pointers, so it needs a loaded yard.
 */
#include "tests/game/vehicles/vehicle_test_support.h"

#include <unistd.h>

#include <cmath>

#include "engine/platform/paths.h"
#include "engine/platform/prefs.h"
#include "game/menu/save_load.h"
#include "tests/support/text.h"

namespace Korvath::vehicle_test {

// The yard's Input object asks for its component by this type name in the JSON.
KORVATH_REGISTER(VehicleTestInput) { t.Base<korvath_test::TestInput>(); }

namespace {

// std::to_string writes six decimals, so 0.05f becomes 0.050000 and anything much smaller than a
// millionth is lost.
std::string Vec(engine::Vec3 v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

using korvath_test::Replace;

// No navigation mesh: nothing in the yard walks by it. $PLAYER is the player's position, $EXTRA more root objects.
const char* const kYard = R"({
  "navigation": {"bake": false},
  "objects": [
    {"name": "Ground", "tag": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [1000, 1, 1000]}]},
    {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Input", "tag": "InputController",
     "components": [{"type": "VehicleTestInput", "availableCarUI": "#carPrompt"}]},
    {"name": "CarPrompt", "id": "carPrompt", "active": false},
    {"name": "Player", "id": "player", "tag": "Player", "layer": "Player", "position": $PLAYER,
     "components": [
       {"type": "CharacterController", "height": 1.8, "radius": 0.5, "center": [0, 0.9, 0]},
       {"type": "Animator", "controller": "player"},
       {"type": "PlayerBehaviour", "cameraBehaviour": "#rig", "skin": "#skin",
        "weaponSettings": {"allWeapons": ["#ak"], "weapon": "#ak", "grenadePrefab": "@HandGrenade",
                           "grenadePosition": "#grip", "grenadeArmParent": "#hand"}}],
     "children": [
       {"name": "Skin", "id": "skin"},
       {"name": "Hand", "id": "hand", "position": [0.3, 1.3, 0.2]},
       {"name": "Grip", "id": "grip", "position": [0.3, 1.4, 0.3]},
       {"name": "Ak", "id": "ak", "tag": "Ak", "position": [0.3, 1.4, 0.4],
        "components": [{"type": "PlayerWeapon", "bulletPrefab": "@PlayerBullet_Ak", "bulletPosition": "#muzzle"}],
        "children": [{"name": "Muzzle", "id": "muzzle", "position": [0, 0, 0.5]}]}]},
    {"name": "Rig", "id": "rig", "components": [
       {"type": "TPSCamera", "target": "#player", "pivot": "#pivot",
        "playerCameraSettings": {"camPositionOffset": [0, 0, -3]}}],
     "children": [
       {"name": "Pivot", "id": "pivot", "position": [0, 1.5, 0], "children": [
         {"name": "MainCamera", "tag": "MainCamera", "position": [0, 0, -3],
          "components": [{"type": "Camera", "fieldOfView": 70}]}]}]}
    $EXTRA
  ]
})";


}  // namespace

// $EXTRA is filled last, so a $PLAYER inside the extra text would stay as it is. The marker
// follows the last root object without a comma, which is why the extra text brings its own and why
// an empty one still leaves valid JSON.
std::string YardScene(const std::string& extra, engine::Vec3 playerAt) {
  return Replace(Replace(kYard, "$PLAYER", Vec(playerAt)), "$EXTRA", extra);
}

// The name and the further keys go into the JSON unescaped, so a quote or backslash in the name
// would break the scene text.
std::string CarAt(const std::string& name, const std::string& templ, engine::Vec3 at, float yaw,
                  const std::string& more) {
  return R"(, {"template": "@)" + templ + R"(", "name": ")" + name + R"(", "position": )" + Vec(at) +
         R"(, "rotation": [0, )" + std::to_string(yaw) + ", 0]" + more + "}";
}

// The weapon is saved before a test loads a scene, under the same name as the tag of the yard's
// gun.
void VehicleTest::SetUp() {
  GameSceneTest::SetUp();
  SaveLoad::SetCurrentWeapon(std::string("Ak"));
  SaveLoad::AddNewBoughtWeapon(WeaponInf(std::string("Ak"), 40, 30));
}

// A failed ASSERT here leaves only this function; the calling test runs on with the pointers as
// they are.
void VehicleTest::LoadYard(const std::string& extra, engine::Vec3 playerAt) {
  Load(YardScene(extra, playerAt));
  Step();
  player = Get<PlayerBehaviour>("Player");
  input = Get<VehicleTestInput>("Input");
  manager = Get<GameManager>("GameManager");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(manager, nullptr);
}

std::string VehicleTest::LogText() const {
  std::string all;
  for (const auto& e : log_->Entries()) all += (e.level == engine::log::Level::Error ? "E " : "I ") + e.text + "\n";
  return all;
}

// The dot product drops sideways sliding and turns negative in reverse: velocity (3, 0, 4) with
// forward (0, 0, 1) gives 4.
float VehicleTest::ForwardSpeed(const std::string& name) {
  return engine::Dot(Body(name)->velocity(), Find(name)->transform().forward());
}

// x goes first into atan2, so +z is 0, +x is 90 and -x is -90; results lie between -180 and 180.
float VehicleTest::Heading(const std::string& name) {
  const engine::Vec3 f = Find(name)->transform().forward();
  return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

// GetInCar takes no car, so the aim has to be set before it.
void VehicleTest::SitIn(const std::string& name) {
  input->AimAt(Find(name));
  player->GetInCar();
  ASSERT_TRUE(player->IsDrivingCar()) << name;
}

}  // namespace Korvath::vehicle_test
