// The location spawner (enemies exist while the player is in their location) and the wave
// spawner (waves around the player, the next one after the last member is gone).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/enemies/dynamic_enemy_generator.h"
#include "game/enemies/static_enemy_generator.h"
#include "tests/support/game_scene_test.h"

namespace Korvath {
namespace {

// Two overlapping locations: A spans x -10..10, B spans x 5..25 (both z -5..5); A has two spawn
// points, B one, C none (dropped). A spawn point tagged "Other" matches no template.
constexpr const char* kLocations = R"({
  "templates": {"Dummy": {"name": "Dummy", "tag": "Enemy"}},
  "objects": [
    {"name": "Player", "tag": "Player", "position": [-50, 0, 0]},
    {"name": "Generator", "components": [{"type": "StaticEnemyGenerator", "enemies": ["@Dummy"]}], "children": [
      {"name": "A", "tag": "Location", "position": [0, 3, 0], "scale": [20, 1, 10], "children": [
        {"name": "S1", "tag": "Enemy", "position": [0.1, 0, 0]},
        {"name": "S2", "tag": "Enemy", "position": [-0.1, 0, 0.2], "rotation": [0, 90, 0]},
        {"name": "S3", "tag": "Other"}]},
      {"name": "B", "tag": "Location", "position": [15, 0, 0], "scale": [20, 1, 10], "children": [
        {"name": "S1", "tag": "Enemy"}]},
      {"name": "C", "tag": "Location", "position": [100, 0, 0], "scale": [20, 1, 10]},
      {"name": "NotALocation", "tag": "Untagged", "position": [-50, 0, 0], "scale": [20, 1, 10], "children": [
        {"name": "S1", "tag": "Enemy"}]}
    ]}
  ]})";

class EnemyGeneratorsTest : public korvath_test::GameSceneTest {
 protected:
  int Count(const std::string& name) {
    int n = 0;
    for (engine::SceneObject* o : rt().objects()) n += o->alive() && o->name() == name ? 1 : 0;
    return n;
  }
  void MoveTo(float x, float z = 0) {
    Find("Player")->transform().SetPosition({x, 0, z});
    Frames(1);
  }
};

TEST_F(EnemyGeneratorsTest, LocationsCreateOnEntryAndDestroyOnlyInOpenGround) {
  Load(kLocations);
  Frames(1);
  auto* generator = Get<StaticEnemyGenerator>("Generator");
  ASSERT_NE(generator, nullptr);
  ASSERT_EQ(generator->locationList.size(), 2u) << "C has no spawn point and is dropped";
  EXPECT_EQ(generator->locationList[0].minCoordinates().x, -10);
  EXPECT_EQ(generator->locationList[0].maxCoordinates().y, 5);
  EXPECT_EQ(Count("Dummy"), 0) << "the player stands under the untagged marker only";

  MoveTo(-10, 5);  // A's corner: the bounds count as inside
  EXPECT_EQ(Count("Dummy"), 2);
  const engine::SceneObject* second = generator->locationList[0].EnemyList()[1].createdObj().get();
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(second->transform().position().x, -2, 1e-4);
  EXPECT_NEAR(second->transform().position().z, 2, 1e-4);
  EXPECT_NEAR(second->transform().eulerAngles().y, 90, 1e-2) << "the spawn point's rotation";

  MoveTo(7);  // in both: B generated too, A kept
  EXPECT_EQ(Count("Dummy"), 3);
  EXPECT_EQ(generator->currentLocation, 1);
  MoveTo(20);  // B only
  EXPECT_EQ(Count("Dummy"), 3) << "walking into a neighbour destroys nothing";
  MoveTo(40);  // open ground: only the current location's enemies go
  EXPECT_EQ(Count("Dummy"), 2);
  EXPECT_FALSE(generator->locationList[1].HasGeneratedEnemies());
  EXPECT_TRUE(generator->locationList[0].HasGeneratedEnemies());

  // Killed enemies come back on the next entry: destroy one of A's, re-enter A after leaving it.
  engine::Destroy(generator->locationList[0].EnemyList()[0].createdObj());
  MoveTo(0);
  MoveTo(40);
  EXPECT_EQ(Count("Dummy"), 0);
  MoveTo(0);
  EXPECT_EQ(Count("Dummy"), 2) << "every record is created again";
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(EnemyGeneratorsTest, ALocationEnteredAndLeftWithinOneFrameLeavesNoEnemy) {
  struct Case {
    const char* what;
    int framesInside;  // frames whose update finds the player inside A
    int createdWhileInside;
  };
  for (const Case& c : {Case{"in and out between two updates", 0, 0}, Case{"inside for one update", 1, 2},
                        Case{"inside for two updates", 2, 2}}) {
    SCOPED_TRACE(c.what);
    rt().Reset();
    Load(kLocations);
    Frames(1);
    auto* generator = Get<StaticEnemyGenerator>("Generator");
    engine::Transform& player = Find("Player")->transform();
    player.SetPosition({0, 0, 0});  // inside A...
    if (c.framesInside == 0) player.SetPosition({-50, 0, 0});  // ...and out again before any update
    Frames(c.framesInside);
    EXPECT_EQ(Count("Dummy"), c.createdWhileInside);
    MoveTo(-50);  // open ground: the copies made in the frame before go at the end of this one
    EXPECT_EQ(Count("Dummy"), 0);
    EXPECT_FALSE(generator->locationList[0].HasGeneratedEnemies());
    MoveTo(0);  // and come back whole on the next entry
    EXPECT_EQ(Count("Dummy"), 2);
  }
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(EnemyGeneratorsTest, LocationsStayInertWithoutAPlayerAndReportAMissingTemplate) {
  std::string scene = kLocations;
  scene.replace(scene.find(R"({"name": "Player", "tag": "Player", "position": [-50, 0, 0]},)"),
                std::string(R"({"name": "Player", "tag": "Player", "position": [-50, 0, 0]},)").size(), "");
  scene.replace(scene.find(R"("enemies": ["@Dummy"])"), std::string(R"("enemies": ["@Dummy"])").size(),
                R"("enemies": ["@Dummy", null])");
  Load(scene);
  Run(0.5);
  EXPECT_EQ(Count("Dummy"), 0);
  EXPECT_TRUE(log_->ContainsAny("StaticEnemyGenerator: no player found in the game."));
  EXPECT_TRUE(log_->ContainsAny("enemies[1] is not a template"));
}

constexpr const char* kWaves = R"({
  "templates": {"Grunt": {"name": "Grunt", "tag": "Enemy"}, "Heavy": {"name": "Heavy", "tag": "Enemy"}},
  "objects": [
    {"name": "Manager", "tag": "GameManager"},
    {"name": "Player", "tag": "Player", "position": [3, 0, 7]},
    {"name": "Waves", "components": [{"type": "DynamicEnemyGenerator", "enemiesPrefabs": ["@Grunt", "@Heavy"],
      "maxNpcCount": MAX, "minTimeGeneration": 1, "maxTimeGeneration": 2, "maxDistanceToPlayer": 20}]}
  ]})";

std::string WaveScene(int maxNpcCount) {
  std::string s = kWaves;
  s.replace(s.find("MAX"), 3, std::to_string(maxNpcCount));
  return s;
}

TEST_F(EnemyGeneratorsTest, WavesComeFromOneTemplateOnThePlayersSidewaysLine) {
  struct Case {
    int maxNpcCount;
    int smallest, largest;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{3, 1, 3}}) {
    SCOPED_TRACE(c.maxNpcCount);
    rt().Reset();
    Load(WaveScene(c.maxNpcCount));
    Run(4.9);
    EXPECT_EQ(Count("Grunt") + Count("Heavy"), 0) << "the first wave comes after 5 s";
    auto* waves = Get<DynamicEnemyGenerator>("Waves");
    for (int wave = 0; wave < 4; ++wave) {
      Run(wave == 0 ? 0.2 : 2.1);
      const int grunts = Count("Grunt"), heavies = Count("Heavy");
      EXPECT_TRUE(grunts == 0 || heavies == 0) << "one template per wave";
      EXPECT_GE(grunts + heavies, c.smallest);
      EXPECT_LE(grunts + heavies, c.largest);
      for (const auto& e : waves->enemiesList) {
        ASSERT_TRUE(e);
        const engine::Vec3 p = e->transform().position();
        EXPECT_NEAR(p.z, 7, 1e-4) << "facing +z, the offset lies along x only";
        EXPECT_LE(std::abs(p.x - 3), 20.0f + 1e-3f);
      }
      // The wave is gone: the list empties one entry per frame, and the next comes 1 to 2 s later.
      for (const auto& e : waves->enemiesList) engine::Destroy(e);
      Frames(c.largest + 2);
      EXPECT_TRUE(waves->enemiesList.empty());
      EXPECT_FALSE(waves->canGenerate);
    }
  }
  EXPECT_EQ(log_->ErrorCount(), 0u);
}

TEST_F(EnemyGeneratorsTest, WavesWithoutTemplatesOrPlayerCreateNothing) {
  std::string scene = WaveScene(3);
  scene.replace(scene.find(R"(["@Grunt", "@Heavy"])"), std::string(R"(["@Grunt", "@Heavy"])").size(), "[]");
  Load(scene);
  Run(12);
  EXPECT_EQ(Count("Grunt") + Count("Heavy"), 0);
  EXPECT_EQ(log_->ErrorCount(), 1u) << "enemiesPrefabs is empty, reported once";

  rt().Reset();
  scene = WaveScene(3);
  scene.replace(scene.find(R"("tag": "Player")"), std::string(R"("tag": "Player")").size(), R"("tag": "Untagged")");
  scene.replace(scene.find(R"("tag": "GameManager")"), std::string(R"("tag": "GameManager")").size(), R"("tag": "Untagged")");
  Load(scene);
  Run(12);
  EXPECT_EQ(Count("Grunt") + Count("Heavy"), 0);
  EXPECT_TRUE(log_->ContainsAny("DynamicEnemyGenerator: no player found in the game."));
  EXPECT_TRUE(log_->ContainsAny("DynamicEnemyGenerator: no GameManager was found in the game."));
}

}  // namespace
}  // namespace Korvath
