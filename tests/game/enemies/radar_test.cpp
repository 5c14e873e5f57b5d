// The radar: dots placed by bearing and distance with the player's facing up, the distance clamp,
// the program-wide registration list, and the panel hiding with pause and game over.
#include "game/enemies/radar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/graphics.h"
#include "game/enemies/radarable_object.h"
#include "game/flow/game_manager.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

using engine::Vec3;

// Loads a canvas with a radar and a player, registers objects in the static list Radar::radObjects
// and checks where their dots land after a frame. LoadRadar builds the scene, Thing makes an
// object to track and DotOffset reads a dot's place relative to the panel. The list belongs to the
// program rather than to a radar, so the tests address entries by index and count on it being
// empty at the start. Other tests cover removal, destroyed owners, and hiding through the
// GameManager's pause and end.
class RadarTest : public korvath_test::GameSceneTest {
 protected:
  /// A 200 x 200 panel (height 100) centred on the screen, mapScale 2; the player at `player` turned
  /// `yaw` degrees; `extra` more root objects.
  void LoadRadar(Vec3 player = {}, float yaw = 0, const std::string& extra = "", bool withManager = true) {
    // Without a manager the object and its component are still loaded and only the tag changes,
    // which is enough for the radar not to find it.
    Load(std::string(R"({"objects": [
        {"name": "GameManager", "tag": ")") +
         (withManager ? "GameManager" : "Untagged") + R"(",
         "components": [{"type": "GameManager"}]},
        {"name": "Player", "id": "player", "position": [)" +
         std::to_string(player.x) + "," + std::to_string(player.y) + "," + std::to_string(player.z) +
         R"(], "rotation": [0, )" + std::to_string(yaw) + R"(, 0]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Radar", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
                                          {"type": "Radar", "playerPos": "#player", "mapScale": 2}]}]})" +
         extra + "]}");
    // The radar needs a frame to start before its height and its error report can be checked.
    Frames(1);
    radar = Get<Radar>("Radar");
    ASSERT_NE(radar, nullptr);
  }
  // Made at run time as a root object without components, so nothing registers or unregisters it
  // but the test itself.
  engine::SceneObject* Thing(const std::string& name, Vec3 at) {
    engine::SceneObject* o = rt().CreateObject(name);
    o->transform().SetPosition(at);
    return o;
  }
  /// The soldiers' dot template of the library.
  static engine::Template Dot() { return engine::FindLibraryTemplate("RadarDot"); }
  /// The dot of the n-th registration, relative to the radar's centre.
  Vec3 DotOffset(std::size_t n) {
    // at() throws on a missing registration, where plain indexing would be undefined behaviour.
    const engine::Image* icon = Radar::radObjects.at(n).icon().get();
    return icon->transform().position() - radar->transform().position();
  }
  Radar* radar = nullptr;
};

struct DotCase {
  const char* name;
  float playerYaw;
  Vec3 object;    // the player stands at the origin
  Vec3 expected;  // offset of the dot from the radar's centre, UI units
};

// Combines the radar fixture with the parameter, so each DotCase runs in a scene of its own.
class RadarDotTest : public RadarTest, public ::testing::WithParamInterface<DotCase> {};

// The offset is the direction relative to the player's facing, times distance x mapScale, held at
// height. {0, 30, 40} is 50 m away, so 50 x 2 = 100 straight up. {600, 0, 800} is 1000 m away:
// 2000 is cut to 100, and the direction (0.6, 0.8) gives (60, 80). With a yaw of 90 the player
// faces +x, so {10, 0, 0} moves from the right to the top.
TEST_P(RadarDotTest, PlacesTheDotByBearingAndDistance) {
  const DotCase& c = GetParam();
  LoadRadar({}, c.playerYaw);
  // The expected offsets assume this limit, half of the 200-unit panel; stop here if it differs.
  ASSERT_FLOAT_EQ(radar->height, 100);
  Radar::RegisterRadarObject(Thing("Object", c.object), Dot());
  Frames(1);
  const Vec3 d = DotOffset(0);
  EXPECT_NEAR(d.x, c.expected.x, 0.05f) << c.name;
  EXPECT_NEAR(d.y, c.expected.y, 0.05f) << c.name;
  EXPECT_NEAR(d.z, 0, 1e-3f) << c.name;
  EXPECT_TRUE(Radar::radObjects[0].icon()->transform().IsChildOf(radar->transform())) << "on the panel";
}

// mapScale 2, height 100: far objects are held at the panel's edge, 100 units (50 m and more).
INSTANTIATE_TEST_SUITE_P(Bearings, RadarDotTest,
                         ::testing::Values(DotCase{"AtThePlayer", 0, {0, 0, 0}, {0, 0, 0}},
                                           DotCase{"Ahead", 0, {0, 0, 10}, {0, 20, 0}},
                                           DotCase{"Right", 0, {10, 0, 0}, {20, 0, 0}},
                                           DotCase{"Behind", 0, {0, 0, -10}, {0, -20, 0}},
                                           DotCase{"HeightCountsInTheDistance", 0, {0, 30, 40}, {0, 100, 0}},
                                           DotCase{"TurnedRightTheObjectOnTheRightIsAhead", 90, {10, 0, 0}, {0, 20, 0}},
                                           DotCase{"TurnedRightTheObjectAheadIsOnTheLeft", 90, {0, 0, 10}, {-20, 0, 0}},
                                           DotCase{"FarAwayStaysOnThePanelsEdge", 0, {600, 0, 800}, {60, 80, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RadarTest, TwoRegistrationsGiveTwoDotsAndOneRemovalTakesBoth) {
  LoadRadar();
  engine::SceneObject* a = Thing("A", {0, 0, 5});
  engine::SceneObject* b = Thing("B", {5, 0, 0});
  engine::SceneObject* c = Thing("C", {-5, 0, 0});
  Radar::RegisterRadarObject(a, Dot());
  Radar::RegisterRadarObject(b, Dot());
  // The same owner a second time, with another entry between, so removal has to find entries that
  // are not neighbours.
  Radar::RegisterRadarObject(a, Dot());
  Radar::RegisterRadarObject(c, Dot());
  ASSERT_EQ(Radar::radObjects.size(), 4u);
  // Taken before the removal, since afterwards the entries that lead to these dots are gone.
  const engine::Ref<engine::SceneObject> dot0(&Radar::radObjects[0].icon()->object());
  const engine::Ref<engine::SceneObject> dot2(&Radar::radObjects[2].icon()->object());
  // Removal must edit the list in place, so that anyone holding its address still sees the current
  // entries.
  const std::vector<RadarObject>* list = &Radar::radObjects;
  Radar::RemoveRadarObject(a);
  EXPECT_EQ(&Radar::radObjects, list) << "the same list";
  ASSERT_EQ(Radar::radObjects.size(), 2u);
  EXPECT_EQ(Radar::radObjects[0].owner().get(), b) << "the others keep their order";
  EXPECT_EQ(Radar::radObjects[1].owner().get(), c);
  // The entries go at once, but the dots' objects are checked only after a frame.
  Frames(1);
  EXPECT_FALSE(dot0);
  EXPECT_FALSE(dot2);
  Radar::RemoveRadarObject(a);
  EXPECT_EQ(Radar::radObjects.size(), 2u) << "removing an object that is not registered changes nothing";
}

TEST_F(RadarTest, ARadarableObjectIsOnTheRadarFromItsFirstFrameUntilItIsDestroyed) {
  // The crate comes with the scene and registers itself through its component; the test never
  // calls RegisterRadarObject.
  LoadRadar(
      {}, 0,
      R"(, {"name": "Crate", "position": [0, 0, 10], "components": [{"type": "RadarableObject", "image": "@RadarDot"}]})");
  engine::SceneObject* crate = Find("Crate");
  ASSERT_EQ(Radar::radObjects.size(), 1u);
  EXPECT_EQ(Radar::radObjects[0].owner().get(), crate);
  const engine::Ref<engine::SceneObject> dot(&Radar::radObjects[0].icon()->object());
  rt().Destroy(crate);
  // The first frame takes the crate and its entry away; the dot is checked one frame later.
  Frames(1);
  EXPECT_TRUE(Radar::radObjects.empty());
  Frames(1);
  EXPECT_FALSE(dot);
}

TEST_F(RadarTest, PauseHidesResumeShowsWithFreshDotsAndGameOverHidesForGood) {
  LoadRadar();
  engine::SceneObject* thing = Thing("Thing", {0, 0, 10});
  Radar::RegisterRadarObject(thing, Dot());
  Frames(1);
  auto* manager = Get<GameManager>("GameManager");
  manager->StopGame();
  EXPECT_FALSE(radar->object().activeSelf());
  EXPECT_FALSE(Radar::radObjects[0].icon()->IsShown()) << "the dots hide with the panel";
  // Moved while the radar is hidden, from ahead to the right, so a dot left at its old place would
  // show x = 0 instead of 20.
  thing->transform().SetPosition({10, 0, 0});
  Frames(2);
  manager->ResumeGame();
  EXPECT_TRUE(radar->object().activeSelf());
  Frames(1);
  EXPECT_NEAR(DotOffset(0).x, 20, 0.05f) << "drawn again where the object is now";
  manager->EndGame();
  EXPECT_FALSE(radar->object().activeSelf());
  // Many frames, to catch a radar that would show itself again some time after the end.
  Frames(30);
  EXPECT_FALSE(radar->object().activeSelf()) << "it stays hidden after the game is over";
}

TEST_F(RadarTest, WithoutAGameManagerTheRadarReportsItAndStillDraws) {
  LoadRadar({}, 0, "", false);
  // LoadRadar has already run one frame, so the report is in the log by now.
  EXPECT_TRUE(log_->Contains("Radar: no GameManager found in the game.", engine::log::Level::Error));
  Radar::RegisterRadarObject(Thing("Thing", {0, 0, 10}), Dot());
  Frames(1);
  EXPECT_NEAR(DotOffset(0).y, 20, 0.05f);
}

TEST_F(RadarTest, AnOwnerDestroyedWithoutUnregisteringIsSkippedAndClearedWithNull) {
  LoadRadar();
  engine::SceneObject* gone = Thing("Gone", {0, 0, 10});
  engine::SceneObject* kept = Thing("Kept", {10, 0, 0});
  Radar::RegisterRadarObject(gone, Dot());
  Radar::RegisterRadarObject(kept, Dot());
  // Nobody calls RemoveRadarObject here, so the entry stays in the list with an owner that no
  // longer exists.
  rt().Destroy(gone);
  Frames(2);
  EXPECT_FALSE(log_->Contains("Radar", engine::log::Level::Error));
  // Index 1, because the dead entry still holds index 0; kept is 10 m to the right, so 10 x 2 =
  // 20.
  EXPECT_NEAR(DotOffset(1).x, 20, 0.05f);
  // A destroyed object counts as null: removing null drops its entry.
  Radar::RemoveRadarObject(nullptr);
  ASSERT_EQ(Radar::radObjects.size(), 1u);
  EXPECT_EQ(Radar::radObjects[0].owner().get(), kept);
}

}  // namespace
}  // namespace Korvath
